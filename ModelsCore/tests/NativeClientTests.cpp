/*
 * Runs the Gemini usage client against a loopback HTTPS server that plays both steps of a probe: a
 * page that supplies a token and request values, then a batch call that uses them and returns the
 * usage windows. The fixture holds the statuses and page text that the server answers with, and
 * tests change them between probes to end the exchange at a chosen step. Failures are compared by
 * their message, and the recorded requests show what was sent and whether the second call was made
 * at all.
 */
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "ModelsCore/NativeClient.h"

using namespace tallyvane;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::string kHost = "gemini.google.com";
const std::string kCookie = "__Secure-1PSID=id; __Secure-1PSIDTS=ts";
// The spacing around the colons differs on purpose from value to value, so the reader has to
// accept blanks on either side. The token contains + and /, which must be percent-encoded in the
// form body.
const std::string kPage = R"(<script>WIZ_global_data = {"cfb2h": "boq_build_1", "FdrFJe" :"-123",
    "SNlM0e":"AB+token/1"};</script>)";

// The usage payload is JSON text inside JSON: it is dumped once to become a string element of the
// outer array, which is dumped again. The )]}' prefix and the number line come before the array,
// so the whole body is not JSON and the client has to get past them first.
std::string batchAnswer()
{
    const json payload = json::array({ nullptr,
        json::array({ json::array({ nullptr, 0.25, 1, json::array({ json::array({ 1797000000 }) }) }),
            json::array({ nullptr, 0.5, 2, json::array({ json::array({ 1797500000 }) }) }) }) });
    return ")]}'\n\n123\n" + json::array({ json::array({ "wrb.fr", "jSf9Qc", payload.dump(), nullptr }) }).dump()
        + "\n";
}

class NativeClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handlers look at the fixture's values when a request arrives, so a test can change the
        // page or a status without registering the route again.
        server.get("/usage", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.status = pageStatus;
            response.set_header("Date", "Sat, 12 Dec 2026 17:00:00 GMT");
            response.set_content(page, "text/html");
        });
        server.post("/_/BardChatUi/data/batchexecute", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.status = batchStatus;
            // set_header adds a header and does not replace the earlier one, so both cookies are
            // sent. The second is there to show that an unrelated cookie is not reported as
            // rotated.
            response.set_header("Set-Cookie", "__Secure-1PSIDTS=rotated; Domain=.google.com; Path=/; Secure; HttpOnly");
            response.set_header("Set-Cookie", "NID=other; Domain=.google.com; Path=/; Secure");
            response.set_content(batchAnswer(), "application/json");
        });
    }
    NativeClient::Options options()
    {
        NativeClient::Options result;
        result.http = server.clientOptions({ kHost });
        // The client is given a pointer to the fixture's clock, so the clock has to outlive it;
        // clients are locals of the test bodies and are destroyed first.
        result.clock = &clock;
        return result;
    }
    // Turns a probe into text that can be compared: the error's message, or "(read)" when nothing
    // was thrown. Exceptions that are not a ProbeError pass through and fail the test.
    std::string failure(NativeClient& client, const std::string& cookie = kCookie)
    {
        try {
            client.probe(cookie);
        } catch (const ProbeError& error) {
            return error.what();
        }
        return "(read)";
    }
    // The decoded form fields or query items of `text`.
    static std::map<std::string, std::string> fields(const std::string& text)
    {
        std::map<std::string, std::string> result;
        httplib::Params params;
        httplib::detail::parse_query_text(text, params);
        // If a name occurs more than once, the last value wins.
        for (const auto& [name, value] : params)
            result[name] = value;
        return result;
    }

    LoopbackHttpsServer server { { kHost } };
    ManualClock clock { dateFromUnixSeconds(1.8e9) };
    std::mutex mutex;
    int pageStatus = 200;
    int batchStatus = 200;
    std::string page = kPage;
};

} // namespace

