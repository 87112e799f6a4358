#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane::Utf8Text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at `position` (which must lie inside `bytes`), moving `position` past it. An
// invalid sequence (overlong, surrogate, above U+10FFFF, cut short) gives kReplacementCharacter and
// moves past its maximal invalid subpart, so every byte is consumed exactly once.
char32_t decode(std::string_view bytes, std::size_t& position);

// The bytes as valid UTF-8: each maximal invalid subpart becomes one U+FFFD.
std::string replacingInvalid(std::string_view bytes);

// Text that came from another process (a process name, a command line, a window title) as it may be
// shown: valid UTF-8 on one line whose every control character is visible. C0 controls and DEL
// become their Control Pictures (a line feed shows as U+240A, ESC as U+241B); C1 controls, line and
// paragraph separators and the marks that reorder text show as "<U+XXXX>"; invalid bytes as U+FFFD.
std::string visibleControls(std::string_view text);

// The non-empty lines of valid UTF-8 text, split at LF, VT, FF, CR, CR LF, NEL, LS and PS.
std::vector<std::string_view> lines(std::string_view text);

// The text with A-Z lowered and every other byte kept: enough for the ASCII names and markers
// the program compares, and safe on any UTF-8.
std::string asciiLowercase(std::string_view text);
// Likewise with a-z raised.
std::string asciiUppercase(std::string_view text);

} // namespace tallyvane::Utf8Text
