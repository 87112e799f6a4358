/*
 * Checks how provider status pages are fetched and turned into a level, a summary and a list of
 * incident names. The fixture runs a loopback HTTPS server that answers for both host names, and
 * its client options lead the probe there. A test registers a handler first, then fetches, and
 * compares the resulting ProviderStatus. Failures of the transport or the document are expected to
 * come back as the same "unavailable" value, not as an error.
 */
#include "Tallyvane/Overview/Page/StatusPageProbe.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"

namespace tallyvane {
namespace {

using nlohmann::json;
using Level = ProviderStatus::Level;
using namespace std::chrono_literals;

const std::string kClaudeHost = "status.claude.com";
const std::string kOpenAIHost = "status.openai.com";

// Both public status pages, served on loopback under their real names.
class StatusPages : public ::testing::Test {
protected:
    StatusPages()
        : server({ kClaudeHost, kOpenAIHost })
    {
        targets = OverviewProbeTargets::standard();
        // The server must exist before its client options can be taken, and these replace the
        // standard ones so that requests for the two hosts reach loopback.
        targets.statusOptions = server.clientOptions({ kClaudeHost, kOpenAIHost });
        // Generous: the pages answer at once, but the machine running the tests may be busy.
        targets.statusOptions.requestTimeout = 10s;
    }
    // Lets go of responses still being held before the server member is destroyed.
    ~StatusPages() override { server.releaseBodies(); }

    void serve(LoopbackHttpsServer::Handler handler) { server.get("/api/v2/summary.json", std::move(handler)); }
    void serveDocument(const std::string& body)
    {
        // The body is captured by copy because the handler runs after this function has returned.
        serve([body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/json");
        });
    }
    // Relies on the first entry of the table being Anthropic, which the next test pins down.
    ProviderStatus claude() { return StatusPageProbe::fetchStatus(targets, targets.statusPages.at(0), {}); }

    LoopbackHttpsServer server;
    OverviewProbeTargets targets;
};

TEST_F(StatusPages, TheStandardPagesAreTheTwoProviders)
{
    ASSERT_EQ(targets.statusPages.size(), 2U);
    EXPECT_EQ(targets.statusPages[0].name, "Anthropic");
    EXPECT_EQ(targets.statusPages[0].host, kClaudeHost);
    EXPECT_EQ(targets.statusPages[1].name, "OpenAI");
    EXPECT_EQ(targets.statusPages[1].host, kOpenAIHost);
}

TEST_F(StatusPages, ReadsTheIndicatorDescriptionAndIncidents)
{
    struct Case {
        const char* name;
        json document;
        Level level;
        std::string summary;
        std::vector<std::string> incidents;
    };
    // Only the first and third entries have a name that is a string. The others lack it, hold a
    // number or are no object at all, and must be skipped without losing the rest.
    const json incidents = json::array({ { { "name", "Elevated errors" } }, { { "id", "no name" } },
        { { "name", "Slow logins" }, { "status", "monitoring" } }, { { "name", 7 } }, "not an object" });
    // Critical and maintenance both read as major, while an empty or missing indicator reads as
    // unknown. A missing description leaves the summary empty; "Status unavailable" appears only
    // when there is no status object, and then the incidents are dropped as well.
    const std::vector<Case> cases {
        { "none", { { "status", { { "indicator", "none" }, { "description", "All Systems Operational" } } } },
            Level::ok, "All Systems Operational", {} },
        { "minor, incidents in order, nameless ones skipped",
            { { "status", { { "indicator", "minor" }, { "description", "Minor Service Outage" } } },
                { "incidents", incidents } },
            Level::minor, "Minor Service Outage", { "Elevated errors", "Slow logins" } },
        { "major", { { "status", { { "indicator", "major" }, { "description", "Partial System Outage" } } } },
            Level::major, "Partial System Outage", {} },
        { "critical", { { "status", { { "indicator", "critical" }, { "description", "Major Outage" } } } },
            Level::major, "Major Outage", {} },
        { "maintenance", { { "status", { { "indicator", "maintenance" }, { "description", "Maintenance" } } } },
            Level::major, "Maintenance", {} },
        { "empty indicator", { { "status", { { "indicator", "" }, { "description", "Odd" } } } }, Level::unknown, "Odd",
            {} },
        { "no indicator, the page's own description", { { "status", { { "description", "Checking" } } } },
            Level::unknown, "Checking", {} },
        { "no description", { { "status", { { "indicator", "none" } } } }, Level::ok, "", {} },
        { "incidents of another shape", { { "status", { { "indicator", "none" } } }, { "incidents", "none" } },
            Level::ok, "", {} },
        { "no status object, even with incidents", { { "status", "fine" }, { "incidents", incidents } }, Level::unknown,
            "Status unavailable", {} },
        { "not an object", json::array({ 1, 2 }), Level::unknown, "Status unavailable", {} },
    };
    // The handler stays registered in the fixture's server after this test body ends, so it shares
    // ownership of the text and the mutex instead of referring to locals.
    auto current = std::make_shared<std::string>();
    auto mutex = std::make_shared<std::mutex>();
    serve([current, mutex](const httplib::Request&, httplib::Response& response) {
        // The server answers on a thread of its own while the loop below replaces the text.
        const std::lock_guard lock(*mutex);
        response.set_content(*current, "application/json");
    });
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        {
            // The inner block releases the lock before the fetch. Held any longer, it would block
            // the handler, and the request would run into its time-out.
            const std::lock_guard lock(*mutex);
            *current = testCase.document.dump();
        }
        const auto status = claude();
        EXPECT_EQ(status.name, "Anthropic");
        EXPECT_EQ(status.page, "https://status.claude.com");
        EXPECT_EQ(status.level, testCase.level);
        EXPECT_EQ(status.summary, testCase.summary);
        EXPECT_EQ(status.incidents, testCase.incidents);
    }
    // The first recorded request stands for the rest, since the loop changes only the answer and
    // not what is asked.
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.path, "/api/v2/summary.json");
    EXPECT_EQ(request.header("User-Agent"), "Tallyvane");
}

