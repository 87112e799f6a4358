/*
 * Decodes UTF-8 from text that may be malformed and builds cleaned or split text from it. decode
 * is the base: replacingInvalid and visibleControls walk the input with it, and the position it
 * moves tells them which source bytes to copy unchanged. lines and the two ASCII case functions
 * work on bytes instead. The views that lines returns point into the caller's text.
 */
#include "MeterCore/Utf8Text.h"

#include <cstddef>

namespace tallyvane::Utf8Text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What a first byte promises: the length of the whole sequence and the range its second byte must
// lie in. Later bytes have the plain range 80 to BF.
struct Lead {
    std::size_t length; // 0: never a valid lead byte
    unsigned char low; // allowed range of the second byte
    unsigned char high;
};

Lead lead(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (byte == 0xE0)
        return { 3, 0xA0, 0xBF }; // no overlong forms
    // Must be tested before the E1 to EF range, which contains ED and would let surrogates
    // through.
    if (byte == 0xED)
        return { 3, 0x80, 0x9F }; // no surrogates
    if (byte >= 0xE1 && byte <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (byte == 0xF0)
        return { 4, 0x90, 0xBF };
    if (byte >= 0xF1 && byte <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (byte == 0xF4)
        return { 4, 0x80, 0x8F }; // nothing above U+10FFFF
    // Reached by continuation bytes (80 to BF), by C0 and C1, which could start only overlong
    // forms, and by F5 and above.
    return { 0, 0, 0 };
}

// Length of the line break starting at `at`, or 0.
std::size_t breakLength(std::string_view text, std::size_t at)
{
    // `at` must lie inside the text, since front() of an empty view is undefined.
    const auto rest = text.substr(at);
    switch (rest.front()) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return rest.size() > 1 && rest[1] == '\n' ? 2 : 1;
    default:
        break;
    }
    if (rest.starts_with("\xC2\x85"))
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

} // namespace

char32_t decode(std::string_view bytes, std::size_t& position)
{
    const auto byte = static_cast<unsigned char>(bytes[position]);
    if (byte < 0x80) {
        ++position;
        return byte;
    }
    const Lead expected = lead(byte);
    std::size_t taken = 1;
    // Keeps the payload bits of the first byte: mask 1F for length 2, 0F for 3 and 07 for 4. For
    // length 0 the value is not used.
    char32_t value = byte & (0x7F >> expected.length);
    while (taken < expected.length && position + taken < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[position + taken]);
        const bool fits = taken == 1 ? next >= expected.low && next <= expected.high : next >= 0x80 && next <= 0xBF;
        if (!fits)
            break;
        value = (value << 6) | (next & 0x3F);
        ++taken;
    }
    // A byte that did not fit is not consumed and starts the next call: E2 82 41 gives one
    // replacement for E2 82, then "A". As taken starts at 1, each call moves forward and the
    // callers' loops end.
    position += taken;
    return expected.length != 0 && taken == expected.length ? value : kReplacementCharacter;
}

std::string replacingInvalid(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        // A genuine U+FFFD in the input lands here as well, and the bytes appended are the same as
        // its own.
        if (decode(bytes, i) == kReplacementCharacter)
            out.append(kReplacement);
        else
            out.append(bytes.substr(start, i - start));
    }
    return out;
}

std::string visibleControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = decode(text, i);
        if (c < 0x20 || c == 0x7F) {
            // U+2400 + c, and U+2421 for DEL, in UTF-8.
            const char32_t picture = c == 0x7F ? 0x2421 : 0x2400 + c;
            // A line feed has picture 240A, which becomes E2 90 8A.
            out += char(0xE0 | (picture >> 12));
            out += char(0x80 | ((picture >> 6) & 0x3F));
            out += char(0x80 | (picture & 0x3F));
        } else if ((c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "<U+";
            // Four digits are enough, as the highest code point in this branch is 2069; U+0085
            // shows as "<U+0085>".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
            out += '>';
        } else if (c == kReplacementCharacter) {
            out.append(kReplacement);
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = breakLength(text, at);
        if (length == 0) {
            // Stepping by single bytes cannot match inside a character: each break starts with an
            // ASCII or lead byte, and neither occurs as a continuation byte in valid UTF-8.
            ++at;
            continue;
        }
        if (at > start)
            result.push_back(text.substr(start, at - start));
        at += length;
        start = at;
    }
    // The last line needs no break after it; text that ends in a break leaves start equal to at
    // and adds nothing.
    if (at > start)
        result.push_back(text.substr(start, at - start));
    return result;
}

std::string asciiUppercase(std::string_view text)
{
    std::string result(text);
    // Bytes of multi-byte characters all lie outside the ASCII letters, so they pass unchanged.
    for (auto& c : result) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

std::string asciiLowercase(std::string_view text)
{
    std::string result(text);
    for (auto& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

} // namespace tallyvane::Utf8Text
