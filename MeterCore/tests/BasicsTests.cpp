/*
 * Pins down the small shared helpers: error sentences, date parsing and formatting, dates and
 * totals in JSON, the generation counter and the guards on JSON numbers and nesting. The tests are
 * independent and share no state; most run a table of inputs against exact results and print the
 * input on failure. Many rows sit right at a limit, with one value that is accepted and its
 * neighbour that is refused, so the tables show where each range ends.
 */
#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "MeterCore/DateJson.h"
#include "MeterCore/Dates.h"
#include "MeterCore/Generation.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"

using namespace tallyvane;

TEST(MeterError, Sentences)
{
    EXPECT_STREQ(MeterError::invalid("response size").what(), "Response changed or could not be read (response size).");
    // An empty detail keeps its brackets, whereas unavailable() uses its text as the whole
    // sentence, even when that is empty.
    EXPECT_STREQ(MeterError::invalid("").what(), "Response changed or could not be read ().");
    EXPECT_STREQ(MeterError::http(503).what(), "Service returned HTTP 503.");
    EXPECT_STREQ(MeterError::http(10000).what(), "Service returned HTTP 10000.");
    EXPECT_STREQ(MeterError::unavailable("").what(), "");
    EXPECT_STREQ(MeterError::unavailable("Could not start the bundled component.").what(),
        "Could not start the bundled component.");
    EXPECT_STREQ(MeterError::cancelled().what(), "Collection paused.");
    EXPECT_STREQ(MeterError::timeout().what(), "The request timed out.");
    EXPECT_EQ(MeterError::http(404).kind(), MeterError::Kind::http);
}

