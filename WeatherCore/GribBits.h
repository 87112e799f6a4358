#pragma once

#include <cstdint>
#include <string_view>

#include "MeterCore/MeterError.h"

// Reading the integers of a GRIB2 message: big-endian octets and bit fields, most significant bit
// first. The GFS decoder sizes every section before it indexes octets; bit fields are read
// through a cursor that refuses to run past its data.
namespace tallyvane::GribBits {

inline std::uint8_t byteAt(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

// Big-endian unsigned integer of `count` (at most 8) bytes at `offset`.
inline std::uint64_t unsignedAt(std::string_view bytes, std::size_t offset, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | byteAt(bytes, offset + i);
    return value;
}

// GRIB2 writes signed numbers as sign and magnitude: the top bit of the field is the sign.
inline std::int64_t signMagnitude(std::uint64_t raw, unsigned bits)
{
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    const auto magnitude = static_cast<std::int64_t>(raw & (sign - 1));
    return raw & sign ? -magnitude : magnitude;
}

inline std::int64_t signedAt(std::string_view bytes, std::size_t offset, std::size_t count)
{
    return signMagnitude(unsignedAt(bytes, offset, count), static_cast<unsigned>(count * 8));
}

// A position in a run of bits. Reading past the end throws the decoder's packed-values error,
// so a field whose tables lie about their sizes is refused rather than read out of bounds.
class BitCursor {
public:
    BitCursor(std::string_view data, std::uint64_t bit)
        : m_data(data)
        , m_bit(bit)
    {
    }

    // The next `width` (at most 32) bits as an unsigned integer; zero bits read as 0.
    std::uint32_t read(unsigned width)
    {
        if (width == 0)
            return 0;
        const std::uint64_t available = m_data.size() * std::uint64_t(8);
        if (width > 32 || width > available || m_bit > available - width)
            throw MeterError::invalid("GFS packed values");
        const std::uint64_t firstByte = m_bit / 8;
        const auto skipped = static_cast<unsigned>(m_bit % 8);
        const unsigned byteCount = (skipped + width + 7) / 8; // at most 5
        std::uint64_t window = 0;
        for (unsigned i = 0; i < byteCount; ++i)
            window = (window << 8) | byteAt(m_data, static_cast<std::size_t>(firstByte + i));
        m_bit += width;
        const unsigned dropped = byteCount * 8 - skipped - width;
        return static_cast<std::uint32_t>((window >> dropped) & ((std::uint64_t(1) << width) - 1));
    }

private:
    std::string_view m_data;
    std::uint64_t m_bit;
};

} // namespace tallyvane::GribBits
