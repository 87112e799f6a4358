/*
 * Buffers received bytes and hands them out line by line; next only advances a start index, and
 * the following append drops what was taken.
 */
#include "Tallyvane/GeminiSignIn/Channel/BoundedLines.h"

namespace tallyvane {

BoundedLines::BoundedLines(std::size_t limit)
    : m_limit(limit)
{
}

bool BoundedLines::append(std::string_view chunk)
{
    if (m_overflowed)
        return false;
    m_pending.erase(0, m_start);
    m_start = 0;
    m_pending.append(chunk);
    // Every line still to be taken, and the unfinished one, must fit.
    for (std::size_t from = 0; from < m_pending.size();) {
        const auto newline = m_pending.find('\n', from);
        const auto end = newline == std::string::npos ? m_pending.size() : newline;
        // The line feed is not counted: at limit 4 "abcd" fits, while "abcde" overflows even
        // before its line feed arrives. Overflow also discards earlier complete lines not yet
        // taken.
        if (end - from > m_limit) {
            m_overflowed = true;
            m_pending.clear();
            return false;
        }
        from = end + 1;
    }
    return true;
}

std::optional<std::string> BoundedLines::next()
{
    if (m_overflowed)
        return std::nullopt;
    const auto newline = m_pending.find('\n', m_start);
    if (newline == std::string::npos)
        return std::nullopt;
    std::string line = m_pending.substr(m_start, newline - m_start);
    m_start = newline + 1;
    return line;
}

} // namespace tallyvane
