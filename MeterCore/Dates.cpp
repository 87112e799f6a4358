/*
 * Converts between instants and ISO 8601 text. Parsing moves a cursor once through the text, so
 * its steps must follow the order of the characters; range checks come after, and the offset is
 * then taken off to reach UTC. A text that fails without fractional seconds is read again from its
 * start with them required. Writing goes the other way: it rounds down to a second, splits that
 * into day number and time of day, and computes the date from the day number.
 */
#include "MeterCore/Dates.h"

#include <cmath>
#include <cstdint>

#include <date/date.h>
#include <fmt/format.h>

namespace tallyvane::Dates {

namespace {

// A reading position in a text, which must outlive it. A step that fails leaves the position where
// it was, and m_pos never passes the end, so the subtraction in digits() cannot wrap.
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
            // For "25" this adds 2 × 0.1 and then 5 × 0.01, giving 0.25.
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
    // When fractions are not expected, a "." stays unread and fails the offset check below, which
    // leads parse() to its second attempt.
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
        // The offset is how far local time is ahead of UTC, so it is subtracted later: 10:00 at
        // "+01:30" gives 5400 seconds and 08:30 UTC.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (*sign == '-' ? -1 : 1);
    }
    if (!cursor.atEnd())
        return std::nullopt;

    const date::year_month_day ymd { date::year { year }, date::month { unsigned(month) },
        date::day { unsigned(day) } };
    // ok() refuses dates that do not exist, such as 30 February. Second 60 is refused too, so a
    // leap second gives no date.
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
    // Written as a negated comparison so that NaN, for which every such comparison is false, also
    // returns here before the conversion to an integer.
    if (!(std::abs(unixSeconds(date)) <= 1e13))
        return {};
    const auto seconds = std::int64_t(std::floor(unixSeconds(date)));
    // Days to a proleptic Gregorian date in 64-bit arithmetic: the calendar types of the
    // libraries stop at year 32767, and their year text drops a digit before year 0.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    // Days were rounded down, so this is never negative: second -1 is day -1 with 86399 left,
    // 23:59:59.
    const std::int64_t ofDay = seconds - days * 86400;
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day comes last and
    // does not shift the other months.
    const std::int64_t shifted = days + 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment for
    // negative values rounds down, keeping dayOfEra at 0 or above.
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts March as 0 and February as 11. For 1970-01-01, shifted is 719468, era 4, dayOfEra
    // 135080, yearOfEra 369 and dayOfYear 306, which gives 10 here, then day 1 and month 1.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year: 369 + 1600 + 1 = 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // The sign is written apart so that the padding to four digits covers the year alone.
    return fmt::format("{}{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year < 0 ? "-" : "", year < 0 ? -year : year, month,
        day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
}

} // namespace tallyvane::Dates
