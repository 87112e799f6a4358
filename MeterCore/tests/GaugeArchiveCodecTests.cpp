#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/GaugeArchive.h"
#include "MeterCore/GaugeArchiveForm.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/tests/TimeFixtures.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;

namespace {

using nlohmann::json;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// The document the archive was stored as before the streaming codec, built with the library's own
// conversions: the reference both directions are checked against.
json treeForm(const GaugeArchive& archive)
{
    auto buckets = json::array();
    for (const auto& bucket : archive.buckets) {
        buckets.push_back({ { "start", bucket.start }, { "seconds", bucket.seconds }, { "sums", bucket.sums },
            { "counts", bucket.counts } });
    }
    json document = { { "buckets", buckets } };
    if (archive.lastRecorded)
        document["lastRecorded"] = *archive.lastRecorded;
    return document;
}

GaugeBucket bucketOf(double offset, std::map<std::string, double> sums, std::map<std::string, std::int64_t> counts,
    std::int64_t seconds = 60)
{
    return GaugeBucket {
        .start = at(offset), .seconds = seconds, .sums = std::move(sums), .counts = std::move(counts)
    };
}

struct Sample {
    const char* what;
    GaugeArchive archive;
};

std::vector<Sample> samples()
{
    GaugeArchive recorded;
    for (int second = 0; second < 200; second += 7)
        recorded.record({ { "cpu", second * 0.37 }, { "memory.used", 8.2e9 + second } }, at(second + 0.125));

    GaugeArchive awkwardNumbers;
    awkwardNumbers.buckets = {
        bucketOf(0,
            { { "tenth", 0.1 }, { "third", 1.0 / 3 }, { "tiny", -2.5e-300 }, { "denormal", 5e-324 },
                { "largest", std::numeric_limits<double>::max() }, { "negative zero", -0.0 },
                { "fraction", 123456789012.25 }, { "beyond 2^53", 9007199254740994.0 }, { "1e16", 1e16 },
                { "1e21", 1e21 }, { "small", 1e-7 } },
            { { "max", int64Max }, { "min", int64Min }, { "zero", 0 }, { "minus one", -1 } }),
        bucketOf(3600, {}, {}, int64Max),
        bucketOf(7200, {}, {}, -60),
    };
    awkwardNumbers.lastRecorded = at(7200.000001);

    GaugeArchive awkwardNames;
    awkwardNames.buckets = { bucketOf(0,
        { { "quote\"", 1 }, { "back\\slash", 2 }, { "tab\tnewline\n", 3 }, { std::string("nul\0byte", 8), 4 },
            { "\x7f", 5 }, { "\xc3\xa9t\xc3\xa9", 6 }, { "\xe6\xb8\xa9\xe5\xba\xa6", 7 }, { "\xf0\x9f\x94\x8b", 8 },
            { "", 9 } },
        { { "quote\"", 1 }, { "", 2 } }) };

    GaugeArchive farDates;
    farDates.buckets = {
        GaugeBucket { .start = dateFromReferenceSeconds(0), .seconds = 60, .sums = {}, .counts = {} },
        GaugeBucket {
            .start = dateFromUnixSeconds(-86'400.5), .seconds = 3600, .sums = { { "a", 1 } }, .counts = { { "a", 1 } } }
    };
    farDates.lastRecorded = dateFromReferenceSeconds(4e9);

    return {
        { "empty", GaugeArchive {} },
        { "recorded minutes", recorded },
        { "awkward numbers", awkwardNumbers },
        { "awkward metric names", awkwardNames },
        { "dates far from now", farDates },
    };
}

} // namespace

TEST(GaugeArchiveCodec, EncodesTheTreeForm)
{
    for (const auto& [what, archive] : samples()) {
        const auto text = archive.encode();
        EXPECT_EQ(json::parse(text), treeForm(archive)) << what << ": " << text;
    }
}

TEST(GaugeArchiveCodec, DecodesTheTreeForm)
{
    for (const auto& [what, archive] : samples()) {
        const auto document = treeForm(archive);
        EXPECT_EQ(GaugeArchive::decode(document.dump()), archive) << what;
        EXPECT_EQ(GaugeArchive::decode(document.dump(2)), archive) << what << " (indented)";
        EXPECT_EQ(GaugeArchive::decode(document.dump(-1, ' ', true)), archive) << what << " (ASCII escapes)";
        EXPECT_EQ(GaugeArchive::decode(archive.encode()), archive) << what << " (own form)";
    }
}

TEST(GaugeArchiveCodec, DatesSurviveEverySaveOnceRead)
{
    // Reading shifts the stored seconds from 2001 to 1970; after that, writing and reading again
    // must give the same date, also near the bounds and far from the reference epoch.
    const double stored[] = { 0.1, -978'307'199.9, -978'307'200.1, 762'033'600.123, 1e15 + 0.5, 5e-324, -4e12,
        GaugeArchiveForm::maxDateSeconds, -GaugeArchiveForm::maxDateSeconds };
    for (const double seconds : stored) {
        const auto text = fmt::format(R"({{"buckets":[],"lastRecorded":{}}})", seconds);
        const auto once = GaugeArchive::decode(text);
        ASSERT_TRUE(once.lastRecorded) << text;
        EXPECT_EQ(GaugeArchive::decode(once.encode()), once) << text;
    }
}

TEST(GaugeArchiveCodec, EncodingRefusesWhatJsonCannotHold)
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        GaugeArchive archive;
    };
    const auto withSum = [](std::string metric, double sum) {
        GaugeArchive archive;
        archive.buckets = { bucketOf(0, { { std::move(metric), sum } }, {}) };
        return archive;
    };
    const auto withStart = [](double unix) {
        GaugeArchive archive;
        archive.buckets
            = { GaugeBucket { .start = dateFromUnixSeconds(unix), .seconds = 60, .sums = {}, .counts = {} } };
        return archive;
    };
    GaugeArchive infiniteLast;
    infiniteLast.lastRecorded = dateFromUnixSeconds(infinity);
    const Case cases[] = {
        { "NaN sum", withSum("cpu", notANumber) },
        { "infinite sum", withSum("cpu", infinity) },
        { "negative infinite sum", withSum("cpu", -infinity) },
        { "NaN start", withStart(notANumber) },
        { "infinite start", withStart(-infinity) },
        { "infinite lastRecorded", infiniteLast },
        { "name that is not UTF-8", withSum("cpu\xff", 1) },
        { "truncated UTF-8 sequence", withSum("\xc3", 1) },
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.archive.encode(), JsonEncodingError) << c.what;
}

