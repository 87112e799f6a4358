/*
 * Tests how a provider's status page becomes one severity and message, in three layers. Decoding
 * accepts or refuses the JSON text, evaluation picks the components that concern a provider and
 * weighs them, and fetching reads two pages from a loopback server and puts the results into one
 * snapshot. Trouble at any layer is meant to end as an unknown status, not an exception, and a
 * failing page leaves the other provider's result alone.
 */
#include "ModelsCore/ProviderStatusClient.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"

namespace tallyvane {
namespace {

using nlohmann::json;
using Severity = ProviderStatusSeverity;

const Date kChecked = dateFromUnixSeconds(1'797'000'000);

// Builds a page summary in the shape the decoder reads, with "page" and "incidents" added as
// members it must pass over. Components have to be given as json::array, because a bare brace list
// may turn into an object or null.
json summaryDocument(const std::string& indicator, const std::string& description, json components)
{
    return { { "page", { { "name", "ignored" } } },
        { "status", { { "indicator", indicator }, { "description", description } } },
        { "components", std::move(components) }, { "incidents", json::array() } };
}

json component(const std::string& name, const std::string& status)
{
    return { { "name", name }, { "status", status }, { "id", "x" } };
}

struct EvaluationCase {
    const char* name;
    ProviderKind provider;
    json document;
    Severity severity;
    // Empty for the cases that end as operational or unknown; a message is expected just where
    // there is an incident to describe.
    std::optional<std::string> message;
};

// Components whose names match the provider decide first. In the opening case Sora's major outage
// is ignored for codex and the API's partial outage wins, and ChatGPT is not named because it is
// operational. When no component matches, all of them are weighed and the page's description
// becomes the message; with no components at all, the indicator decides, so "critical" gives a
// major outage. Matches that share the worst severity are listed together, as in "Claude API,
// console".
TEST(ProviderStatusClient, EvaluatesTheMatchedComponents)
{
    // The last two cases cover control characters in page text: a tab, newline or escape becomes
    // its visible symbol (U+2409, U+240A, U+241B), and the direction override becomes the text
    // <U+202E>, so the message stays on one line. The expected "API" is a separate literal because
    // a hex escape takes all hex digits that follow, and the A would otherwise be read as part of
    // \x89.
    const std::vector<EvaluationCase> cases {
        { "matched partial outage beside an operational match", ProviderKind::codex,
            summaryDocument("minor", "Partial System Outage",
                json::array({ component("API", "partial_outage"), component("ChatGPT", "operational"),
                    component("Sora", "major_outage") })),
            Severity::partialOutage, "API" },
        { "nothing matches: all components, the page's description", ProviderKind::claude,
            summaryDocument("minor", "Minor Service Outage",
                json::array({ component("Billing", "degraded_performance"), component("Docs", "operational") })),
            Severity::degraded, "Minor Service Outage" },
        { "no components: the indicator", ProviderKind::claude,
            summaryDocument("critical", "Major System Outage", json::array()), Severity::majorOutage,
            "Major System Outage" },
        { "matched maintenance is an incident", ProviderKind::claude,
            summaryDocument("maintenance", "Under maintenance",
                json::array({ component("Claude API", "under_maintenance"), component("console", "under_maintenance"),
                    component("Status", "operational") })),
            Severity::maintenance, "Claude API, console" },
        { "all clear", ProviderKind::codex,
            summaryDocument("none", "All Systems Operational", json::array({ component("Login", "operational") })),
            Severity::operational, std::nullopt },
        { "the first of equal weight, unknown words count as unknown", ProviderKind::codex,
            summaryDocument("none", "x", json::array({ component("codex", "weird"), component("api", "weird") })),
            Severity::unknown, std::nullopt },
        { "words matched in any case", ProviderKind::codex,
            summaryDocument("major", "d", json::array({ component("CHATGPT Conversations", "MAJOR_OUTAGE") })),
            Severity::majorOutage, "CHATGPT Conversations" },
        { "the page's words on one line, their controls shown", ProviderKind::claude,
            summaryDocument("minor", "Outage\n\x1B[2J\xE2\x80\xAEok",
                json::array({ component("Claude\tAPI", "degraded_performance") })),
            Severity::degraded,
            "Claude\xE2\x90\x89"
            "API" },
        { "the description likewise", ProviderKind::codex,
            summaryDocument("minor", "Outage\n\x1B[2J\xE2\x80\xAEok", json::array()), Severity::degraded,
            "Outage\xE2\x90\x8A\xE2\x90\x9B[2J<U+202E>ok" },
    };
    for (const auto& test : cases) {
        // Each document is dumped and decoded again, so evaluation gets what the decoder produces
        // from text and not a hand-built summary.
        const auto summary = ProviderStatusClient::decode(test.document.dump());
        ASSERT_TRUE(summary) << test.name;
        const auto status = ProviderStatusClient::evaluate(test.provider, *summary, "https://page", kChecked);
        EXPECT_EQ(status.severity, test.severity) << test.name;
        EXPECT_EQ(status.message, test.message) << test.name;
        EXPECT_EQ(status.provider, test.provider) << test.name;
        EXPECT_EQ(status.source, "https://page") << test.name;
        EXPECT_EQ(status.checkedAt, kChecked) << test.name;
    }
}

TEST(ProviderStatusClient, RefusesDocumentsWithoutTheRequiredMembers)
{
    // This document is first shown to decode. Each broken version below is a copy with one change,
    // so that change is what causes the refusal.
    const json good = summaryDocument("none", "ok", json::array({ component("API", "operational") }));
    const auto read = ProviderStatusClient::decode(good.dump());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status.indicator, "none");
    EXPECT_EQ(read->status.description, "ok");
    ASSERT_EQ(read->components.size(), 1u);
    EXPECT_EQ(read->components[0].name, "API");
    EXPECT_EQ(read->components[0].status, "operational");
    // The lambdas are called on the spot and edit their own copy of the good document, so no case
    // affects the next. The last entry wraps the valid document in an array, which shows that the
    // top level has to be an object.
    const std::vector<std::pair<const char*, json>> broken {
        { "no status",
            [&] {
                auto d = good;
                d.erase("status");
                return d;
            }() },
        { "no components",
            [&] {
                auto d = good;
                d.erase("components");
                return d;
            }() },
        { "indicator not text",
            [&] {
                auto d = good;
                d["status"]["indicator"] = 1;
                return d;
            }() },
        { "no description",
            [&] {
                auto d = good;
                d["status"].erase("description");
                return d;
            }() },
        { "components an object",
            [&] {
                auto d = good;
                d["components"] = json::object();
                return d;
            }() },
        { "component without status",
            [&] {
                auto d = good;
                d["components"][0].erase("status");
                return d;
            }() },
        { "component name null",
            [&] {
                auto d = good;
                d["components"][0]["name"] = nullptr;
                return d;
            }() },
        { "component not an object",
            [&] {
                auto d = good;
                d["components"][0] = "API";
                return d;
            }() },
        { "an array", json::array({ good }) },
    };
    for (const auto& [name, document] : broken)
        EXPECT_FALSE(ProviderStatusClient::decode(document.dump())) << name;
    // Text that is not complete JSON also gives an empty result without throwing: first a cut-off
    // object, then 200 opening brackets that are never closed.
    EXPECT_FALSE(ProviderStatusClient::decode("{\"status\":"));
    EXPECT_FALSE(ProviderStatusClient::decode(std::string(200, '[')));
}

// Serves both status pages from one loopback server under two host names. A new client is built
// for each fetch, with the manual clock supplying the check time.
class StatusPagesOnLoopback : public ::testing::Test {
protected:
    ProviderStatusClient client(BoundedHTTP::Options options) const
    {
        return ProviderStatusClient(clock, std::move(options), pages);
    }
    BoundedHTTP::Options options() const { return server.clientOptions({ pages.codexHost, pages.claudeHost }); }

