#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/GribFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using namespace GribFixtures;

// The values expected here are those ecCodes prints into the .values.txt files beside the subsets.
namespace {

const Date kRun = utc(2024, 5, 1, 6);
const Date kValid = utc(2024, 5, 1, 9);
const Place kBerlin { "Berlin", 52.52, 13.40 };

ForecastPoint decode(const std::string& body, const Place& place = kBerlin)
{
    return GFSParser::decode(body, kRun, kValid, place);
}

} // namespace

TEST(GFSParser, RequestURLNamesRunHourAndBox)
{
    EXPECT_EQ(GFSParser::requestURL(kRun, kValid, kBerlin, "nomads.ncep.noaa.gov"),
        "https://nomads.ncep.noaa.gov/cgi-bin/filter_gfs_0p25.pl?bottomlat=52.5&dir=/gfs.20240501/06/atmos"
        "&file=gfs.t06z.pgrb2.0p25.f003&leftlon=13.25&lev_10_m_above_ground=on&lev_2_m_above_ground=on"
        "&lev_entire_atmosphere=on&lev_mean_sea_level=on&rightlon=13.5&subregion=&toplat=52.75&var_DPT=on"
        "&var_PRMSL=on&var_RH=on&var_TCDC=on&var_TMP=on&var_UGRD=on&var_VGRD=on");

    struct Box {
        double latitude;
        double longitude;
        const char* expected;
    };
    for (const auto& c : std::vector<Box> { { 0.1, -0.1, "bottomlat=0.0&*leftlon=-0.25&*rightlon=0.0&*toplat=0.25&" },
             { -0.1, 180, "bottomlat=-0.25&*leftlon=-180.0&*rightlon=-179.75&*toplat=0.0&" },
             { 90, 179.9, "bottomlat=89.75&*leftlon=179.75&*rightlon=180.0&*toplat=90.0&" },
             { -90, 0, "bottomlat=-90.0&*leftlon=0.0&*rightlon=0.25&*toplat=-89.75&" } }) {
        const std::string url
            = GFSParser::requestURL(kRun, kRun + Seconds(48 * 3600), Place { "", c.latitude, c.longitude }, "h");
        EXPECT_NE(url.find("f048&"), std::string::npos);
        // Each fragment between the stars appears in order.
        std::size_t from = 0;
        std::string_view rest = c.expected;
        while (!rest.empty()) {
            const auto star = rest.find('*');
            const std::string piece(rest.substr(0, star));
            from = url.find(piece, from);
            ASSERT_NE(from, std::string::npos) << piece << " in " << url;
            rest = star == std::string_view::npos ? "" : rest.substr(star + 1);
        }
    }
}

TEST(GFSParser, DecodesTheNearestPointOfEveryProduct)
{
    const ForecastPoint point = decode(subset("berlin"));
    EXPECT_EQ(point.time, kValid);
    EXPECT_NEAR(point.temperature, 288.14990234 - 273.15, 1e-6);
    EXPECT_NEAR(*point.dewPointC, 278.14990234 - 273.15, 1e-6);
    EXPECT_NEAR(*point.humidity, 0.64, 1e-9);
    EXPECT_NEAR(*point.windKph, 18.0, 1e-9);
    EXPECT_NEAR(*point.windDirection, 216.8699, 1e-4);
    EXPECT_NEAR(*point.pressureHpa, 1013.25, 1e-9);
    EXPECT_NEAR(*point.cloudPercent, 75, 1e-9);
    EXPECT_EQ(point.condition, "Unknown");
    EXPECT_FALSE(point.rainChance || point.rainMm || point.apparentTemperature || point.gustKph || point.clearSkyUV);

    // The first grid point has no wind at all: a speed of zero and no direction.
    const ForecastPoint calm = decode(subset("berlin"), Place { "", 52.75, 13.25 });
    EXPECT_EQ(calm.windKph, 0.0);
    EXPECT_FALSE(calm.windDirection);
    EXPECT_NEAR(calm.temperature, 280 - 273.15, 1e-9);

    // Halfway between two columns the first one wins.
    EXPECT_NEAR(decode(subset("berlin"), Place { "", 52.52, 13.375 }).temperature, 282 - 273.15, 1e-9);
    // Columns at 359.75 and 360.0 serve a place at -0.1 through the 360-degree rule.
    EXPECT_NEAR(decode(subset("meridian"), Place { "", 51.52, -0.1 }).temperature, 283 - 273.15, 1e-9);
    // Zero bits per value: every point is the reference value.
    EXPECT_NEAR(decode(subset("constant")).temperature, 290.5 - 273.15, 1e-9);
}

TEST(GFSParser, WindNeedsBothComponents)
{
    auto parts = messages(subset("berlin"));
    ASSERT_EQ(parts.size(), 8U);
    std::string withoutV;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 4)
            withoutV += parts[i];
    }
    const ForecastPoint point = decode(withoutV);
    EXPECT_FALSE(point.windKph);
    EXPECT_FALSE(point.windDirection);
    EXPECT_TRUE(point.pressureHpa);
}

TEST(GFSParser, TemperatureBoundsDecideThePoint)
{
    // The constant subset carries its one value in the reference value of section 5.
    const auto withTemperature = [](float kelvin) {
        std::string body = subset("constant");
        putBigEndian(body, sectionOffset(body, 5) + 11, 4, std::bit_cast<std::uint32_t>(kelvin));
        return body;
    };
    EXPECT_NEAR(decode(withTemperature(273.15F)).temperature, 0, 1e-4);
    expectSentence([&] { decode(withTemperature(169.9F)); }, invalidSentence("GFS 2m temperature missing"));
    expectSentence([&] { decode(withTemperature(std::numeric_limits<float>::quiet_NaN())); },
        invalidSentence("GFS nonfinite value"));
    // A subset with only the accumulation (template 8) has no temperature.
    expectSentence([&] { decode(messages(subset("berlin")).back()); }, invalidSentence("GFS 2m temperature missing"));
}

