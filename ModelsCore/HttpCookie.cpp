/*
 * Parses a Set-Cookie value into a cookie and a cookie date into an instant. fromSetCookie first
 * fills domain and path from the request, then walks the attributes from left to right and lets
 * them replace those defaults. Expires goes through parseCookieDate, while Max-Age is held aside
 * until the walk ends, so the order of the two in the header does not matter.
 */
#include "ModelsCore/HttpCookie.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include <date/date.h>
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

std::string_view trimmed(std::string_view text)
{
    return Text::trimmed(text, " 	");
}


// The whole text must be one int: "12a", an empty text and an overflowing number give none. A
// leading minus is accepted, which matters for Max-Age.
std::optional<int> number(std::string_view digits)
{
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The dot in front of the domain keeps the match on label borders: "a.example.com" matches
// "example.com", "badexample.com" does not. Both texts must already be lowercase.
bool domainMatches(const std::string& host, const std::string& domain)
{
    return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
}

// "/a/b" gives "/a"; "/a", an empty path and one without a leading slash give "/".
std::string defaultPath(std::string_view requestPath)
{
    const auto lastSlash = requestPath.rfind('/');
    if (!requestPath.starts_with('/') || lastSlash == 0 || lastSlash == std::string_view::npos)
        return "/";
    return std::string(requestPath.substr(0, lastSlash));
}

} // namespace

// Each token goes to the first field that is still open and fits it, so the order of the branches
// matters. In "06-Nov-94" the 06 becomes the day, and 94 can then only be the year.
std::optional<Date> parseCookieDate(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug",
        "sep", "oct", "nov", "dec" };
    std::optional<int> hour, minute, second, day, month, year;
    const auto isDelimiter = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != ':'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !isDelimiter(text[end]))
            ++end;
        const auto token = text.substr(i, end - i);
        i = end;
        if (token.empty())
            continue;
        if (!hour && std::count(token.begin(), token.end(), ':') == 2) {
            const auto first = token.find(':');
            const auto last = token.rfind(':');
            hour = number(token.substr(0, first));
            minute = number(token.substr(first + 1, last - first - 1));
            second = number(token.substr(last + 1));
            // A token with two colons has to be a complete time; a part that is no number rejects
            // the whole date.
            if (!hour || !minute || !second)
                return std::nullopt;
        } else if (!day && token.size() <= 2 && number(token)) {
            day = number(token);
        } else if (!month && token.size() >= 3 && std::isalpha(static_cast<unsigned char>(token[0]))) {
            // Three letters decide, so "November" works too. A weekday such as "Sun" is not found
            // and leaves the month open for a later token.
            const auto found = std::find(months.begin(), months.end(), Utf8Text::asciiLowercase(token.substr(0, 3)));
            if (found != months.end())
                month = int(found - months.begin()) + 1;
        } else if (!year && token.size() >= 2 && token.size() <= 4 && number(token)) {
            year = number(token);
            // 94 becomes 1994 and 25 becomes 2025. Three-digit years stay as they are and fail the
            // 1601 limit below.
            if (*year >= 70 && *year <= 99)
                *year += 1900;
            else if (*year >= 0 && *year <= 69)
                *year += 2000;
        }
    }
    if (!hour || !day || !month || !year || *day < 1 || *day > 31 || *year < 1601 || *hour > 23 || *minute > 59
        || *second > 59)
        return std::nullopt;
    const date::year_month_day calendarDay { date::year(*year), date::month(unsigned(*month)),
        date::day(unsigned(*day)) };
    // The range check above lets 31 February through; the calendar check stops it.
    if (!calendarDay.ok())
        return std::nullopt;
    // Counted as UTC; a zone name in the text has no influence.
    const auto instant = date::sys_days(calendarDay) + std::chrono::hours(*hour) + std::chrono::minutes(*minute)
        + std::chrono::seconds(*second);
    return dateFromUnixSeconds(double(instant.time_since_epoch().count()));
}

std::optional<HttpCookie> HttpCookie::fromSetCookie(
    std::string_view header, const std::string& requestHost, std::string_view requestPath, Date now)
{
    const auto firstSemicolon = header.find(';');
    const auto pair = header.substr(0, firstSemicolon);
    // The first equals sign separates, so "a=b=c" has the value "b=c". An empty value is kept, an
    // empty name is not.
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    HttpCookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty())
        return std::nullopt;
    // A domain without a leading dot marks a cookie for this host alone; the Domain attribute
    // below stores one with a dot.
    cookie.domain = Utf8Text::asciiLowercase(requestHost);
    cookie.path = defaultPath(requestPath);
    std::optional<Date> maxAge;
    std::string_view attributes = firstSemicolon == std::string_view::npos ? "" : header.substr(firstSemicolon + 1);
    while (!attributes.empty()) {
        const auto semicolon = attributes.find(';');
        const auto attribute = attributes.substr(0, semicolon);
        attributes = semicolon == std::string_view::npos ? "" : attributes.substr(semicolon + 1);
        const auto attributeEquals = attribute.find('=');
        const auto name = Utf8Text::asciiLowercase(trimmed(attribute.substr(0, attributeEquals)));
        const auto value = attributeEquals == std::string_view::npos ? std::string_view()
                                                                     : trimmed(attribute.substr(attributeEquals + 1));
        if (name == "secure") {
            cookie.secureOnly = true;
        } else if (name == "path" && value.starts_with('/')) {
            cookie.path = value;
        } else if (name == "domain" && !value.empty()) {
            std::string domain = Utf8Text::asciiLowercase(value);
            if (domain.starts_with('.'))
                domain.erase(0, 1);
            // A response may only set cookies for its own host or a domain above it.
            if (!domainMatches(Utf8Text::asciiLowercase(requestHost), domain))
                return std::nullopt;
            cookie.domain = "." + domain;
        } else if (name == "max-age") {
            // Zero or a negative number gives an expiry at or before now. A value that is no int
            // is ignored, and an Expires date then still counts.
            if (const auto seconds = number(value))
                maxAge = now + Seconds(double(*seconds));
        } else if (name == "expires" && !cookie.expires) {
            // The first date that can be read wins; an unreadable one leaves the field open for a
            // later Expires.
            cookie.expires = parseCookieDate(value);
        }
    }
    if (maxAge)
        cookie.expires = maxAge;
    return cookie;
}

} // namespace tallyvane
