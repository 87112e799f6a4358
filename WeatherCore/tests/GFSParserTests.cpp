#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/GribFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using namespace GribFixtures;

// The values expected here are those ecCodes prints into the .values.txt files beside the subsets.
namespace {

const Date kGFSRun = utc(2024, 5, 1, 6);
const Date kValid = utc(2024, 5, 1, 9);
const Place kBerlin { "Berlin", 52.52, 13.40 };

ForecastPoint decode(const std::string& body, const Place& place = kBerlin)
{
    return GFSParser::decode(body, kGFSRun, kValid, place);
}

} // namespace

TEST(GFSParser, RequestURLNamesRunHourAndBox)
{
    EXPECT_EQ(GFSParser::requestURL(kGFSRun, kValid, kBerlin, "nomads.ncep.noaa.gov"),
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
            = GFSParser::requestURL(kGFSRun, kGFSRun + Seconds(48 * 3600), Place { "", c.latitude, c.longitude }, "h");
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
    // The same fields in simple packing and in complex packing with second- (as GFS writes) and
    // first-order spatial differencing, and in second order with each field one group, whose
    // references take 0 bits (as wgrib2 packs a small field).
    for (const char* name : { "berlin", "berlin_complex2", "berlin_complex1", "berlin_onegroup2" }) {
        SCOPED_TRACE(name);
        const ForecastPoint point = decode(subset(name));
        EXPECT_EQ(point.time, kValid);
        EXPECT_NEAR(point.temperature, 288.14990234 - 273.15, 1e-6);
        EXPECT_NEAR(*point.dewPointC, 278.14990234 - 273.15, 1e-6);
        EXPECT_NEAR(*point.humidity, 0.64, 1e-9);
        EXPECT_NEAR(*point.windKph, 18.0, 1e-9);
        EXPECT_NEAR(*point.windDirection, 216.8699, 1e-4);
        EXPECT_NEAR(*point.pressureHpa, 1013.25, 1e-9);
        EXPECT_NEAR(*point.cloudPercent, 75, 1e-9);
        EXPECT_EQ(point.condition, "Unknown");
        EXPECT_FALSE(
            point.rainChance || point.rainMm || point.apparentTemperature || point.gustKph || point.clearSkyUV);

        // The first grid point has no wind at all: a speed of zero and no direction.
        const ForecastPoint calm = decode(subset(name), Place { "", 52.75, 13.25 });
        EXPECT_EQ(calm.windKph, 0.0);
        EXPECT_FALSE(calm.windDirection);
        EXPECT_NEAR(calm.temperature, 280 - 273.15, 1e-9);

        // Halfway between two columns the first one wins.
        EXPECT_NEAR(decode(subset(name), Place { "", 52.52, 13.375 }).temperature, 282 - 273.15, 1e-9);
    }
    // Columns at 359.75 and 360.0 serve a place at -0.1 through the 360-degree rule.
    EXPECT_NEAR(decode(subset("meridian"), Place { "", 51.52, -0.1 }).temperature, 283 - 273.15, 1e-9);
    // Zero bits per value: every point is the reference value.
    EXPECT_NEAR(decode(subset("constant")).temperature, 290.5 - 273.15, 1e-9);
    EXPECT_NEAR(decode(subset("constant_complex2")).temperature, 290.5 - 273.15, 1e-9);
}

namespace {

// Grid points of a subset, each decoded as the nearest point of a place on it, against what
// ecCodes decodes from the same bytes (printed to ten significant digits).
void expectEcCodesValues(const std::string& name, Date run, Date validTime)
{
    const EcCodesValues expected = ecCodesValues(name + ".values.txt");
    const auto& temperatures = expected.at({ 0, 0 });
    ASSERT_EQ(temperatures.size(), 256U);
    const auto product = [&](int category, int number, std::size_t k) -> std::optional<double> {
        const auto found = expected.find({ category, number });
        return found == expected.end() ? std::nullopt : std::optional(found->second[k].value);
    };
    // Every third point, the last one among them (255): each decode unpacks the field up to its point.
    for (std::size_t k = 0; k < temperatures.size(); k += 3) {
        const EcCodesPoint& at = temperatures[k];
        SCOPED_TRACE(testing::Message() << name << " point " << k);
        const ForecastPoint point = GFSParser::decode(
            testData("gfs/" + name + ".grib2"), run, validTime, Place { "", at.latitude, at.longitude });
        EXPECT_NEAR(point.temperature, at.value - 273.15, 1e-6);
        // An absent field reads as NaN here, which no expectation accepts.
        const auto expectNear = [](std::optional<double> actual, double wanted, double tolerance) {
            EXPECT_NEAR(actual.value_or(std::nan("")), wanted, tolerance);
        };
        if (const auto dewPoint = product(0, 6, k)) {
            expectNear(point.dewPointC, *dewPoint - 273.15, 1e-6);
        }
        if (const auto pressure = product(3, 1, k)) {
            expectNear(point.pressureHpa, *pressure / 100, 1e-6);
        }
        if (const auto humidity = product(1, 1, k); humidity && *humidity >= 0 && *humidity <= 100) {
            expectNear(point.humidity, *humidity / 100, 1e-9);
        }
        if (const auto cloud = product(6, 1, k); cloud && *cloud >= 0 && *cloud <= 100) {
            expectNear(point.cloudPercent, *cloud, 1e-7);
        }
        if (const auto u = product(2, 2, k), v = product(2, 3, k); u && v) {
            expectNear(point.windKph, std::hypot(*u, *v) * 3.6, 1e-6);
        }
    }
}

} // namespace

TEST(GFSParser, ComplexPackingDecodesAsEcCodesDoes)
{
    // Seven products of 16 x 16 points whose values vary from point to point (groups of every width).
    expectEcCodesValues("varied16_complex2_2024050106_f003", kGFSRun, kValid);
    expectEcCodesValues("varied16_complex1_2024050106_f003", kGFSRun, kValid);
    // NOAA's own 2 m temperature around Berlin, packed with NOAA's reference value and scale factors.
    const Date noaaRun = utc(2025, 12, 1, 0);
    expectEcCodesValues("noaa_tmp2m_2025120100_f000", noaaRun, noaaRun);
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
    // The temperature of the varied 16 x 16 subset in complex packing: 6 bytes of first values and
    // minimum, then 52 group references of 14 bits (91 bytes), widths of 4 bits (26 bytes), scaled
    // lengths of 2 bits (13 bytes) and 457 bytes of packed values.
    const std::string complex = messages(subset("varied16_complex2")).front();
    const std::size_t template53 = sectionOffset(complex, 5);
    const auto packedBytes = [&](std::size_t kept) {
        return [&, kept](std::string& b) {
            const std::size_t data = sectionOffset(b, 7);
            b = b.substr(0, data + 5 + kept) + "7777";
            putBigEndian(b, data, 4, 5 + kept);
            putBigEndian(b, 8, 8, b.size());
        };
    };
    const auto set = [&](std::size_t offset, std::size_t count, std::uint64_t value) {
        return [=](std::string& b) { putBigEndian(b, template53 + offset, count, value); };
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        const char* detail;
        const std::string* from = nullptr; // the simple-packed Berlin subset unless given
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
        { "complex packing in 21 bytes", [&](std::string& b) { b[packing + 10] = 3; },
            "GFS unsupported grid, run or packing" },
        { "simple packing in 49 bytes", set(9, 2, 0), "GFS unsupported grid, run or packing", &complex },
        { "complex packing without differencing", set(9, 2, 2), "GFS unsupported grid, run or packing", &complex },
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
        { "complex: 33 bits per group reference", set(19, 1, 33), "GFS packed values", &complex },
        { "complex: original values of type 2", set(20, 1, 2), "GFS packed values", &complex },
        { "complex: row-by-row splitting", set(21, 1, 0), "GFS packed values", &complex },
        { "complex: missing-value management 1", set(22, 1, 1), "GFS packed values", &complex },
        { "complex: 0 groups", set(31, 4, 0), "GFS packed values", &complex },
        { "complex: more groups than points", set(31, 4, 257), "GFS packed values", &complex },
        { "complex: group widths over 32 bits", set(35, 1, 33), "GFS packed values", &complex },
        { "complex: 33 bits for the widths", set(36, 1, 33), "GFS packed values", &complex },
        { "complex: lengths adding up to 255", set(42, 4, 0), "GFS packed values", &complex },
        { "complex: lengths adding up to 257", set(42, 4, 2), "GFS packed values", &complex },
        { "complex: lengths beyond every count", set(37, 4, 0xFFFF'FFFF), "GFS packed values", &complex },
        { "complex: 33 bits for the lengths", set(46, 1, 33), "GFS packed values", &complex },
        { "complex: differencing order 0", set(47, 1, 0), "GFS packed values", &complex },
        { "complex: differencing order 3", set(47, 1, 3), "GFS packed values", &complex },
        { "complex: extra descriptors of 0 octets", set(48, 1, 0), "GFS packed values", &complex },
        { "complex: extra descriptors of 5 octets", set(48, 1, 5), "GFS packed values", &complex },
        { "complex: no data at all", packedBytes(0), "GFS packed values", &complex },
        { "complex: cut in the group references", packedBytes(50), "GFS packed values", &complex },
        { "complex: cut in the group lengths", packedBytes(130), "GFS packed values", &complex },
        { "complex: one byte of packed values short", packedBytes(592), "GFS packed values", &complex },
        { "hour 4", [&](std::string& b) { putBigEndian(b, product + 18, 4, 4); }, "GFS valid time" },
        { "minutes", [&](std::string& b) { b[product + 17] = 0; }, "GFS valid time" },
        { "second surface", [&](std::string& b) { b[product + 28] = 1; }, "GFS valid time" },
    };
    for (const auto& c : cases) {
        std::string changed = c.from ? *c.from : body;
        c.change(changed);
        SCOPED_TRACE(c.name);
        expectSentence([&] { decode(changed); }, invalidSentence(c.detail));
    }
    expectSentence([&] { decode(subset("template1")); }, invalidSentence("GFS unsupported product"));
    // A real NOAA message (its reference time set to the run) is read as far as its packing, which is
    // complex packing the decoder knows, and refused on its grid: the whole globe, 1440 x 721 points.
    std::string global = testData("gfs/gdas_complex_packing.grib2");
    putBigEndian(global, 16 + 12, 2, 2024);
    for (const auto& [offset, value] :
        std::vector<std::pair<std::size_t, int>> { { 14, 5 }, { 15, 1 }, { 16, 6 }, { 17, 0 }, { 18, 0 } })
        global[16 + offset] = static_cast<char>(value);
    expectSentence([&] { decode(global); }, invalidSentence("GFS grid dimensions/scanning"));
    expectSentence(
        [&] { GFSParser::decode(body, kGFSRun, kValid + Seconds(3600), kBerlin); }, invalidSentence("GFS valid time"));
}

TEST(GFSParser, LargestSubsetDecodes)
{
    // 16 x 16 from 54.25 N 11.5 E; the place sits on row 7, column 7 (k = 119).
    const ForecastPoint point = decode(subset("grid16"), Place { "", 52.5, 13.25 });
    EXPECT_NEAR(point.temperature, 270 + 0.1 * 119 - 273.15, 0.01);
    EXPECT_NEAR(*point.pressureHpa, (100'000 + 5 * 119) / 100.0, 0.01);
}
