/*
 * Turns a sign-in event into one line of JSON and back. The message is an object with exactly one
 * member, and that member's key tells read() which kind of event it holds. Cookies pass through
 * two helpers, cookieJson() for writing and readCookie() for reading, which must agree on the
 * member names: a member added to only one of them breaks the round trip.
 */
#include "Tallyvane/GeminiSignIn/Channel/SignInEvent.h"

#include <cmath>

#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

namespace {

using json_fields::required;
using nlohmann::json;

json cookieJson(const HttpCookie& cookie)
{
    json result = { { "name", cookie.name }, { "value", cookie.value }, { "domain", cookie.domain },
        { "path", cookie.path }, { "secure", cookie.secureOnly } };
    if (cookie.expires)
        result["expires"] = unixSeconds(*cookie.expires);
    return result;
}

HttpCookie readCookie(const json& object)
{
    // The exact count refuses unknown members: the five required ones plus "httpOnly" make six
    // without "expires", so the cookie throws.
    if (!object.is_object() || object.size() != (object.contains("expires") ? 6U : 5U))
        throw std::invalid_argument("cookie");
    HttpCookie cookie { required<std::string>(object, "name"), required<std::string>(object, "value"),
        required<std::string>(object, "domain"), required<std::string>(object, "path"),
        required<bool>(object, "secure"), std::nullopt };
    if (object.contains("expires")) {
        const auto seconds = required<double>(object, "expires");
        if (!std::isfinite(seconds))
            throw std::invalid_argument("cookie");
        cookie.expires = dateFromUnixSeconds(seconds);
    }
    if (cookie.name.empty())
        throw std::invalid_argument("cookie");
    return cookie;
}

} // namespace

std::string SignInEvent::line() const
{
    json message;
    switch (kind) {
    case Kind::check:
        message["check"] = true;
        break;
    case Kind::closed:
        message["closed"] = true;
        break;
    case Kind::cookies: {
        json all = json::array();
        for (const auto& cookie : cookies)
            all.push_back(cookieJson(cookie));
        message["cookies"] = std::move(all);
        break;
    }
    case Kind::failed:
        message["failed"] = text;
        break;
    }
    // dump() escapes a line feed inside a string, so the one added here is the only raw one and
    // the event stays on one line.
    return message.dump() + '\n';
}

std::optional<SignInEvent> SignInEvent::read(std::string_view line)
{
    // The deepest valid event nests three containers: the message, the cookies array and a cookie
    // object.
    const auto message = parseWithinDepth(line, 4);
    if (!message || !message->is_object() || message->size() != 1)
        return std::nullopt;
    const auto entry = message->begin();
    const std::string& key = entry.key();
    const json& body = entry.value();
    // readCookie() reports a bad cookie by throwing, and the partly filled list is then dropped:
    // one bad cookie refuses the whole message.
    try {
        if (key == "check" && body == true)
            return check();
        if (key == "closed" && body == true)
            return closed();
        if (key == "failed" && body.is_string())
            return failed(body.get<std::string>());
        if (key == "cookies" && body.is_array() && body.size() <= kCookieLimit) {
            std::vector<HttpCookie> cookies;
            for (const auto& cookie : body)
                cookies.push_back(readCookie(cookie));
            return sessionCookies(std::move(cookies));
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace tallyvane