    ManualClock clock { kChecked };
    ProviderStatusPages pages { "status.codex.example", "status.claude.example", "https://dashboard.example/" };
    // Has to stay below pages: members are initialised in the order they are declared, and the
    // server takes its host names from there.
    LoopbackHttpsServer server { { pages.codexHost, pages.claudeHost } };
};

TEST_F(StatusPagesOnLoopback, AFailingPageIsUnknownAloneAndNoHeaderOfOursIsSent)
{
    server.get("/api/v2/summary.json", [](const httplib::Request& request, httplib::Response& response) {
        // Both hosts share one path, so the Host header tells the pages apart. A prefix test is
        // used because the header may also carry a port.
        if (request.get_header_value("Host").starts_with("status.codex.example")) {
            response.status = 503;
            return;
        }
        response.set_content(
            summaryDocument("none", "ok", json::array({ component("Claude API", "operational") })).dump(),
            "application/json");
    });
    const auto snapshot = client(options()).fetchAll();
    // The 503 gives codex the same record as a page that was not checked, with its address kept as
    // the source. The snapshot still gets its own updatedAt below.
    EXPECT_EQ(snapshot.codex,
        ProviderOperationalStatus::unchecked(ProviderKind::codex, "https://status.codex.example/api/v2/summary.json"));
    EXPECT_EQ(snapshot.claude.severity, Severity::operational);
    EXPECT_EQ(snapshot.claude.checkedAt, kChecked);
    // Gemini's entry is filled in without a request: a fixed message, with the dashboard address
    // as its source.
    EXPECT_EQ(snapshot.gemini.severity, Severity::unknown);
    EXPECT_EQ(snapshot.gemini.message, "No reliable Gemini current-status feed is configured yet.");
    EXPECT_EQ(snapshot.gemini.source, "https://dashboard.example/");
    EXPECT_EQ(snapshot.updatedAt, kChecked);
    const auto requests = server.requests();
    // Two requests in total also means that the 503 was not tried again.
    ASSERT_EQ(requests.size(), 2u) << "Gemini is never asked";
    // The order in which the two pages were asked is not assumed; the same checks apply to both
    // requests.
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_FALSE(request.header("User-Agent")) << "the page is read without a User-Agent";
        EXPECT_FALSE(request.header("Authorization"));
        EXPECT_FALSE(request.header("Cookie"));
    }
}

TEST_F(StatusPagesOnLoopback, OversizedBodiesAndCancelledReadsAreUnknown)
{
    server.get("/api/v2/summary.json", [](const httplib::Request&, httplib::Response& response) {
        json components = json::array();
        // Valid JSON, one byte past the limit once padded.
        std::string document = summaryDocument("none", std::string(600'000, 'x'), components).dump();
        response.set_content(document, "application/octet-stream");
    });
    const auto oversized = client(options()).fetchAll();
    EXPECT_EQ(oversized.codex.severity, Severity::unknown);
    // An empty checkedAt sets a page that could not be read apart from one that was read and
    // evaluated.
    EXPECT_FALSE(oversized.codex.checkedAt);
    EXPECT_EQ(oversized.claude.severity, Severity::unknown);

    std::stop_source stop;
    // The stop is requested before the fetch begins. The call still returns a snapshot, with
    // neither page marked as checked.
    stop.request_stop();
    const auto cancelled = client(options()).fetchAll(stop.get_token());
    EXPECT_FALSE(cancelled.codex.checkedAt);
    EXPECT_FALSE(cancelled.claude.checkedAt);
}

} // namespace
} // namespace tallyvane