TEST(GFSParser, RefusesWhatTheFilterDoesNotDeliver)
{
    const std::string body = subset("berlin");
    const std::string first = messages(body).front();
    const std::size_t grid = sectionOffset(body, 3);
    const std::size_t product = sectionOffset(body, 4);
    const std::size_t packing = sectionOffset(body, 5);
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        const char* detail;
    };
    const std::vector<Case> cases {
        { "19 bytes", [](std::string& b) { b.resize(19); }, "GFS subset size" },
        { "over a megabyte", [](std::string& b) { b.resize(1'000'001, '\0'); }, "GFS subset size" },
        { "stray bytes after the last message", [](std::string& b) { b += "0123456789"; }, "GFS GRIB header" },
        { "edition 1", [](std::string& b) { b[7] = 1; }, "GFS GRIB header" },
        { "discipline 10", [](std::string& b) { b[6] = 10; }, "GFS GRIB header" },
        { "length 19", [](std::string& b) { putBigEndian(b, 8, 8, 19); }, "GFS GRIB length" },
        { "length beyond the body", [&](std::string& b) { putBigEndian(b, 8, 8, b.size() + 1); }, "GFS GRIB length" },
        { "no terminator", [&](std::string& b) { b[first.size() - 1] = '6'; }, "GFS GRIB terminator" },
        { "section of length 4", [](std::string& b) { putBigEndian(b, 16, 4, 4); }, "GFS section length" },
        { "section overrunning the end", [&](std::string& b) { putBigEndian(b, 16, 4, first.size()); },
            "GFS section length" },
        { "repeated section number", [&](std::string& b) { b[packing + 4] = 4; }, "GFS section length" },
        { "centre 98", [](std::string& b) { b[16 + 6] = 98; }, "GFS unsupported grid, run or packing" },
        { "other run hour", [](std::string& b) { b[16 + 16] = 12; }, "GFS unsupported grid, run or packing" },
        { "month 13", [](std::string& b) { b[16 + 14] = 13; }, "GFS unsupported grid, run or packing" },
        { "grid template 1", [&](std::string& b) { b[grid + 13] = 1; }, "GFS unsupported grid, run or packing" },
        { "complex packing", [&](std::string& b) { b[packing + 10] = 3; }, "GFS unsupported grid, run or packing" },
        { "bit map present", [&](std::string& b) { b[sectionOffset(b, 6) + 5] = 0; },
            "GFS unsupported grid, run or packing" },
        { "17 columns", [&](std::string& b) { putBigEndian(b, grid + 30, 4, 17); }, "GFS grid dimensions/scanning" },
        { "point count", [&](std::string& b) { putBigEndian(b, grid + 6, 4, 5); }, "GFS grid dimensions/scanning" },
        { "scanning bit 0x20", [&](std::string& b) { b[grid + 71] = 0x20; }, "GFS grid dimensions/scanning" },
        { "0.3 degree steps", [&](std::string& b) { putBigEndian(b, grid + 63, 4, 300'000); }, "GFS grid spacing" },
        { "zero step", [&](std::string& b) { putBigEndian(b, grid + 67, 4, 0); }, "GFS grid spacing" },
        { "subset a degree away", [&](std::string& b) { putBigEndian(b, grid + 50, 4, 14'250'000); },
            "GFS subset is not at requested place" },
        { "33 bits", [&](std::string& b) { b[packing + 19] = 33; }, "GFS packed values" },
        { "decimal scale 101", [&](std::string& b) { putBigEndian(b, packing + 17, 2, 101); }, "GFS packed values" },
        { "too few packed bytes", [&](std::string& b) { b[packing + 19] = 32; }, "GFS packed values" },
        { "hour 4", [&](std::string& b) { putBigEndian(b, product + 18, 4, 4); }, "GFS valid time" },
        { "minutes", [&](std::string& b) { b[product + 17] = 0; }, "GFS valid time" },
        { "second surface", [&](std::string& b) { b[product + 28] = 1; }, "GFS valid time" },
    };
    for (const auto& c : cases) {
        std::string changed = body;
        c.change(changed);
        SCOPED_TRACE(c.name);
        expectSentence([&] { decode(changed); }, invalidSentence(c.detail));
    }
    expectSentence([&] { decode(subset("template1")); }, invalidSentence("GFS unsupported product"));
    // A real NOAA message in complex packing (its reference time set to the run) is refused, not
    // misread as simple packing.
    std::string complex = testData("gfs/gdas_complex_packing.grib2");
    putBigEndian(complex, 16 + 12, 2, 2024);
    for (const auto& [offset, value] :
        std::vector<std::pair<std::size_t, int>> { { 14, 5 }, { 15, 1 }, { 16, 6 }, { 17, 0 }, { 18, 0 } })
        complex[16 + offset] = static_cast<char>(value);
    expectSentence([&] { decode(complex); }, invalidSentence("GFS unsupported grid, run or packing"));
    expectSentence(
        [&] { GFSParser::decode(body, kRun, kValid + Seconds(3600), kBerlin); }, invalidSentence("GFS valid time"));
}

TEST(GFSParser, LargestSubsetDecodes)
{
    // 16 x 16 from 54.25 N 11.5 E; the place sits on row 7, column 7 (k = 119).
    const ForecastPoint point = decode(subset("grid16"), Place { "", 52.5, 13.25 });
    EXPECT_NEAR(point.temperature, 270 + 0.1 * 119 - 273.15, 0.01);
    EXPECT_NEAR(*point.pressureHpa, (100'000 + 5 * 119) / 100.0, 0.01);
}