TEST(Dates, ParsesInternetDateTimes)
{
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    // An offset is subtracted to reach UTC: 10:00 at +01:00 is 09:00Z, which is 1740823200 - 3600
    // = 1740819600. The refused rows show that the zone, the "T", the colon in the offset and at
    // least one digit after a decimal point are required, and that days such as 30 February are
    // not rolled over.
    const Case cases[] = {
        { "2025-03-01T10:00:00Z", 1740823200.0 },
        { "2025-03-01T10:00:00+01:00", 1740819600.0 },
        { "2025-03-01T10:00:00-05:30", 1740843000.0 },
        { "2025-03-01T10:00:00.250Z", 1740823200.25 },
        { "2025-03-01T10:00:00.5+01:00", 1740819600.5 },
        { "2024-02-29T23:59:59Z", 1709251199.0 },
        { "2025-03-01", std::nullopt },
        { "yesterday", std::nullopt },
        { "", std::nullopt },
        { "2025-03-01T10:00:00", std::nullopt },
        { "2025-03-01 10:00:00Z", std::nullopt },
        { "2025-03-01T10:00:00Zjunk", std::nullopt },
        { "2025-02-30T10:00:00Z", std::nullopt },
        { "2025-03-01T24:00:00Z", std::nullopt },
        { "2025-03-01T10:00:00.Z", std::nullopt },
        { "2025-03-01T10:00:00+0100", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto parsed = Dates::parse(std::string_view(c.text));
        // Stops the test on a mismatch, so the dereference below happens only when both sides hold
        // a value.
        ASSERT_EQ(parsed.has_value(), c.unix.has_value()) << c.text;
        if (parsed) {
            EXPECT_DOUBLE_EQ(unixSeconds(*parsed), *c.unix) << c.text;
        }
    }
    EXPECT_FALSE(Dates::parse(std::nullopt));
}

TEST(Dates, UtcTextIsWholeSecondsBelowTheInstant)
{
    // Fractions are floored, not cut towards zero: -0.5 belongs to second -1, which is 23:59:59 on
    // the last day of 1969. Cutting would give 1970 instead.
    const std::pair<double, const char*> cases[] = {
        { 0, "1970-01-01T00:00:00Z" },
        { 1740823200.999, "2025-03-01T10:00:00Z" },
        { 1709251199.0, "2024-02-29T23:59:59Z" },
        { -0.5, "1969-12-31T23:59:59Z" },
    };
    for (const auto& [unix, text] : cases) {
        EXPECT_EQ(Dates::utcText(dateFromUnixSeconds(unix)), text) << unix;
        // Parsing the text gives back the floored second, so a round trip loses the fraction and
        // nothing else.
        EXPECT_EQ(Dates::parse(Dates::utcText(dateFromUnixSeconds(unix))), dateFromUnixSeconds(std::floor(unix)))
            << unix;
    }
}

TEST(Dates, UtcTextKeepsEveryDigitOfFarYears)
{
    // Years are padded to at least four digits and grow beyond that when needed. Year 0000 exists,
    // and half a second before it starts is the last second of year -0001.
    const std::pair<double, const char*> cases[] = {
        { 253402300799, "9999-12-31T23:59:59Z" },
        { 253402300800, "10000-01-01T00:00:00Z" },
        { 1200110860800, "40000-01-01T00:00:00Z" }, // past the 16-bit years of calendar libraries
        { 1e13, "318857-05-20T17:46:40Z" },
        { -62135596800, "0001-01-01T00:00:00Z" },
        { -62167219200, "0000-01-01T00:00:00Z" },
        { -62167219200.5, "-0001-12-31T23:59:59Z" },
        { -62198755200, "-0001-01-01T00:00:00Z" },
        { -99999999999, "-1199-02-15T14:13:21Z" },
        { -1e13, "-314918-08-13T06:13:20Z" },
    };
    for (const auto& [unix, text] : cases)
        EXPECT_EQ(Dates::utcText(dateFromUnixSeconds(unix)), text) << unix;
    // Exactly 1e13 seconds either way still has a text, as the table shows. One second further,
    // NaN and infinity give an empty string instead of a wrong date.
    for (const double beyond : { 1e13 + 1, -1e13 - 1, 1e300, std::nan(""), std::numeric_limits<double>::infinity() })
        EXPECT_EQ(Dates::utcText(dateFromUnixSeconds(beyond)), "") << beyond;
}

TEST(Date, ReferenceSecondsAndJson)
{
    // Reference seconds count from 2001-01-01T00:00:00Z, which is Unix second 978,307,200, so this
    // instant is 0.5. The JSON number uses the same count.
    const auto date = dateFromUnixSeconds(978'307'200.5);
    EXPECT_DOUBLE_EQ(referenceSeconds(date), 0.5);
    const nlohmann::json encoded = date;
    EXPECT_TRUE(encoded.is_number());
    EXPECT_EQ(encoded.get<Date>(), date);
    EXPECT_THROW(nlohmann::json("2025-03-01T10:00:00Z").get<Date>(), nlohmann::json::exception);

    // A stored date lies in the years the program can show, 1970 to 9999.
    EXPECT_EQ(nlohmann::json(-978'307'200.0).get<Date>(), dateFromUnixSeconds(0));
    // 252,423,993,599 + 978,307,200 = 253,402,300,799, the last second of 9999. The next second is
    // refused below, as is half a second before 1970.
    EXPECT_EQ(nlohmann::json(252'423'993'599.0).get<Date>(), dateFromUnixSeconds(253'402'300'799.0));
    for (const double absurd : { -978'307'200.5, 252'423'993'600.0, 1e30, -1.7e308 })
        EXPECT_THROW(nlohmann::json(absurd).get<Date>(), nlohmann::json::exception) << absurd;
}

// A stored total is never negative nor more than a day can hold.
TEST(JsonFields, TotalsOutOfRangeDoNotDecode)
{
    using json_fields::Total;
    // Wraps one value in an object under the key "t", since the decoder reads a named field.
    const auto total = [](double value, Total kind) {
        return json_fields::requiredTotal<double>(nlohmann::json { { "t", value } }, "t", kind);
    };
    EXPECT_EQ(total(0, Total::bytes), 0);
    EXPECT_EQ(total(4.3e15, Total::bytes), 4.3e15);
    EXPECT_EQ(total(2e9, Total::tokens), 2e9);
    EXPECT_EQ(total(250, Total::percent), 250);
    // Each kind has its own ceiling: 2e12 is too much for tokens, although far more than that is
    // accepted for bytes. Percent may exceed 100, as 250 shows, but not reach 1e6.
    const struct {
        double value;
        Total kind;
    } refused[] = { { -1, Total::bytes }, { 1e30, Total::bytes }, { -1.7e308, Total::bytes }, { 2e12, Total::tokens },
        { -0.5, Total::percent }, { 1e6, Total::percent } };
    for (const auto& [value, kind] : refused)
        EXPECT_THROW(total(value, kind), std::exception) << value;
    EXPECT_THROW(
        json_fields::requiredTotal<std::int64_t>(nlohmann::json { { "t", -3 } }, "t", Total::tokens), std::exception);
    // A missing optional field is simply absent and does not throw.
    EXPECT_FALSE(json_fields::optionalTotal<double>(nlohmann::json::object(), "t", Total::bytes));
}

TEST(Generation, AdvancesAndWraps)
{
    Generation generation;
    EXPECT_EQ(generation.advance(), 1u);
    // The counter is unsigned, so adding one to its maximum is well defined and gives 0.
    generation.value = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(generation.advance(), 0u);
    EXPECT_EQ(generation, Generation { 0 });
}

TEST(JsonGuard, RefusesNonFiniteNumbersAnywhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A very large number is fine as long as it is finite; only NaN and the infinities are
    // refused, at whatever depth they sit.
    EXPECT_NO_THROW(requireFiniteNumbers(nlohmann::json::parse(R"({"a":[1,2.5,{"b":-3e300}]})")));
    EXPECT_THROW(requireFiniteNumbers(nlohmann::json { { "a", { 1.0, nan } } }), JsonEncodingError);
    EXPECT_THROW(requireFiniteNumbers(nlohmann::json(std::numeric_limits<double>::infinity())), JsonEncodingError);
}

TEST(JsonGuard, CheckedInteger)
{
    // Converts by cutting towards zero, so 42.9 gives 42 and -1.5 gives -1. A value with no 64-bit
    // result gives nullopt: 9.3e18 is above the maximum of about 9.22e18, while -2^63 is exactly
    // the minimum and fits.
    EXPECT_EQ(checkedInteger(42.9), 42);
    EXPECT_EQ(checkedInteger(-1.5), -1);
    EXPECT_FALSE(checkedInteger(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(checkedInteger(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(checkedInteger(9.3e18));
    EXPECT_EQ(checkedInteger(-9'223'372'036'854'775'808.0), std::numeric_limits<std::int64_t>::min());
}

TEST(JsonGuard, ParseWithinDepth)
{
    // nested(3) is "[[[]]]": three open brackets at the deepest point, so a limit of 3 accepts it
    // and refuses four.
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(parseWithinDepth(nested(3), 3), nlohmann::json::parse(nested(3)));
    EXPECT_FALSE(parseWithinDepth(nested(4), 3));
    EXPECT_EQ(parseWithinDepth(R"({"a": {"b": 1}})", 2)->at("a").at("b"), 1);
    // The innermost object counts as a third level even though it is empty.
    EXPECT_FALSE(parseWithinDepth(R"({"a": {"b": {}}})", 2));
    EXPECT_FALSE(parseWithinDepth("not json", 8));
    EXPECT_FALSE(parseWithinDepth("", 8));
    EXPECT_EQ(parseWithinDepth("7", 0), 7) << "a scalar has no depth";
}