TEST_F(NativeClientTest, AProbeReadsTheUsagePageThenTheBatchCall)
{
    NativeClient client(options());
    const auto reading = client.probe(kCookie);
    EXPECT_EQ(reading.observed, dateFromUnixSeconds(1.8e9));
    ASSERT_EQ(reading.windows.size(), 2u);
    // The second window in the batch answer holds the fraction 0.5 and the time 1797500000; it
    // comes out as 50 percent with that time as its date.
    EXPECT_EQ(reading.windows[1], (WindowReading { "weekly", 50, dateFromUnixSeconds(1797500000) }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Cookie"), kCookie);
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache, no-store");
    EXPECT_EQ(requests[1].header("Origin"), "https://gemini.google.com");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded;charset=UTF-8");
    const auto query = fields(requests[1].target.substr(requests[1].target.find('?') + 1));
    EXPECT_EQ(query.at("rpcids"), "jSf9Qc");
    EXPECT_EQ(query.at("source-path"), "/usage");
    EXPECT_EQ(query.at("bl"), "boq_build_1");
    EXPECT_EQ(query.at("f.sid"), "-123");
    // The request number is checked by range because the exact value is not fixed: six to eight
    // digits, from 100,000 to 99,999,999.
    const int requestNumber = std::stoi(query.at("_reqid"));
    EXPECT_GE(requestNumber, 100'000);
    EXPECT_LE(requestNumber, 99'999'999);
    // The raw body is checked as well as the decoded form, since an unescaped + would decode to a
    // space: AB+token/1 has to travel as AB%2Btoken%2F1.
    EXPECT_NE(requests[1].body.find("at=AB%2Btoken%2F1"), std::string::npos) << requests[1].body;
    const auto form = fields(requests[1].body);
    EXPECT_EQ(form.at("at"), "AB+token/1");
    EXPECT_EQ(form.at("f.req"), R"([[["jSf9Qc","[]",null,"generic"]]])");

    EXPECT_EQ(client.requestCount(), 2);
    EXPECT_EQ(client.responseStatuses(), (std::vector<long> { 200, 200 }));
    EXPECT_EQ(client.responseDates().at(0), "Sat, 12 Dec 2026 17:00:00 GMT");
    const auto rotated = client.rotatedCookies();
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0].value, "rotated");
}

TEST_F(NativeClientTest, PageValuesBeyondTheTokenAreOptional)
{
    // Without the build and session values the probe still has to succeed, and their query items
    // are left out entirely instead of being sent empty.
    page = R"({"SNlM0e": "t"})";
    NativeClient client(options());
    client.probe(kCookie);
    const auto target = server.requests().at(1).target;
    EXPECT_EQ(target.find("bl="), std::string::npos);
    EXPECT_EQ(target.find("f.sid="), std::string::npos);

    // An empty token counts as a missing one and ends the probe.
    page = R"({"SNlM0e": "", "other": 1})";
    EXPECT_EQ(failure(client), "Website response changed or unrecognized (Gemini bootstrap).");
}

TEST_F(NativeClientTest, StatusesAndBodiesThatEndAProbe)
{
    NativeClient client(options());
    // With no cookie the probe ends before anything is sent, so the request count stays at zero.
    EXPECT_EQ(failure(client, ""), "Sign-in is missing, expired or rejected.");
    EXPECT_EQ(client.requestCount(), 0);

    pageStatus = 302;
    EXPECT_EQ(failure(client), "Sign-in is missing, expired or rejected.");
    EXPECT_EQ(client.requestCount(), 1) << "a redirect is never followed and no batch call is made";
    pageStatus = 500;
    EXPECT_EQ(failure(client), "Provider returned HTTP 500.");
    pageStatus = 200;
    // From here the page succeeds again and the batch call decides the outcome. A 403 reads as a
    // sign-in problem, while 204 is refused although it lies in the success range.
    batchStatus = 403;
    EXPECT_EQ(failure(client), "Sign-in is missing, expired or rejected.");
    batchStatus = 204;
    EXPECT_EQ(failure(client), "Provider returned HTTP 204.");
    batchStatus = 200;

    // The byte 0xFF cannot occur in UTF-8, so the page is refused although its token is intact.
    page = std::string(kPage) + "\xff";
    EXPECT_EQ(failure(client), "Website response changed or unrecognized (response size/encoding).");
    // Spaces pad the page to exactly 8,388,608 bytes (8 MiB), which is still accepted; the one
    // extra space below makes it too large. The limit is therefore inclusive.
    page = kPage + std::string(8'388'608 - kPage.size(), ' ');
    EXPECT_EQ(failure(client), "(read)");
    page += " ";
    EXPECT_EQ(failure(client), "Website response changed or unrecognized (response size/encoding).");
}

TEST_F(NativeClientTest, TransportFailuresAndTheDeadline)
{
    auto unreachable = options();
    // The host is mapped to a local port where no server is expected, so connecting fails and the
    // transport code appears in the message.
    unreachable.http.connectTo[kHost] = "127.0.0.1:1";
    NativeClient refused(unreachable);
    EXPECT_EQ(failure(refused), "Network request failed (code -1004).");

    auto late = options();
    // A budget of zero has run out before the first request can be made.
    late.probeDeadline = 0ms;
    NativeClient expired(late);
    EXPECT_EQ(failure(expired), "Request deadline exceeded.");

    auto elsewhere = options();
    // The name begins with the real host but belongs to another domain. Just the failure is
    // asserted, not its wording, and the empty request list below covers all three clients of this
    // test.
    elsewhere.services.geminiHost = "gemini.google.com.evil.example";
    NativeClient misdirected(elsewhere);
    EXPECT_NE(failure(misdirected), "(read)");
    EXPECT_TRUE(server.requests().empty());
}
