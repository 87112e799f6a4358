/*
 * Checks sunrise, sunset and daylight results in two ways. A CSV table of independently calculated
 * days is read by the helpers and compared row by row, first by the kind of day and then by the
 * times. The other tests need no table: they use known properties of the sun, such as four minutes
 * of time for each degree of longitude, and inputs at the edges, such as poles, values that are
 * not finite, and a sunset just before midnight. A day is named by an instant inside it together
 * with a Calendar.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "WeatherCore/SolarCycle.h"

using namespace tallyvane;

namespace {

// One row of the reference table written by tests/tools/solar_reference.py (PyEphem).
struct ReferenceDay {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    std::string zone;
    int year = 0, month = 0, day = 0;
    // Unix seconds, empty when the sun does not cross the horizon in that direction on that day.
    std::optional<double> sunrise;
    std::optional<double> sunset;
    // One of the words kindOf returns, so the two spellings must stay the same.
    std::string kind;
};

// Locale-independent reading of a number cell; an empty cell has no value.
std::optional<double> optionalNumber(std::string_view text)
{
    double value = 0;
    // The number must fill the whole cell: 12x stops early and gives no value, although its
    // beginning could be read.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// For cells that must hold a number. A bad one fails the test, but NaN is returned so that the
// reading itself does not throw.
double number(std::string_view text)
{
    const auto value = optionalNumber(text);
    EXPECT_TRUE(value) << "not a number: " << text;
    return value.value_or(std::numeric_limits<double>::quiet_NaN());
}

// Splits at each comma and keeps empty cells, because an empty sunrise or sunset has a meaning.
// The text a,,b gives a, an empty cell and b. Quotes have no special role, so a name in the table
// cannot contain a comma.
std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
        cells.push_back(line.substr(from, comma - from));
    // The rest after the last comma is a cell too, even when empty, so a row has one cell more
    // than it has commas.
    cells.push_back(line.substr(from));
    return cells;
}

std::vector<ReferenceDay> referenceDays()
{
    // A file that cannot be opened gives an empty list here; the minimum of 20 rows in the table
    // test turns that into a failure.
    std::ifstream file(std::string(TALLYVANE_TEST_DATA) + "/solar-reference.csv");
    std::vector<ReferenceDay> days;
    std::string line;
    std::getline(file, line); // header
    while (std::getline(file, line)) {
        const auto cells = cellsOf(line);
        // A blank line counts as malformed too, since it splits into one empty cell.
        if (cells.size() != 8) {
            ADD_FAILURE() << "malformed row: " << line;
            continue;
        }
        ReferenceDay row;
        row.name = cells[0];
        row.latitude = number(cells[1]);
        row.longitude = number(cells[2]);
        row.zone = cells[3];
        // The parts are taken by position, so the date needs the form 2026-06-21 with leading
        // zeros: characters 0 to 3, 5 to 6 and 8 to 9.
        const std::string_view date = cells[4];
        row.year = int(number(date.substr(0, 4)));
        row.month = int(number(date.substr(5, 2)));
        row.day = int(number(date.substr(8, 2)));
        row.sunrise = optionalNumber(cells[5]);
        row.sunset = optionalNumber(cells[6]);
        row.kind = cells[7];
        days.push_back(row);
    }
    return days;
}

// Two missing events do not tell day from night by themselves. With no crossing, the sun stays as
// it was at the start of the day, so upAtStart settles the matter, and it is used in that case
// alone.
std::string kindOf(const SolarCycle::SunTimes& times, bool upAtStart)
{
    if (times.sunrise && times.sunset)
        return "normal";
    if (times.sunrise)
        return "riseOnly";
    if (times.sunset)
        return "setOnly";
    return upAtStart ? "polarDay" : "polarNight";
}

} // namespace

TEST(SolarCycle, AgreesWithTheIndependentReferenceTable)
{
    const auto days = referenceDays();
    ASSERT_GE(days.size(), 20u);
    for (const auto& row : days) {
        SCOPED_TRACE(fmt::format("{} {:04}-{:02}-{:02}", row.name, row.year, row.month, row.day));
        const auto calendar = Calendar::named(row.zone);
        ASSERT_TRUE(calendar);
        // Noon lies well inside the local day, away from clock changes around midnight.
        const Date noon = calendar->instant(row.year, row.month, row.day, 12);
        const auto times = SolarCycle::sunriseSunset(noon, *calendar, row.latitude, row.longitude);
        const bool upAtStart = SolarCycle::isSunUp(calendar->startOfDay(noon), row.latitude, row.longitude);
        // This also catches an event that exists on one side only. The time comparisons below skip
        // such a case, because they need both values.
        EXPECT_EQ(kindOf(times, upAtStart), row.kind);
        // One minute where the low-precision coordinates are specified to hold; beyond 60 degrees
        // the sun crosses the horizon at a shallow angle and small errors stretch in time.
        const double tolerance = std::abs(row.latitude) <= 60 ? 60.0 : 180.0;
        if (row.sunrise && times.sunrise) {
            EXPECT_NEAR(unixSeconds(*times.sunrise), *row.sunrise, tolerance);
        }
        if (row.sunset && times.sunset) {
            EXPECT_NEAR(unixSeconds(*times.sunset), *row.sunset, tolerance);
        }
    }
}

TEST(SolarCycle, LatitudesBeyondThePolesAreClamped)
{
    const Date instant = dateFromUnixSeconds(1'782'043'200); // 2026-06-21 12:00 UTC
    // Values past a pole stop at the pole and do not continue down the other side: 95 is treated
    // as 90, not as 85.
    const struct {
        double beyond;
        double pole;
    } cases[] = { { 95, 90 }, { 1e9, 90 }, { -100, -90 }, { -90, -90 } };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SolarCycle::elevation(instant, c.beyond, 10), SolarCycle::elevation(instant, c.pole, 10))
            << fmt::format("{}", c.beyond);
    }
    EXPECT_TRUE(SolarCycle::isSunUp(instant, 95, 0)); // northern summer: the pole is lit
    // The same instant is winter in the south, so -100, taken as -90, is dark.
    EXPECT_FALSE(SolarCycle::isSunUp(instant, -100, 0));
}

TEST(SolarCycle, NonFiniteCoordinatesAreNeverDaylight)
{
    const Date instant = dateFromUnixSeconds(1'782'043'200);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SolarCycle::isDaylight(instant, nan, 0));
    EXPECT_FALSE(SolarCycle::isDaylight(instant, 0, nan));
    EXPECT_FALSE(SolarCycle::isDaylight(instant, 0, inf));
    // A coordinate that is not a number gives no events, the same result as a day without a
    // crossing.
    const auto times = SolarCycle::sunriseSunset(instant, Calendar::utc(), nan, 0);
    EXPECT_EQ(times, SolarCycle::SunTimes {});
}

TEST(SolarCycle, DaylightFollowsTheSunAtTheEquator)
{
    // 2026-03-20 at longitude 0: noon UTC is broad day, midnight UTC deep night.
    EXPECT_TRUE(SolarCycle::isDaylight(dateFromUnixSeconds(1'774'008'000), 0, 0));
    EXPECT_FALSE(SolarCycle::isDaylight(dateFromUnixSeconds(1'773'964'800), 0, 0));
}

TEST(SolarCycle, MovingFifteenDegreesEastRisesAboutAnHourEarlier)
{
    const auto utc = Calendar::utc();
    const Date noon = dateFromUnixSeconds(1'774'008'000); // 2026-03-20 12:00 UTC
    const auto west = SolarCycle::sunriseSunset(noon, utc, 45, 0);
    const auto east = SolarCycle::sunriseSunset(noon, utc, 45, 15);
    ASSERT_TRUE(west.sunrise && east.sunrise);
    // The earth turns 15 degrees in an hour. West minus east is positive because the eastern place
    // sees the sun first. The minute of tolerance leaves room for the sun's own small movement in
    // that hour.
    EXPECT_NEAR((*west.sunrise - *east.sunrise).count(), 3600, 60);
}

TEST(SolarCycle, SunsetInTheLastFiveMinutesOfTheDayIsFoundOnce)
{
    const auto utc = Calendar::utc();
    const Date dayOne = dateFromUnixSeconds(1'774'008'000); // 2026-03-20 12:00 UTC
    // Find the longitude whose sunset falls about two minutes before midnight UTC.
    const auto atGreenwich = SolarCycle::sunriseSunset(dayOne, utc, 0, 0);
    ASSERT_TRUE(atGreenwich.sunset);
    const double midnight = unixSeconds(utc.startOfNextDay(dayOne));
    // Each degree west delays sunset by 240 seconds. If Greenwich had its sunset at 18:10,
    // reaching 23:58 would take 20,880 seconds more, which is 87 degrees west, hence the minus
    // sign.
    const double longitude = -(midnight - 120 - unixSeconds(*atGreenwich.sunset)) / 240.0;
    const auto first = SolarCycle::sunriseSunset(dayOne, utc, 0, longitude);
    ASSERT_TRUE(first.sunset);
    // The window is wider than the intended two minutes because sunset also shifts slightly with
    // longitude.
    EXPECT_GT(unixSeconds(*first.sunset), midnight - 300);
    EXPECT_LE(unixSeconds(*first.sunset), midnight);
    // Noon of the following day. Its own sunset is again close to midnight, so a result within the
    // first hour would be the previous day's sunset counted twice.
    const auto second = SolarCycle::sunriseSunset(dateFromUnixSeconds(midnight + 43'200), utc, 0, longitude);
    ASSERT_TRUE(second.sunset);
    EXPECT_GT(unixSeconds(*second.sunset), midnight + 3600);
}

// A day's daylight at a place far from the user's zone: the sunrise of that calendar day and the
// sunset that ends it, never a sunset before its sunrise.
TEST(SolarCycle, DaylightOfADayIsTheSunriseThenItsSunsetInAnyZone)
{
    // Most of these zones are far from the place. In January the sun over Sydney sets at about
    // 09:00 UTC and rises at about 19:00 UTC, so the sunset within the UTC day comes before the
    // sunrise. The right pair takes the sunset some 14 hours later, on the next UTC date.
    const struct {
        const char* name;
        double latitude;
        double longitude;
        const char* zone;
        int month;
        double shortest; // hours of daylight
        double longest;
    } cases[] = {
        { "Sydney", -33.87, 151.21, "UTC", 1, 13.5, 14.8 },
        { "Sydney", -33.87, 151.21, "Europe/Berlin", 1, 13.5, 14.8 },
        { "Honolulu", 21.31, -157.86, "UTC", 6, 13.0, 13.8 },
        { "Honolulu", 21.31, -157.86, "Asia/Tokyo", 12, 10.6, 11.4 },
        { "Berlin", 52.52, 13.40, "Europe/Berlin", 6, 16.4, 17.0 },
    };
    for (const auto& c : cases) {
        const auto calendar = Calendar::named(c.zone);
        ASSERT_TRUE(calendar);
        for (int day = 10; day < 13; ++day) {
            SCOPED_TRACE(fmt::format("{} in {} on day {}", c.name, c.zone, day));
            const Date noon = calendar->instant(2026, c.month, day, 12);
            const auto times = SolarCycle::daylight(noon, *calendar, c.latitude, c.longitude);
            ASSERT_TRUE(times.sunrise && times.sunset);
            // The sunrise has to fall on the requested day. The sunset is not held to that, since
            // it may belong to the next date.
            EXPECT_TRUE(calendar->isSameDay(*times.sunrise, noon));
            const double hours = (*times.sunset - *times.sunrise).count() / 3600;
            // A lower bound above zero also proves the order: a sunset before its sunrise would
            // give negative hours.
            EXPECT_GE(hours, c.shortest);
            EXPECT_LE(hours, c.longest);
        }
    }
    // Near the poles: no daylight on a polar night or day.
    const auto utc = Calendar::utc();
    // Polar night and polar day give the same empty result, so a caller who must tell them apart
    // needs isSunUp as well.
    EXPECT_EQ(SolarCycle::daylight(utc.instant(2026, 12, 21, 12), utc, 78.22, 15.63), SolarCycle::SunTimes {});
    EXPECT_EQ(SolarCycle::daylight(utc.instant(2026, 6, 21, 12), utc, 78.22, 15.63), SolarCycle::SunTimes {});
}