TEST_F(StatusPages, IncidentNamesAndTheDescriptionAreBoundedInNumberAndLength)
{
    json incidents = json::array();
    incidents.push_back({ { "name", std::string(300, 'x') + "tail" } });
    // In UTF-8 "é" takes two bytes, 160 and 161 of this name, so a cut at 160 bytes must step back
    // to 159 and leave the letter out whole.
    incidents.push_back({ { "name", std::string(159, 'y') + "é" } }); // the cut would split "é"
    for (int i = 0; i < 40; ++i)
        incidents.push_back({ { "name", "Incident " + std::to_string(i) } });
    // A description up to the whole body's limit would become the attention's title uncut.
    const std::string description = std::string(200'000, 'd');
    serveDocument(
        json { { "status", { { "indicator", "major" }, { "description", description } } }, { "incidents", incidents } }
            .dump());

    const auto status = claude();
    // The limit counts the kept text only; the ellipsis comes on top of the 160 bytes.
    EXPECT_EQ(status.summary, std::string(160, 'd') + "…");
    ASSERT_EQ(status.incidents.size(), 20U);
    EXPECT_EQ(status.incidents[0], std::string(160, 'x') + "…");
    EXPECT_EQ(status.incidents[1], std::string(159, 'y') + "…");
    // Of 42 names the first 20 are kept. The two long ones take places 0 and 1, so place 19 holds
    // number 17.
    EXPECT_EQ(status.incidents[19], "Incident 17");
}

TEST_F(StatusPages, APageThatFailsReadsStatusUnavailable)
{
    using Answer = std::function<void(LoopbackHttpsServer&, httplib::Response&)>;
    struct Case {
        const char* name;
        Answer answer;
    };
    // This body would read as ok with the summary "Fine", so in the first case only the status
    // code can make the result unavailable.
    const std::string valid = json { { "status", { { "indicator", "none" }, { "description", "Fine" } } } }.dump();
    const std::vector<Case> cases {
        { "a server error with a valid body",
            [valid](LoopbackHttpsServer&, httplib::Response& response) {
                response.status = 500;
                response.set_content(valid, "application/json");
            } },
        { "a redirect is not followed",
            [](LoopbackHttpsServer&, httplib::Response& response) {
                response.set_redirect("https://status.claude.com/elsewhere", 302);
            } },
        { "a body of 2 MB",
            [](LoopbackHttpsServer&, httplib::Response& response) {
                // The document is well formed and would parse as ok; its size alone has to make
                // the read fail.
                response.set_content(R"({"status":{"indicator":"none","description":"Fine"},"x":")"
                        + std::string(2'000'000, 'a') + "\"}",
                    "application/octet-stream");
            } },
        { "no answer within the time-out",
            [](LoopbackHttpsServer& page, httplib::Response& response) { page.stall(response, "{"); } },
        { "not JSON",
            [](LoopbackHttpsServer&, httplib::Response& response) { response.set_content("<html>", "text/html"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case has a server of its own, so a stalled answer cannot hold up the next case. The
        // handler may capture by reference because the page and the case both outlive the fetch.
        LoopbackHttpsServer page({ kClaudeHost });
        page.get("/.*", [&](const httplib::Request&, httplib::Response& response) { testCase.answer(page, response); });
        targets.statusOptions = page.clientOptions({ kClaudeHost });
        // Shorter than the fixture's 10 seconds, because the stalled case has to wait the time-out
        // out.
        targets.statusOptions.requestTimeout = 2s;
        targets.statusOptions.resourceTimeout = 4s;
        // Compares the whole value, so no level, summary or incident from a partly read answer may
        // slip through.
        EXPECT_EQ(claude(), StatusPageProbe::unavailable("Anthropic", "https://status.claude.com"));
        // The stalled response has to be let go before the page is destroyed at the end of this
        // pass.
        page.releaseBodies();
    }
}

TEST_F(StatusPages, BothPagesAreReadAndSortedByName)
{
    serve([](const httplib::Request& request, httplib::Response& response) {
        // The Host header can carry the loopback port after the name, so only its start is
        // compared.
        if (request.get_header_value("Host").starts_with(kOpenAIHost)) {
            response.set_content(R"({"status":{"indicator":"minor","description":"Degraded"}})", "application/json");
            return;
        }
        // Requests for the other host fail, which shows that one page's failure neither drops its
        // entry nor spoils its neighbour's.
        response.status = 503;
    });
    // The order of the table does not decide the order of the result.
    std::swap(targets.statusPages[0], targets.statusPages[1]);
    // OpenAI now comes first in the table, so finding Anthropic first below proves the sorting.
    const auto statuses = StatusPageProbe::fetchProviders(targets, {});
    ASSERT_EQ(statuses.size(), 2U);
    EXPECT_EQ(statuses[0], StatusPageProbe::unavailable("Anthropic", "https://status.claude.com"));
    EXPECT_EQ(statuses[1].name, "OpenAI");
    EXPECT_EQ(statuses[1].level, Level::minor);
    EXPECT_EQ(statuses[1].summary, "Degraded");
}

TEST(ProviderStatusLevel, RawValuesAndOrder)
{
    EXPECT_EQ(StatusPageProbe::levelFromRaw(0), Level::ok);
    EXPECT_EQ(StatusPageProbe::levelFromRaw(3), Level::unknown);
    // A number outside 0 to 3 gives no level at all, which callers must tell apart from
    // Level::unknown.
    EXPECT_EQ(StatusPageProbe::levelFromRaw(4), std::nullopt);
    EXPECT_EQ(StatusPageProbe::levelFromRaw(-1), std::nullopt);
    // Unknown ranks above major, so code that compares levels or takes the highest depends on this
    // order of the enumerators.
    EXPECT_TRUE(Level::ok < Level::minor && Level::minor < Level::major && Level::major < Level::unknown);
}

} // namespace
} // namespace tallyvane
