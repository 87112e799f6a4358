/*
 * Runs protocol answers through the quota parser and compares the result as text. One table holds
 * both accepted and refused answers, because outcome() turns a parsed list, a protocol failure and
 * a JSON error into one string each. A last check encodes a bucket and decodes it again.
 */
#include <gtest/gtest.h>

#include "ModelsCore/QuotaParser.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

std::string outcome(const std::string& text)
{
    try {
        // nlohmann/json sorts object keys, so the dump is stable and the expected texts list id
        // before windows and kind before minutes.
        return json(QuotaParser::parse(text)).dump();
    } catch (const CodexFailure& error) {
        return error.what();
    } catch (const json::exception&) {
        // Text that isn't JSON at all leaves the parser as the library's own exception, not as a
        // CodexFailure.
        return "(JSON error)";
    }
}

const std::string kMalformed = "Unrecognized native protocol response.";

} // namespace

TEST(QuotaParser, ReadsTheLimitsOfTheRateLimitResult)
{
    // The limits come from rateLimitsByLimitId, or from rateLimits when that map is absent or
    // empty. A limitId that is no string is ignored in favour of the map key, or of "codex"
    // without one; a string that contradicts its key is refused. Null windows are skipped, but a
    // limit left with none is refused, as are use above 100, minutes that are 0, fractional or
    // 1,000,000, and a reset of 1e11.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        { R"({"rateLimits": {"primary": {"usedPercent": 12.5, "windowDurationMins": 300, "resetsAt": 1797000000}}})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":300,"reset":1797000000.0,"usedPercent":12.5}]}])" },
        { R"({"rateLimitsByLimitId": {}, "rateLimits": {"limitId": 7, "secondary": {"usedPercent": 100, "window_minutes": 10080, "resetsAt": null}}})",
            R"([{"id":"codex","windows":[{"kind":"secondary","minutes":10080,"usedPercent":100.0}]}])" },
        { R"({"rateLimits": {"limitId": "other", "primary": {"usedPercent": 0, "windowDurationMins": 1}}})",
            R"([{"id":"other","windows":[{"kind":"primary","minutes":1,"usedPercent":0.0}]}])" },
        { R"({"rateLimitsByLimitId": {"zeta": {"primary": {"usedPercent": 1, "windowDurationMins": 5}},
              "codex": {"limitId": 3, "primary": null, "secondary": {"usedPercent": 2, "windowDurationMins": 6}}}})",
            R"([{"id":"codex","windows":[{"kind":"secondary","minutes":6,"usedPercent":2.0}]},)"
            R"({"id":"zeta","windows":[{"kind":"primary","minutes":5,"usedPercent":1.0}]}])" },
        // windowDurationMins wins over window_minutes when both are there.
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 5, "window_minutes": "x"}}})",
            R"([{"id":"codex","windows":[{"kind":"primary","minutes":5,"usedPercent":1.0}]}])" },
        { "[1]", kMalformed },
        { "{}", kMalformed },
        { "not json", "(JSON error)" },
        { R"({"rateLimitsByLimitId": {"codex": {"limitId": "zeta", "primary": {"usedPercent": 1, "windowDurationMins": 5}}}})",
            kMalformed },
        { R"({"rateLimitsByLimitId": {"codex": 1}})", kMalformed },
        { R"({"rateLimits": {"primary": null}})", kMalformed },
        { R"({"rateLimits": {"primary": 5}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 100.5, "windowDurationMins": 5}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": true, "windowDurationMins": 5}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 0}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 1000000}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 7.5}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1}}})", kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 5, "resetsAt": "soon"}}})",
            kMalformed },
        { R"({"rateLimits": {"primary": {"usedPercent": 1, "windowDurationMins": 5, "resetsAt": 1e11}}})", kMalformed },
        // One defective limit fails the whole result.
        { R"({"rateLimitsByLimitId": {"a": {"primary": {"usedPercent": 1, "windowDurationMins": 5}}, "b": {}}})",
            kMalformed },
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(QuotaRecords, AbsentResetIsLeftOutAndDecodesBackEqual)
{
    const QuotaBucket bucket { "codex", { { "primary", 12, 300, std::nullopt }, { "secondary", 3, 10080, 1.5e9 } } };
    const auto text = json(bucket).dump();
    // First and last hit being the same place rules out a second "reset" key. The round trip below
    // then shows that the secondary window's reset was written.
    EXPECT_EQ(text.find("\"reset\"", 0), text.rfind("\"reset\""));
    EXPECT_EQ(json::parse(text).get<QuotaBucket>(), bucket);
}
