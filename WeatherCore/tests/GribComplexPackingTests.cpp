#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GribBits.h"
#include "WeatherCore/GribComplexPacking.h"
#include "WeatherCore/tests/GribFixtures.h"

using namespace tallyvane;
using namespace GribFixtures;

TEST(GribBits, BitCursorReadsMostSignificantFirstAndStopsAtTheEnd)
{
    const std::string bytes = "\xA5\x0F\xF0\x81\x7E";
    struct Read {
        std::uint64_t from;
        unsigned width;
        std::uint32_t expected;
    };
    for (const auto& r : std::vector<Read> { { 0, 1, 1 }, { 1, 3, 0b010 }, { 4, 8, 0x50 }, { 7, 32, 0x87F840BF },
             { 8, 32, 0x0FF0817E }, { 39, 1, 0 }, { 40, 0, 0 } }) {
        SCOPED_TRACE(testing::Message() << r.from << "+" << r.width);
        EXPECT_EQ(GribBits::BitCursor(bytes, r.from).read(r.width), r.expected);
    }
    GribBits::BitCursor cursor(bytes, 0);
    EXPECT_EQ(cursor.read(12), 0xA50U);
    EXPECT_EQ(cursor.read(12), 0xFF0U); // the next read goes on where the last one ended
    for (const auto& [from, width] :
        std::vector<std::pair<std::uint64_t, unsigned>> { { 9, 32 }, { 40, 1 }, { 0, 33 }, { ~std::uint64_t(0), 1 } }) {
        SCOPED_TRACE(testing::Message() << from << "+" << width);
        EXPECT_THROW(GribBits::BitCursor(bytes, from).read(width), MeterError);
    }
    // A field wider than all the data: no wrap-around in the bounds check.
    EXPECT_THROW(GribBits::BitCursor(std::string_view(bytes).substr(0, 1), 0).read(16), MeterError);
}

namespace {

// Point k of a field of `points` values in the message: the decoder's integer scaled by the
// message's reference value R, binary scale E and decimal scale D.
double valueAt(const std::string& message, std::uint64_t points, std::uint64_t k)
{
    const std::size_t packingAt = sectionOffset(message, 5);
    const std::size_t dataAt = sectionOffset(message, 7);
    const std::string_view packing = std::string_view(message).substr(packingAt, bigEndian(message, packingAt, 4));
    const std::string_view data = std::string_view(message).substr(dataAt, bigEndian(message, dataAt, 4));
    const auto reference = std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(message, packingAt + 11, 4)));
    const auto signed16 = [&](std::size_t offset) {
        const auto raw = static_cast<std::int64_t>(bigEndian(message, packingAt + offset, 2));
        return raw & 0x8000 ? -(raw & 0x7FFF) : raw;
    };
    const double binaryScale = std::pow(2.0, static_cast<double>(signed16(15)));
    const double decimalScale = std::pow(10.0, static_cast<double>(-signed16(17)));
    const auto x = GribComplexPacking::integerAt(packing, data, points, k);
    return (static_cast<double>(x) * binaryScale + reference) * decimalScale;
}

} // namespace

// A whole field as NOAA packs it (1,038,240 points in 28,840 groups, second-order differencing,
// one octet per extra descriptor), far beyond what the GFS decoder accepts, read at points spread
// over it and compared with what ecCodes decodes there.
TEST(GribComplexPacking, UnpacksAWholeNoaaField)
{
    constexpr std::uint64_t kPoints = 1440 * 721;
    const std::string message = testData("gfs/gdas_vrate_global.grib2");
    ASSERT_EQ(bigEndian(message, sectionOffset(message, 5) + 9, 2), 3U);

    std::istringstream expected(testData("gfs/gdas_vrate_global.values.txt"));
    std::uint64_t k = 0;
    double value = 0;
    int compared = 0;
    while (expected >> k >> value) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(valueAt(message, kPoints, k), value, 1e-6);
        ++compared;
    }
    EXPECT_EQ(compared, 12);

    // The same tables read as a field of one point more, or one less, do not add up.
    const std::size_t packingAt = sectionOffset(message, 5);
    const std::size_t dataAt = sectionOffset(message, 7);
    const std::string_view packing = std::string_view(message).substr(packingAt, bigEndian(message, packingAt, 4));
    const std::string_view data = std::string_view(message).substr(dataAt, bigEndian(message, dataAt, 4));
    EXPECT_THROW(GribComplexPacking::integerAt(packing, data, kPoints + 1, 0), MeterError);
    EXPECT_THROW(GribComplexPacking::integerAt(packing, data, kPoints - 1, 0), MeterError);
}

// Every field of the Berlin subsets at every point against ecCodes. Group references of 0 bits
// do not make a field constant: the precipitation field 0 1 2 3 in second order has only the first
// values and the differencing to carry it (in either order), and a field packed as one group (as wgrib2 packs a small
// one) always has its single reference at the overall minimum.
TEST(GribComplexPacking, ZeroBitGroupReferencesStillUnpack)
{
    // How many of the eight fields have 0-bit references: the precipitation field, or all of them.
    const std::vector<std::pair<std::string, std::size_t>> subsets { { "berlin_complex2", 1 }, { "berlin_complex1", 1 },
        { "berlin_onegroup2", 8 } };
    for (const auto& [name, zeroBitReferences] : subsets) {
        const EcCodesValues expected = ecCodesValues(name + "_2024050106_f003.values.txt");
        const std::vector<std::string> fields = messages(subset(name));
        ASSERT_EQ(fields.size(), 8U);
        std::size_t zeroBitFields = 0;
        for (const std::string& message : fields) {
            const std::size_t product = sectionOffset(message, 4);
            const int category = static_cast<unsigned char>(message[product + 9]);
            const int number = static_cast<unsigned char>(message[product + 10]);
            const auto& points = expected.at({ category, number });
            ASSERT_EQ(points.size(), 4U);
            zeroBitFields += message[sectionOffset(message, 5) + 19] == 0;
            for (std::uint64_t k = 0; k < points.size(); ++k) {
                SCOPED_TRACE(testing::Message() << name << " field " << category << "/" << number << " point " << k);
                EXPECT_NEAR(valueAt(message, points.size(), k), points[k].value, 1e-4);
            }
        }
        EXPECT_EQ(zeroBitFields, zeroBitReferences) << name;
    }
}