TEST(GaugeArchiveCodec, DecodingAcceptsWhatTheTreeReaderAccepted)
{
    const auto minute = [](std::map<std::string, double> sums = {}, std::map<std::string, std::int64_t> counts = {}) {
        GaugeArchive archive;
        archive.buckets = { GaugeBucket { .start = dateFromReferenceSeconds(0),
            .seconds = 60,
            .sums = std::move(sums),
            .counts = std::move(counts) } };
        return archive;
    };
    GaugeArchive recordedAt10 = minute();
    recordedAt10.lastRecorded = dateFromReferenceSeconds(10);
    struct Case {
        const char* text;
        GaugeArchive expected;
    };
    const Case cases[] = {
        { R"({"buckets":[{"start":0,"seconds":60,"sums":{},"counts":{}}]})", minute() },
        // Members in any order, integral floats for integers, integers for doubles.
        { R"({"lastRecorded":10.0,"buckets":[{"counts":{},"sums":{},"seconds":60.0,"start":0.0}]})", recordedAt10 },
        { R"({"buckets":[{"start":0,"seconds":6e1,"sums":{"a":2},"counts":{"a":2.0}}]})",
            minute({ { "a", 2 } }, { { "a", 2 } }) },
        { R"({"buckets":[{"start":-0,"seconds":60,"sums":{"a":-9223372036854775808},"counts":{"a":-9223372036854775808}}]})",
            minute({ { "a", -9223372036854775808.0 } }, { { "a", int64Min } }) },
        { R"({"buckets":[{"start":0,"seconds":60,"sums":{"a":18446744073709551615},"counts":{}}]})",
            minute({ { "a", 18446744073709551615.0 } }) },
        // Null reads as absent for the optional member.
        { R"({"buckets":[{"start":0,"seconds":60,"sums":{},"counts":{}}],"lastRecorded":null})", minute() },
        // Unknown members are skipped, whatever they hold.
        { R"({"version":2,"buckets":[{"start":0,"seconds":60,"sums":{},"counts":{},"extra":[1,{"a":[null,true,"x"]}]}],"notes":{"a":{"b":[]}}})",
            minute() },
        // A repeated member or metric: the later one wins, as in the tree.
        { R"({"buckets":[{"start":0,"seconds":1,"sums":{"a":1,"b":5,"a":3},"counts":{"a":1},"seconds":60}]})",
            minute({ { "a", 3 }, { "b", 5 } }, { { "a", 1 } }) },
        { R"({"buckets":[{"start":0,"seconds":60,"sums":{"a":1},"counts":{},"sums":{"b":2}}]})",
            minute({ { "b", 2 } }) },
        { R"({"buckets":[{"start":5,"seconds":60,"sums":{},"counts":{}}],"buckets":[{"start":0,"seconds":60,"sums":{},"counts":{}}]})",
            minute() },
        { " \n\t{ \"buckets\" : [ { \"start\" : 0 , \"seconds\" : 60 , \"sums\" : { } , \"counts\" : { } } ] }\r\n ",
            minute() },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GaugeArchive::decode(c.text), c.expected) << c.text;
        // The library reads the text the same way (repeated members resolved as it does them).
        EXPECT_EQ(GaugeArchive::decode(json::parse(c.text).dump()), c.expected) << c.text;
    }
}

