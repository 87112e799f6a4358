/*
 * Parses an HTTP date strictly from left to right with a small cursor and fixed English names, so
 * the locale plays no part. parseHTTPDate reads and range-checks the fields, then hands the same
 * cursor to zoneOffset; text left over after the zone makes the whole date unreadable. The fields
 * are first taken as UTC and then shifted by the zone's offset.
 */
#include "WeatherCore/HttpDate.h"

#include <array>
#include <charconv>

#include "MeterCore/Calendar.h"

namespace tallyvane {

namespace {
constexpr std::array<std::string_view, 7> kWeekdays { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
// The position is the month counted from 0, as isValidDay expects; the calendar is given position
// + 1.
constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
    "Oct", "Nov", "Dec" };

// A small cursor over the text; every reader consumes only on success.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    bool literal(std::string_view expected)
    {
        if (!m_text.starts_with(expected))
            return false;
        m_text.remove_prefix(expected.size());
        return true;
    }

    // Between minDigits and maxDigits ASCII digits.
    std::optional<int> digits(std::size_t minDigits, std::size_t maxDigits)
    {
        std::size_t count = 0;
        // Surplus digits stay in the text and make the next literal fail: "123" as a day leaves
        // "3" where a space is due.
        while (count < maxDigits && count < m_text.size() && m_text[count] >= '0' && m_text[count] <= '9')
            ++count;
        if (count < minDigits)
            return std::nullopt;
        int value = 0;
        // The result needs no check: callers ask for one to four digits, which an int holds.
        std::from_chars(m_text.data(), m_text.data() + count, value);
        m_text.remove_prefix(count);
        return value;
    }

    template <std::size_t N> std::optional<int> name(const std::array<std::string_view, N>& names)
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (literal(names[i]))
                return static_cast<int>(i);
        }
        return std::nullopt;
    }

    bool atEnd() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

// Seconds east of GMT of the zone text, or no value.
std::optional<int> zoneOffset(Reader& reader)
{
    // Must be tried before "UT", which is its prefix and would leave a stray "C" behind.
    if (reader.literal("UTC"))
        return 0;
    if (!reader.literal("GMT") && !reader.literal("UT"))
        return std::nullopt;
    if (reader.atEnd())
        return 0;
    // 0 stands for no sign, which leaves the hours empty and rejects the zone.
    const int sign = reader.literal("+") ? 1 : reader.literal("-") ? -1 : 0;
    const auto hours = sign != 0 ? reader.digits(1, 2) : std::nullopt;
    if (!hours || *hours > 14)
        return std::nullopt;
    int minutes = 0;
    // Minutes are optional but need the colon. "GMT-03:30" gives -(10800 + 1800) = -12600, while
    // "GMT+0100" leaves "00" unread and parseHTTPDate refuses it.
    if (reader.literal(":")) {
        const auto m = reader.digits(2, 2);
        if (!m || *m > 59)
            return std::nullopt;
        minutes = *m;
    }
    return sign * (*hours * 3600 + minutes * 60);
}

// Expects a month from 0 to 11, so 1 is February. The table grants it 29 days and the last
// condition takes the 29th back outside leap years: 2000 has one, 1900 does not.
bool isValidDay(int year, int month, int day)
{
    static constexpr std::array<int, 12> kDays { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day >= 1 && day <= kDays[static_cast<std::size_t>(month)] && (month != 1 || day <= 28 || leap);
}
} // namespace

std::optional<Date> parseHTTPDate(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    Reader reader(*text);
    // The weekday must be a known name but is not compared with the date.
    if (!reader.name(kWeekdays) || !reader.literal(", "))
        return std::nullopt;
    const auto day = reader.digits(1, 2);
    if (!day || !reader.literal(" "))
        return std::nullopt;
    const auto month = reader.name(kMonths);
    if (!month || !reader.literal(" "))
        return std::nullopt;
    const auto year = reader.digits(4, 4);
    if (!year || !reader.literal(" "))
        return std::nullopt;
    // A reader that fails consumes nothing, so the five parts can be read in a row and tested
    // together.
    const auto hour = reader.digits(2, 2);
    const bool colon1 = reader.literal(":");
    const auto minute = reader.digits(2, 2);
    const bool colon2 = reader.literal(":");
    const auto second = reader.digits(2, 2);
    if (!hour || !minute || !second || !colon1 || !colon2 || !reader.literal(" "))
        return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59 || !isValidDay(*year, *month, *day))
        return std::nullopt;
    const auto offset = zoneOffset(reader);
    if (!offset || !reader.atEnd())
        return std::nullopt;
    const Date wall = Calendar::utc().instant(*year, *month + 1, *day, *hour, *minute, *second);
    // East is positive, so 08:49:37 GMT+01:00 becomes 07:49:37 UTC.
    return wall - Seconds(*offset);
}

} // namespace tallyvane
