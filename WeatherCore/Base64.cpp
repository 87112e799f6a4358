/*
 * Encodes byte strings as padded Base64 text and decodes such text back. The decode table is built
 * from the alphabet at compile time, so the two directions cannot drift apart. Both work on three
 * bytes or four characters at a time, held in one 24-bit number, and decode accepts only text that
 * encode could have produced.
 */
#include "WeatherCore/Base64.h"

#include <array>
#include <cstdint>

namespace tallyvane::Base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real values run from 0 to 63, so this marker cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table {};
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDecode = makeDecodeTable();

// Plain char may be signed; without the cast a byte from 0x80 up could turn into a negative table
// index or smear ones over the group.
std::uint8_t byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}
} // namespace

std::string encode(std::string_view bytes)
{
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4);
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (byteAt(bytes, i) << 16) | (byteAt(bytes, i + 1) << 8) | byteAt(bytes, i + 2);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = kAlphabet[(group >> 6) & 63];
        out[o++] = kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero bits. The single byte "A" (0x41) splits into 16 and 16
        // and becomes "QQ==".
        std::uint32_t group = byteAt(bytes, i) << 16;
        if (rest == 2)
            group |= byteAt(bytes, i + 1) << 8;
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.resize(text.size() / 4 * 3 - padding);
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Only the counted padding of the last group is read as zero; "=" anywhere else is
            // looked up in the table and rejected.
            const bool isPad = last && k >= 4 - padding;
            const std::uint8_t value = isPad ? 0 : kDecode[byteAt(text, i + k)];
            if (value == kInvalid)
                return std::nullopt;
            group = (group << 6) | value;
        }
        // "QQ==" yields one byte, while "QR==" is rejected because the R leaves a one among the
        // unused bits.
        const std::size_t produced = last ? 3 - padding : 3;
        // The bits that padding leaves over must be zero, so every byte string has one encoding.
        if (last && padding > 0 && (group & ((1U << (8 * padding)) - 1)) != 0)
            return std::nullopt;
        for (std::size_t k = 0; k < produced; ++k)
            out[o++] = static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

} // namespace tallyvane::Base64