TEST(GaugeArchiveCodec, DecodingFailsTheWholeDocument)
{
    const std::string bucket = R"({"start":0,"seconds":60,"sums":{},"counts":{}})";
    // A one-bucket archive with these members.
    const auto one
        = [](std::string_view start, std::string_view seconds, std::string_view sums, std::string_view counts) {
              return fmt::format(
                  R"({{"buckets":[{{"start":{},"seconds":{},"sums":{},"counts":{}}}]}})", start, seconds, sums, counts);
          };
    const std::string bad[] = {
        // Not an archive.
        "",
        "[]",
        "1",
        "null",
        R"("buckets")",
        R"({"buckets":null})",
        R"({"buckets":[1]})",
        R"({"buckets":[null]})",
        R"({"buckets":[[]]})",
        R"({"buckets":[)" + bucket + R"(,"x"]})",
        // Syntax the default decoder refuses.
        "{",
        R"({"buckets":[]} x)",
        R"({"buckets":[]}{})",
        R"({"buckets":[],})",
        "{'buckets':[]}",
        R"(/* c */ {"buckets":[]})",
        R"({"buckets":[],"lastRecorded":NaN})",
        "{\"buckets\":[],\"\xff\":1}",
        // Wrong types.
        one("null", "60", "{}", "{}"),
        one("true", "60", "{}", "{}"),
        one("{}", "60", "{}", "{}"),
        one("0", "\"60\"", "{}", "{}"),
        one("0", "null", "{}", "{}"),
        one("0", "60", "null", "{}"),
        one("0", "60", "{}", "[]"),
        one("0", "60", R"({"a":null})", "{}"),
        one("0", "60", R"({"a":true})", "{}"),
        one("0", "60", R"({"a":{}})", "{}"),
        one("0", "60", "{}", R"({"a":[]})"),
        R"({"buckets":[],"lastRecorded":{}})",
        R"({"buckets":[],"lastRecorded":false})",
        // Integers out of range or not integral.
        one("0", "9223372036854775808", "{}", "{}"),
        one("0", "-1e19", "{}", "{}"),
        one("0", "1e19", "{}", "{}"),
        one("0", "60.5", "{}", "{}"),
        one("0", "60", "{}", R"({"a":1e-3})"),
        // Numbers that could never be saved again or dates no clock gives.
        one("0", "60", R"({"a":1e400})", "{}"),
        one("0", "60", R"({"a":-1e400})", "{}"),
        one("1e300", "60", "{}", "{}"),
        R"({"buckets":[],"lastRecorded":-9007199254740994})",
        // Every required member missing in turn.
        R"({"buckets":[{"seconds":60,"sums":{},"counts":{}}]})",
        R"({"buckets":[{"start":0,"sums":{},"counts":{}}]})",
        R"({"buckets":[{"start":0,"seconds":60,"counts":{}}]})",
        R"({"buckets":[{"start":0,"seconds":60,"sums":{}}]})",
    };
    for (const auto& text : bad)
        EXPECT_THROW(GaugeArchive::decode(text), json::exception) << text;
}

TEST(GaugeArchiveCodec, DecodingIsBounded)
{
    // Nesting: an unknown member may nest up to the bound, counting the archive's own object.
    const auto nested = [](std::size_t depth) {
        return R"({"buckets":[],"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_NO_THROW(GaugeArchive::decode(nested(GaugeArchiveForm::maxDepth)));
    EXPECT_THROW(GaugeArchive::decode(nested(GaugeArchiveForm::maxDepth + 1)), json::exception);

    const auto buckets = [](std::size_t count) {
        std::string text = R"({"buckets":[)";
        for (std::size_t i = 0; i < count; ++i)
            text += fmt::format(R"({}{{"start":{},"seconds":60,"sums":{{}},"counts":{{}}}})", i ? "," : "", i * 60);
        return text + "]}";
    };
    EXPECT_EQ(GaugeArchive::decode(buckets(GaugeArchiveForm::maxBuckets)).buckets.size(), GaugeArchiveForm::maxBuckets);
    EXPECT_THROW(GaugeArchive::decode(buckets(GaugeArchiveForm::maxBuckets + 1)), json::exception);
}
