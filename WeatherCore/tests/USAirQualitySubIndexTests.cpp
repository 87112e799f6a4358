/*
 * Checks the step from a pollutant concentration to its US AQI sub-index, and the averaging of
 * hourly records. Most tests are tables of cases run through expectSubIndices: a concentration is
 * truncated to the resolution of its pollutant's table, placed in a row, interpolated along that
 * row and rounded to a whole index. Ozone has two tables that each cover part of the scale, so a
 * value outside them gives no index, whereas an impossible concentration throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/USAirQualityCalculator.h"

using namespace tallyvane;
using USAirQualityCalculator::Component;

namespace {

// `expected` is nullopt where the component's table has no row for the concentration, which
// differs from an index of 0.
struct SubIndexCase {
    Component component;
    double concentration;
    std::optional<int> expected;
};

// A mismatch does not end the loop, so one run reports all wrong cases. The trace names the
// component by its enum number and gives the concentration as passed, before truncation.
void expectSubIndices(const std::vector<SubIndexCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("component {} at {}", int(c.component), c.concentration));
        EXPECT_EQ(USAirQualityCalculator::subIndex(c.component, c.concentration), c.expected);
    }
}

} // namespace

// Both ends of every breakpoint row, written out independently of the implementation's table.
TEST(USAirQualitySubIndex, EveryBreakpointRowEndsOnItsIndexBand)
{
    // Rows leave a gap of one table step, such as 9.0 to 9.1 for PM2.5, and the index goes from 50
    // to 51 across it. Values like 9.1 have no exact double, so truncation must not push them down
    // a step: 9.1 read as 9.0 would give 50. The 8-hour ozone rows stop at index 300 and the
    // 1-hour rows begin at 101.
    expectSubIndices({
        { Component::pm25, 0.0, 0 },
        { Component::pm25, 9.0, 50 },
        { Component::pm25, 9.1, 51 },
        { Component::pm25, 35.4, 100 },
        { Component::pm25, 35.5, 101 },
        { Component::pm25, 55.4, 150 },
        { Component::pm25, 55.5, 151 },
        { Component::pm25, 125.4, 200 },
        { Component::pm25, 125.5, 201 },
        { Component::pm25, 225.4, 300 },
        { Component::pm25, 225.5, 301 },
        { Component::pm25, 325.4, 500 },

        { Component::pm10, 0, 0 },
        { Component::pm10, 54, 50 },
        { Component::pm10, 55, 51 },
        { Component::pm10, 154, 100 },
        { Component::pm10, 155, 101 },
        { Component::pm10, 254, 150 },
        { Component::pm10, 255, 151 },
        { Component::pm10, 354, 200 },
        { Component::pm10, 355, 201 },
        { Component::pm10, 424, 300 },
        { Component::pm10, 425, 301 },
        { Component::pm10, 604, 500 },

        { Component::co, 0.0, 0 },
        { Component::co, 4.4, 50 },
        { Component::co, 4.5, 51 },
        { Component::co, 9.4, 100 },
        { Component::co, 9.5, 101 },
        { Component::co, 12.4, 150 },
        { Component::co, 12.5, 151 },
        { Component::co, 15.4, 200 },
        { Component::co, 15.5, 201 },
        { Component::co, 30.4, 300 },
        { Component::co, 30.5, 301 },
        { Component::co, 50.4, 500 },

        { Component::no2, 0, 0 },
        { Component::no2, 53, 50 },
        { Component::no2, 54, 51 },
        { Component::no2, 100, 100 },
        { Component::no2, 101, 101 },
        { Component::no2, 360, 150 },
        { Component::no2, 361, 151 },
        { Component::no2, 649, 200 },
        { Component::no2, 650, 201 },
        { Component::no2, 1249, 300 },
        { Component::no2, 1250, 301 },
        { Component::no2, 2049, 500 },

        { Component::so2, 0, 0 },
        { Component::so2, 35, 50 },
        { Component::so2, 36, 51 },
        { Component::so2, 75, 100 },
        { Component::so2, 76, 101 },
        { Component::so2, 185, 150 },
        { Component::so2, 186, 151 },
        { Component::so2, 304, 200 },
        { Component::so2, 305, 201 },
        { Component::so2, 604, 300 },
        { Component::so2, 605, 301 },
        { Component::so2, 1004, 500 },

        { Component::ozone8, 0.000, 0 },
        { Component::ozone8, 0.054, 50 },
        { Component::ozone8, 0.055, 51 },
        { Component::ozone8, 0.070, 100 },
        { Component::ozone8, 0.071, 101 },
        { Component::ozone8, 0.085, 150 },
        { Component::ozone8, 0.086, 151 },
        { Component::ozone8, 0.105, 200 },
        { Component::ozone8, 0.106, 201 },
        { Component::ozone8, 0.200, 300 },

        { Component::ozone1, 0.125, 101 },
        { Component::ozone1, 0.164, 150 },
        { Component::ozone1, 0.165, 151 },
        { Component::ozone1, 0.204, 200 },
        { Component::ozone1, 0.205, 201 },
        { Component::ozone1, 0.404, 300 },
        { Component::ozone1, 0.405, 301 },
        { Component::ozone1, 0.604, 500 },
    });
}

// The worked example of the EPA's technical assistance document for daily AQI reporting
// (ozone 0.07853 ppm, PM2.5 35.9 µg/m³, CO 8.4 ppm), plus one value inside a band of each
// other table worked by hand with the EPA's equation I = (Ihi - Ilo) / (BPhi - BPlo) x (C - BPlo) + Ilo.
TEST(USAirQualitySubIndex, WorkedExamples)
{
    // The first case shows both truncation and rounding: 49 / 0.014 x (0.078 - 0.071) + 101 =
    // 125.5, and the half goes up to 126. Untruncated, 0.07853 would give 127.
    expectSubIndices({
        { Component::ozone8, 0.07853, 126 }, // truncated to 0.078
        { Component::pm25, 35.9, 102 }, { Component::co, 8.4, 90 },
        { Component::pm25, 12.0, 56 }, // 2024 PM2.5 table: 49 / 26.3 x 2.9 + 51 = 56.4
        { Component::pm10, 200, 123 }, // 49 / 99 x 45 + 101 = 123.3
        { Component::ozone1, 0.170, 157 }, // 49 / 39 x 5 + 151 = 157.3, truncated input 0.170
        { Component::no2, 400.7, 158 }, // truncated to 400: 49 / 288 x 39 + 151 = 157.6
        { Component::so2, 100, 112 }, // 49 / 109 x 24 + 101 = 111.8
    });
}

TEST(USAirQualitySubIndex, TruncationAndTheEndsOfTheTables)
{
    // Values such as 9.05 and 35.45 lie between two rows and find one only through truncation. It
    // also shows in the result: 0.2547 becomes 0.254, and 99 / 0.199 x 0.049 + 201 = 225.4 gives
    // 225, where the full value would give 226. Past the top row the last line simply goes on: for
    // PM2.5 at 500, 199 / 99.9 x 274.5 + 301 = 847.8, so 848.
    expectSubIndices({
        { Component::pm25, 9.15, 51 }, // 9.1
        { Component::pm25, 9.05, 50 }, // 9.0
        { Component::pm25, 35.45, 100 }, // 35.4
        { Component::pm25, 500, 848 }, // the top band's line continues beyond 500
        { Component::pm25, -0.0, 0 }, { Component::co, 10'000 * 24.45 / 28'010, 93 }, // 8.729 ppm truncated to 8.7
        { Component::ozone8, 0.2005, 300 }, // truncated to 0.200
        { Component::ozone8, 0.201, std::nullopt }, // above the 8-hour table
        { Component::ozone1, 0.1249, std::nullopt }, // below the 1-hour table
        { Component::ozone1, 0.0, std::nullopt }, { Component::ozone1, 0.2547, 225 },
        { Component::ozone1, 0.8, 696 }, // continued past the top row
    });
}

TEST(USAirQualitySubIndex, ImpossibleConcentrationsAreRefused)
{
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for too low or too high would let it through.
    for (double bad :
        { -0.1, 1'000'000.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        try {
            USAirQualityCalculator::subIndex(Component::pm25, bad);
            ADD_FAILURE() << fmt::format("{} was accepted", bad);
        } catch (const MeterError& error) {
            EXPECT_EQ(error.sentence(), "Response changed or could not be read (US AQI concentration).");
        }
    }
    // Tests that there is an index at all, not its value, since the result is an optional.
    EXPECT_TRUE(USAirQualityCalculator::subIndex(Component::pm25, 1'000'000.0)); // the bound itself passes
}

TEST(USAirQualityAverage, TakesTheNewestHoursAndDividesByTheWindow)
{
    // Records run from oldest to newest with the hour as the value, so each average shows which
    // hours were taken: a window of 8 covers 17 to 24 and gives 20.5.
    std::vector<USAirQualityCalculator::HourlyComponents> records;
    for (int hour = 1; hour <= 24; ++hour)
        records.push_back({ { "o3", double(hour) } });
    EXPECT_DOUBLE_EQ(USAirQualityCalculator::average("o3", 1, records), 24);
    EXPECT_DOUBLE_EQ(USAirQualityCalculator::average("o3", 8, records), (17 + 24) / 2.0);
    EXPECT_DOUBLE_EQ(USAirQualityCalculator::average("o3", 24, records), 12.5);
    // Fewer records than hours still divide by the window.
    EXPECT_DOUBLE_EQ(USAirQualityCalculator::average("o3", 48, records), 300.0 / 48);
    // A window of 0 takes no records and divides 0 by 0, which is NaN rather than an error;
    // subIndex refuses such a value.
    EXPECT_TRUE(std::isnan(USAirQualityCalculator::average("o3", 0, records)));
}
