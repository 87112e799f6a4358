/*
 * Reads one forecast point out of a body of concatenated GRIB2 messages. Each message is split
 * into its sections, checked against the narrow set of forms supported here, and decoded at the
 * single grid point nearest to the place. The resulting values are gathered in a map under a key
 * made of parameter and level, from which the point is assembled at the end. Section offsets count
 * from zero at the section's own first byte. The checks come before the reads that depend on them,
 * so their order matters.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>

#include <date/date.h>

#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/GribBits.h"
#include "WeatherCore/GribComplexPacking.h"

namespace tallyvane::GFSParser {

namespace {
using GribBits::byteAt;
using GribBits::signedAt;
using GribBits::unsignedAt;

// The 16 bytes before the first section plus the 4 of the closing "7777". walkSections relies on
// this minimum when it subtracts 4 from the size.
constexpr std::size_t kMinMessageBytes = 20;
constexpr std::uint64_t kSimplePacking = 0;
constexpr std::uint64_t kComplexPacking = 3; // complex packing with spatial differencing
constexpr std::size_t kSimplePackingBytes = 21;
constexpr std::uint64_t kMaxGridSide = 16;
constexpr double kMaxSpacingDegrees = 0.25;
// Just over half of the largest spacing: in a 0.25 degree grid a place midway between two lines is
// 0.125 from both and still passes.
constexpr double kMaxPointDistanceDegrees = 0.126;

[[noreturn]] void fail(const char* detail)
{
    throw MeterError::invalid(detail);
}

// The sections of one message by number; number 0 (the indicator) is never stored.
struct Sections {
    // A section number is one byte, so 256 slots cover all possible numbers. The views point into
    // the caller's body and hold only as long as it does.
    std::array<std::optional<std::string_view>, 256> byNumber {};
    bool empty = true;

    // Present and of a length the checks below can index.
    bool has(std::size_t number, std::size_t minimum) const
    {
        return byNumber[number] && byNumber[number]->size() >= minimum;
    }
    // Needs a section that is present; isSupported settles this with has() before the others
    // index.
    std::string_view operator[](std::size_t number) const { return *byNumber[number]; }
};

Sections walkSections(std::string_view message)
{
    Sections sections;
    const std::size_t end = message.size() - 4;
    std::size_t p = 16;
    while (p < end) {
        // A section starts with four bytes of length and one of number, so fewer than five
        // remaining bytes cannot be read as a header.
        if (end - p < 5)
            fail("GFS section header");
        const std::uint64_t length = unsignedAt(message, p, 4);
        const std::uint8_t number = byteAt(message, p + 4);
        // The length includes the five header bytes and may not reach into the terminator. A
        // repeated section number is refused as well, so a message that carries several fields by
        // repeating sections does not pass.
        if (length < 5 || length > end - p || sections.byNumber[number])
            fail("GFS section length");
        sections.byNumber[number] = message.substr(p, length);
        sections.empty = false;
        p += length;
    }
    return sections;
}

std::optional<Date> referenceTime(std::string_view identification)
{
    using namespace date;
    const auto year = static_cast<int>(unsignedAt(identification, 12, 2));
    const unsigned month = byteAt(identification, 14);
    const unsigned day = byteAt(identification, 15);
    const unsigned hour = byteAt(identification, 16);
    const unsigned minute = byteAt(identification, 17);
    const unsigned second = byteAt(identification, 18);
    if (year < 1 || year > 9999)
        return std::nullopt;
    const year_month_day ymd { date::year(year), date::month(month), date::day(day) };
    // Catches dates such as 30 February, and also a leap second of 60. No value never equals the
    // run, so isSupported then turns the message down.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const auto seconds = sys_days(ymd).time_since_epoch() + std::chrono::hours(hour) + std::chrono::minutes(minute)
        + std::chrono::seconds(second);
    return Date(std::chrono::duration_cast<Seconds>(seconds));
}

// Simple packing in its 21 bytes, or complex packing with spatial differencing in its 49.
bool isSupportedPacking(std::string_view packing)
{
    const std::uint64_t packingTemplate = unsignedAt(packing, 9, 2);
    return (packingTemplate == kSimplePacking && packing.size() == kSimplePackingBytes)
        || (packingTemplate == kComplexPacking && packing.size() == GribComplexPacking::kSectionBytes);
}

bool isSupported(const Sections& s, Date run)
{
    // All sizes are checked here first, because the reads below and in decodeMessage use fixed
    // offsets.
    if (s.empty || !s.has(1, 21) || !s.has(3, 72) || s[3].size() != 72 || !s.has(4, 34)
        || !s.has(5, kSimplePackingBytes) || !s.has(6, 6) || s[6].size() != 6 || !s.has(7, 5))
        return false;
    // The four bytes at 38 of the grid section are its basic angle; only with zero there are the
    // angles millionths of a degree, as decodeMessage assumes when it divides by 1e6. The 255 in
    // section 6 says that there is no bit map, so each grid point has a packed value.
    return unsignedAt(s[1], 5, 2) == 7 && referenceTime(s[1]) == run && unsignedAt(s[3], 12, 2) == 0
        && unsignedAt(s[3], 38, 4) == 0 && isSupportedPacking(s[5]) && byteAt(s[6], 5) == 255;
}

double longitudeDistance(double a, double b)
{
    // Lets a grid counted from 0 to 360 match a place counted from -180 to 180: 285.75 and -74.25
    // differ by 360, which becomes 0.
    const double d = std::abs(a - b);
    return std::min(d, std::abs(d - 360));
}

// Index and distance of the grid line nearest to `target`; the lower index wins a tie.
template <class Distance>
std::pair<std::uint64_t, double> nearest(double first, double step, std::uint64_t count, const Distance& distance)
{
    std::pair<std::uint64_t, double> best { 0, distance(first) };
    for (std::uint64_t i = 1; i < count; ++i) {
        const double d = distance(first + step * static_cast<double>(i));
        if (d < best.second)
            best = { i, d };
    }
    return best;
}

// The integer X of point k. Simple packing stores it directly: `bits` bits from bit k × bits of the
// data, of which only this one is read. Complex packing chains each value to the ones before it,
// so the field is unpacked up to k (at most 256 points here).
std::int64_t packedInteger(const Sections& s, std::uint64_t points, std::uint64_t k)
{
    const std::string_view packing = s[5];
    const unsigned bits = byteAt(packing, 19);
    if (unsignedAt(packing, 9, 2) == kComplexPacking)
        return GribComplexPacking::integerAt(packing, s[7], points, k);
    // Bits are rounded up to whole bytes, and 5 is the section header. With 9 points of 12 bits,
    // 108 bits need 14 bytes, so the section must have at least 19.
    if (s[7].size() < 5 + (points * bits + 7) / 8)
        fail("GFS packed values");
    return GribBits::BitCursor(s[7].substr(5), k * bits).read(bits);
}

// Decodes the value at the place of one message; none for a message passed over (template 8).
std::optional<std::pair<std::string, double>> decodeMessage(
    const Sections& s, Date run, Date validTime, const Place& place)
{
    // Comes first, also for messages that are passed over later: a template 8 message in an
    // unsupported form still ends the decoding.
    if (!isSupported(s, run))
        fail("GFS unsupported grid, run or packing");
    const std::string_view grid = s[3];
    const std::uint64_t ni = unsignedAt(grid, 30, 4);
    const std::uint64_t nj = unsignedAt(grid, 34, 4);
    const std::uint8_t scanning = byteAt(grid, 71);
    // The side limit keeps ni × nj at 256 or less, and both point counts in the message must agree
    // with it. Scanning flags other than the two directions are refused, since the index j × ni +
    // i holds only for plain rows that all run the same way.
    if (ni == 0 || nj == 0 || ni > kMaxGridSide || nj > kMaxGridSide || unsignedAt(grid, 6, 4) != ni * nj
        || unsignedAt(s[5], 5, 4) != ni * nj || (scanning & ~0xC0U) != 0)
        fail("GFS grid dimensions/scanning");
    const double di = static_cast<double>(unsignedAt(grid, 63, 4)) / 1e6;
    const double dj = static_cast<double>(unsignedAt(grid, 67, 4)) / 1e6;
    if (!(di > 0 && di <= kMaxSpacingDegrees && dj > 0 && dj <= kMaxSpacingDegrees))
        fail("GFS grid spacing");

    const double lon0 = static_cast<double>(signedAt(grid, 50, 4)) / 1e6;
    const double lat0 = static_cast<double>(signedAt(grid, 46, 4)) / 1e6;
    // Flag 0x80 means that columns run westward. Rows run southward unless 0x40 is set, so
    // latitude normally falls as j grows.
    const double sx = scanning & 0x80 ? -1 : 1;
    const double sy = scanning & 0x40 ? 1 : -1;
    const auto [i, dx] = nearest(lon0, sx * di, ni, [&](double x) { return longitudeDistance(x, place.longitude); });
    const auto [j, dy] = nearest(lat0, sy * dj, nj, [&](double y) { return std::abs(y - place.latitude); });
    if (!(dy <= kMaxPointDistanceDegrees && dx <= kMaxPointDistanceDegrees))
        fail("GFS subset is not at requested place");

    const std::string_view packing = s[5];
    const unsigned bits = byteAt(packing, 19);
    const std::int64_t binaryScale = signedAt(packing, 15, 2);
    const std::int64_t decimalScale = signedAt(packing, 17, 2);
    // Bounds the width and both exponents before packedInteger and the powers below use them.
    if (bits > 32 || std::abs(binaryScale) > 100 || std::abs(decimalScale) > 100)
        fail("GFS packed values");
    const std::int64_t x = packedInteger(s, ni * nj, j * ni + i);
    // The reference value is stored as the four bytes of an IEEE float, so its bits are
    // reinterpreted, not converted.
    const float reference = std::bit_cast<float>(static_cast<std::uint32_t>(unsignedAt(packing, 11, 4)));
    // Example: x = 300, binary scale -2, reference 2700 and decimal scale 1 give (300 × 0.25 +
    // 2700) × 0.1 = 277.5.
    const double value = (static_cast<double>(x) * std::pow(2.0, static_cast<double>(binaryScale)) + reference)
        * std::pow(10.0, static_cast<double>(-decimalScale));
    if (!std::isfinite(value))
        fail("GFS nonfinite value");

    const std::string_view product = s[4];
    const std::uint64_t productTemplate = unsignedAt(product, 7, 2);
    if (productTemplate == 8)
        return std::nullopt; // an average or accumulation over a time range
    if (productTemplate != 0)
        fail("GFS unsupported product");
    const std::uint64_t forecastHours = unsignedAt(product, 18, 4);
    // Unit 1 is the hour: a run at 06:00 with 9 forecast hours must be valid at 15:00. The 255
    // means that there is no second surface, so the value belongs to one level and not to a layer.
    if (byteAt(product, 17) != 1 || run + Seconds(static_cast<double>(forecastHours) * 3600) != validTime
        || byteAt(product, 28) != 255)
        fail("GFS valid time");
    // The level is a scaled integer: 20 with a scale factor of 1 is 2 m.
    const double level = static_cast<double>(unsignedAt(product, 24, 4))
        * std::pow(10.0, static_cast<double>(-signedAt(product, 23, 1)));
    // The key is category, number, surface type and level, and must be spelt exactly as point()
    // looks it up, for instance "0:0:103:2.0" for the 2 m temperature. The discipline is left out
    // because decode() accepts only 0.
    return std::pair { std::to_string(byteAt(product, 9)) + ":" + std::to_string(byteAt(product, 10)) + ":"
            + std::to_string(byteAt(product, 22)) + ":" + Text::shortestDecimal(level),
        value };
}

// A missing value and one outside the inclusive limits look the same to the caller.
std::optional<double> within(const std::map<std::string, double>& values, const char* key, double low, double high)
{
    const auto found = values.find(key);
    if (found == values.end() || !(found->second >= low && found->second <= high))
        return std::nullopt;
    return found->second;
}

ForecastPoint point(const std::map<std::string, double>& values, Date validTime)
{
    constexpr double kKelvin = 273.15;
    // Temperature is the one field the point cannot do without; an implausible one fails like a
    // missing one. The other fields are simply left unset.
    const auto temperature = within(values, "0:0:103:2.0", 170, 340);
    if (!temperature)
        fail("GFS 2m temperature missing");
    ForecastPoint result;
    result.time = validTime;
    result.temperature = *temperature - kKelvin;
    const auto u = within(values, "2:2:103:10.0", -150, 150);
    const auto v = within(values, "2:3:103:10.0", -150, 150);
    // Speed and direction need both components; one alone yields neither.
    if (u && v) {
        const double speed = std::hypot(*u, *v);
        result.windKph = speed * 3.6;
        if (speed > 0.01) {
            // The direction is where the wind comes from, hence the minus signs. With u = 5 and v
            // = 0 the air moves east, atan2 gives -90 and the result is 270, west. At 0.01 m/s or
            // less the direction stays unset.
            const double direction = std::atan2(-*u, -*v) * 180 / std::numbers::pi;
            result.windDirection = direction < 0 ? direction + 360 : direction;
        }
    }
    // Humidity becomes a fraction, 55 to 0.55, whereas cloud cover below stays in percent.
    if (const auto humidity = within(values, "1:1:103:2.0", 0, 100))
        result.humidity = *humidity / 100;
    if (const auto pressure = within(values, "3:1:101:0.0", 80'000, 110'000))
        result.pressureHpa = *pressure / 100;
    if (const auto dewPoint = within(values, "0:6:103:2.0", 170, 340))
        result.dewPointC = *dewPoint - kKelvin;
    result.cloudPercent = within(values, "6:1:10:0.0", 0, 100);
    return result;
}
} // namespace

ForecastPoint decode(std::string_view body, Date run, Date validTime, const Place& place)
{
    if (body.size() < kMinMessageBytes || body.size() > kMaxBodyBytes)
        fail("GFS subset size");
    std::map<std::string, double> values;
    std::size_t h = 0;
    while (h < body.size()) {
        const std::string_view rest = body.substr(h);
        // Runs again at each message boundary, so stray bytes after the last message are refused
        // too.
        if (rest.size() < kMinMessageBytes || !rest.starts_with("GRIB") || byteAt(rest, 7) != 2 || byteAt(rest, 6) != 0)
            fail("GFS GRIB header");
        const std::uint64_t length = unsignedAt(rest, 8, 8);
        // The lower limit keeps walkSections' subtraction from wrapping; the upper one keeps the
        // message inside the body.
        if (length < kMinMessageBytes || length > rest.size())
            fail("GFS GRIB length");
        const std::string_view message = rest.substr(0, length);
        if (!message.ends_with("7777"))
            fail("GFS GRIB terminator");
        // If two messages yield the same key, the later one wins.
        if (auto decoded = decodeMessage(walkSections(message), run, validTime, place))
            values.insert_or_assign(std::move(decoded->first), decoded->second);
        h += length;
    }
    return point(values, validTime);
}

} // namespace tallyvane::GFSParser
