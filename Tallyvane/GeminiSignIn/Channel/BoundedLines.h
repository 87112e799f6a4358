#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

// Splits a byte stream into lines ("\n" ends each, not kept) and refuses a line longer than
// `limit`: once overflowed it stays overflowed and yields nothing more.
class BoundedLines {
public:
    explicit BoundedLines(std::size_t limit);

    // Adds received bytes; false once a line outgrew the limit.
    bool append(std::string_view chunk);
    // The next complete line, if one has arrived.
    std::optional<std::string> next();
    bool overflowed() const { return m_overflowed; }

private:
    const std::size_t m_limit;
    std::string m_pending;
    std::size_t m_start = 0;
    bool m_overflowed = false;
};

} // namespace tallyvane
