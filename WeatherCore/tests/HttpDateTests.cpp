/*
 * Checks three small helpers for HTTP data: the date parser, the reading of a Retry-After header
 * and the Base64 codec. Each returns an empty optional for input it refuses, so the tests pair
 * accepted values with near misses. The header test covers both a number of seconds and a date
 * measured against a fixed current time.
 */
#include <gtest/gtest.h>

#include "MeterCore/Clock.h"
#include "WeatherCore/Base64.h"
#include "WeatherCore/HttpDate.h"
#include "WeatherCore/HttpFreshness.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

TEST(HttpDate, ReadsTheFixedEnglishForm)
{
    const Date expected = utc(1994, 11, 6, 8, 49, 37);
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 UTC"), expected);
    EXPECT_EQ(parseHTTPDate("Sun, 6 Nov 1994 08:49:37 GMT"), expected);
    // The offset is taken off to reach UTC: 09:49:37 at +01:00 is 08:49:37.
    EXPECT_EQ(parseHTTPDate("Sun, 06 Nov 1994 09:49:37 GMT+01:00"), expected);
    EXPECT_EQ(parseHTTPDate("Thu, 29 Feb 2024 00:00:00 GMT"), utc(2024, 2, 29));
    // Refused are the two older HTTP date forms, a missing or other zone, trailing text,
    // impossible days and hours, lower case and a bare number.
    for (const char* bad :
        { "", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37",
            "Sun, 06 Nov 1994 08:49:37 GMT extra", "Sun, 31 Nov 1994 08:49:37 GMT", "Thu, 29 Feb 2023 00:00:00 GMT",
            "Sun, 06 Nov 1994 24:00:00 GMT", "sun, 06 nov 1994 08:49:37 gmt", "Sun, 06 Nov 1994 08:49:37 PST", "120" })
        EXPECT_FALSE(parseHTTPDate(bad)) << bad;
    EXPECT_FALSE(parseHTTPDate(std::nullopt));
}

TEST(HttpFreshness, RetryAfterIsClampedAndHostileValuesCountAsAbsent)
{
    const Date now = utc(2026, 5, 1, 12);
    struct Case {
        const char* header;
        std::optional<double> seconds;
    };
    // Delays are capped at 86,400 seconds, one day. A date counts from now: 13:00 against 12:00
    // gives 3600, while 11:00 is past and gives none.
    const Case cases[] {
        { "120", 120 },
        { "7200", 7200 },
        { "1e300", 86'400 },
        { "99999999999999999999", 86'400 },
        { "-5", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "soon", std::nullopt },
        { "Fri, 01 May 2026 13:00:00 GMT", 3600 },
        { "Fri, 01 May 2026 11:00:00 GMT", std::nullopt },
        { "Fri, 01 May 2099 11:00:00 GMT", 86'400 },
    };
    for (const auto& c : cases) {
        HttpResponse response;
        response.headers = { { "retry-after", c.header } };
        const auto delay = HttpFreshness::retryAfter(response, now);
        EXPECT_EQ(delay.has_value(), c.seconds.has_value()) << c.header;
        if (delay && c.seconds) {
            EXPECT_EQ(delay->count(), *c.seconds) << c.header;
        }
    }
}

TEST(Base64, RoundTripsEveryLengthAndRefusesSloppyText)
{
    std::string bytes;
    // Lengths 0 to 39 meet each padding case, and i * 37 soon yields bytes above 127.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
        bytes.push_back(static_cast<char>(i * 37));
    }
    EXPECT_EQ(Base64::encode("Man"), "TWFu");
    EXPECT_EQ(Base64::encode("Ma"), "TWE=");
    // TWF= is refused because F leaves non-zero bits unused; TWE= is the one spelling of Ma.
    for (const char* bad : { "TWF", "TW=u", "TWE", "TW\nFu", "TWF=", "TQ=A", "====", "T===" })
        EXPECT_FALSE(Base64::decode(bad)) << bad;
}
