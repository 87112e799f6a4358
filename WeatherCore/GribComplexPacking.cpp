#include "WeatherCore/GribComplexPacking.h"

#include <array>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GribBits.h"

namespace tallyvane::GribComplexPacking {

namespace {
using GribBits::BitCursor;
using GribBits::byteAt;
using GribBits::unsignedAt;

constexpr unsigned kMaxBits = 32;
constexpr std::size_t kDataStart = 5; // section 7's length and number octets

[[noreturn]] void fail()
{
    throw MeterError::invalid("GFS packed values");
}

// Section 5 of template 5.3, at byte offsets from the section's start (WMO octet N is byte N − 1).
// The missing-value substitutes (bytes 23–30) are left unread: only a field without missing
// values is accepted.
struct Template {
    unsigned bitsPerValue; // of the group reference values
    std::uint64_t groups;
    unsigned widthReference;
    unsigned widthBits;
    std::uint64_t lengthReference;
    unsigned lengthIncrement;
    std::uint64_t lastGroupLength;
    unsigned lengthBits;
    unsigned order;
    unsigned extraOctets;

    explicit Template(std::string_view s)
        : bitsPerValue(byteAt(s, 19))
        , groups(unsignedAt(s, 31, 4))
        , widthReference(byteAt(s, 35))
        , widthBits(byteAt(s, 36))
        , lengthReference(unsignedAt(s, 37, 4))
        , lengthIncrement(byteAt(s, 41))
        , lastGroupLength(unsignedAt(s, 42, 4))
        , lengthBits(byteAt(s, 46))
        , order(byteAt(s, 47))
        , extraOctets(byteAt(s, 48))
    {
        const unsigned originalType = byteAt(s, 20); // 0 floating point, 1 integer
        const unsigned splitting = byteAt(s, 21); // 1: general group splitting
        const unsigned missingValues = byteAt(s, 22); // 0: none
        if (originalType > 1 || splitting != 1 || missingValues != 0 || bitsPerValue > kMaxBits || widthBits > kMaxBits
            || lengthBits > kMaxBits || (order != 1 && order != 2) || extraOctets < 1 || extraOctets > 4)
            fail();
    }
};

std::uint64_t octetsFor(std::uint64_t bits)
{
    return (bits + 7) / 8;
}

// Where each table of section 7's data starts, in bits; the tables are padded to whole octets.
struct Layout {
    std::uint64_t references;
    std::uint64_t widths;
    std::uint64_t lengths;
    std::uint64_t values;

    explicit Layout(const Template& t)
        : references(std::uint64_t(t.order + 1) * t.extraOctets * 8)
        , widths(references + octetsFor(t.groups * t.bitsPerValue) * 8)
        , lengths(widths + octetsFor(t.groups * t.widthBits) * 8)
        , values(lengths + octetsFor(t.groups * t.lengthBits) * 8)
    {
    }
};

// The width and length of each group in turn, from their two tables.
class GroupShapes {
public:
    GroupShapes(const Template& t, const Layout& layout, std::string_view data)
        : m_template(t)
        , m_widths(data, layout.widths)
        , m_lengths(data, layout.lengths)
    {
    }

    struct Shape {
        std::uint64_t width;
        std::uint64_t length;
    };

    Shape next()
    {
        const std::uint64_t width = m_template.widthReference + std::uint64_t(m_widths.read(m_template.widthBits));
        const std::uint64_t scaled = m_lengths.read(m_template.lengthBits); // the last group's is replaced
        ++m_group;
        const std::uint64_t length = m_group == m_template.groups
            ? m_template.lastGroupLength
            : m_template.lengthReference + scaled * m_template.lengthIncrement;
        return { width, length };
    }

private:
    const Template& m_template;
    BitCursor m_widths;
    BitCursor m_lengths;
    std::uint64_t m_group = 0;
};

// Walks the group tables once: every width at most 32 bits, the lengths adding up to exactly
// `points`, and the packed values fitting in the data. The lengths are never summed past
// `points`, so the sum cannot wrap.
void checkGroups(const Template& t, const Layout& layout, std::string_view data, std::uint64_t points)
{
    GroupShapes shapes(t, layout, data);
    std::uint64_t total = 0;
    std::uint64_t valueBits = 0;
    for (std::uint64_t g = 0; g < t.groups; ++g) {
        const auto [width, length] = shapes.next();
        if (width > kMaxBits || length > points - total)
            fail();
        total += length;
        valueBits += width * length;
    }
    if (total != points || valueBits > data.size() * std::uint64_t(8) - layout.values)
        fail();
}
} // namespace

std::int64_t integerAt(std::string_view packing, std::string_view data, std::uint64_t points, std::uint64_t k)
{
    if (packing.size() != kSectionBytes || data.size() < kDataStart || k >= points)
        fail();
    const Template t(packing);
    // Group references of 0 bits do not make a constant field: a field packed as one group has
    // its reference at the overall minimum, 0, while the first values and widths still vary.
    if (t.groups == 0 || t.groups > points)
        fail();
    data.remove_prefix(kDataStart);
    const Layout layout(t);
    if (layout.values > data.size() * std::uint64_t(8))
        fail();
    checkGroups(t, layout, data, points);

    // The first value(s) of the field, then the overall minimum of the differences, each a
    // sign-and-magnitude integer of extraOctets octets.
    BitCursor extras(data, 0);
    const unsigned extraBits = t.extraOctets * 8;
    std::array<std::int64_t, 2> first {};
    for (unsigned i = 0; i < t.order; ++i)
        first[i] = GribBits::signMagnitude(extras.read(extraBits), extraBits);
    const std::int64_t minimum = GribBits::signMagnitude(extras.read(extraBits), extraBits);

    BitCursor references(data, layout.references);
    GroupShapes shapes(t, layout, data);
    BitCursor values(data, layout.values);
    // Undoing the differencing in unsigned arithmetic: a hostile field may grow past 64 bits, and
    // wrapping keeps that defined; the genuine values of a field stay far below it.
    std::uint64_t previous = 0;
    std::uint64_t beforePrevious = 0;
    std::uint64_t n = 0;
    for (std::uint64_t g = 0; g < t.groups; ++g) {
        const std::uint64_t reference = references.read(t.bitsPerValue);
        const auto [width, length] = shapes.next();
        for (std::uint64_t i = 0; i < length; ++i, ++n) {
            const std::uint64_t difference = reference + values.read(static_cast<unsigned>(width));
            std::uint64_t x;
            if (n < t.order)
                x = static_cast<std::uint64_t>(first[n]); // the packed entry only holds the place
            else if (t.order == 1)
                x = difference + static_cast<std::uint64_t>(minimum) + previous;
            else
                x = difference + static_cast<std::uint64_t>(minimum) + 2 * previous - beforePrevious;
            if (n == k)
                return static_cast<std::int64_t>(x);
            beforePrevious = previous;
            previous = x;
        }
    }
    fail(); // not reached: checkGroups made the lengths add up to points, and k < points
}

} // namespace tallyvane::GribComplexPacking
