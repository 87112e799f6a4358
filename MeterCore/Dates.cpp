#include "MeterCore/Dates.h"

#include <cstdint>

#include <date/date.h>
#include <fmt/chrono.h>

namespace tallyvane::Dates {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text)
        : m_text(text)
    {
    }

    bool digits(int count, int& value)
    {
        if (m_text.size() - m_pos < std::size_t(count))
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = m_text[m_pos + std::size_t(i)];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        m_pos += std::size_t(count);
        return true;
    }
    bool literal(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    std::optional<char> peek() const
    {
        return m_pos < m_text.size() ? std::optional<char>(m_text[m_pos]) : std::nullopt;
    }
    bool atEnd() const { return m_pos == m_text.size(); }

    // One or more digits after a decimal point, as a fraction of a second.
    bool fraction(double& value)
    {
        double scale = 0.1;
        value = 0;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value += (m_text[m_pos] - '0') * scale;
            scale /= 10;
            ++m_pos;
        }
        return m_pos > start;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::optional<Date> parseWith(std::string_view text, bool fractionalSeconds)
{
    Cursor cursor(text);
    int year, month, day, hour, minute, second;
    if (!(cursor.digits(4, year) && cursor.literal('-') && cursor.digits(2, month) && cursor.literal('-')
            && cursor.digits(2, day) && cursor.literal('T') && cursor.digits(2, hour) && cursor.literal(':')
            && cursor.digits(2, minute) && cursor.literal(':') && cursor.digits(2, second)))
        return std::nullopt;
    double fraction = 0;
    if (fractionalSeconds && !(cursor.literal('.') && cursor.fraction(fraction)))
        return std::nullopt;

    int offsetSeconds = 0;
    if (!cursor.literal('Z')) {
        const auto sign = cursor.peek();
        if (sign != '+' && sign != '-')
            return std::nullopt;
        cursor.literal(*sign);
        int offsetHours, offsetMinutes;
        if (!(cursor.digits(2, offsetHours) && cursor.literal(':') && cursor.digits(2, offsetMinutes)))
            return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (*sign == '-' ? -1 : 1);
    }
    if (!cursor.atEnd())
        return std::nullopt;

    const date::year_month_day ymd { date::year { year }, date::month { unsigned(month) },
        date::day { unsigned(day) } };
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const auto days = date::sys_days(ymd).time_since_epoch().count();
    const double unix = double(std::int64_t(days) * 86'400 + hour * 3600 + minute * 60 + second - offsetSeconds);
    return dateFromUnixSeconds(unix + fraction);
}

} // namespace

std::optional<Date> parse(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    if (auto date = parseWith(*text, false))
        return date;
    return parseWith(*text, true);
}

std::string utcText(Date date)
{
    const auto whole = std::chrono::floor<std::chrono::seconds>(date);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", std::chrono::sys_seconds(whole.time_since_epoch()));
}

} // namespace tallyvane::Dates
