/*
 * Picks the session cookies out of a cookie store and joins them into one request header.
 * isRotatedSessionCookie() holds the rule for name, domain, path and security; cookieHeader() adds
 * expiry, presence and conflict checks.
 */
#include "ModelsCore/SessionCookiePolicy.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "ModelsCore/GeminiReading.h"

namespace tallyvane::SessionCookiePolicy {

namespace {

// Dots at both ends and letter case of the cookie's domain are ignored; subdomains do not match.
// cookieDomain is compared as given, so it must be lower case without outer dots.
bool onCookieDomain(const HttpCookie& cookie, const std::string& cookieDomain)
{
    std::string domain = cookie.domain;
    const auto start = domain.find_first_not_of('.');
    const auto end = domain.find_last_not_of('.');
    domain = start == std::string::npos ? "" : domain.substr(start, end - start + 1);
    std::transform(domain.begin(), domain.end(), domain.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return domain == cookieDomain;
}

} // namespace

const std::set<std::string>& sessionCookieNames()
{
    static const std::set<std::string> names { "__Secure-1PSID", "__Secure-1PSIDTS" };
    return names;
}

bool isRotatedSessionCookie(const HttpCookie& cookie, const std::string& cookieDomain)
{
    return cookie.secureOnly && cookie.path == "/" && onCookieDomain(cookie, cookieDomain)
        && sessionCookieNames().contains(cookie.name);
}

std::string cookieHeader(const std::vector<HttpCookie>& cookies, Date now, const std::string& cookieDomain)
{
    std::vector<const HttpCookie*> kept;
    // A cookie without an expiry is kept; one that expires exactly now is not.
    for (const auto& cookie : cookies)
        if (isRotatedSessionCookie(cookie, cookieDomain) && (!cookie.expires || *cookie.expires > now))
            kept.push_back(&cookie);
    if (std::none_of(kept.begin(), kept.end(),
            [](const HttpCookie* cookie) { return cookie->name == "__Secure-1PSID" && !cookie->value.empty(); }))
        throw ProbeError::signIn();
    std::map<std::string, std::string> values;
    std::string header;
    for (const auto* cookie : kept) {
        // emplace keeps the first value of a name. A repeat with the same value passes and is
        // written again; an empty "__Secure-1PSID" beside a filled one is a conflict.
        const auto [known, added] = values.emplace(cookie->name, cookie->value);
        if (!added && known->second != cookie->value)
            throw ProbeError::schema("conflicting session cookies");
        header += (header.empty() ? "" : "; ") + cookie->name + "=" + cookie->value;
    }
    return header;
}

} // namespace tallyvane::SessionCookiePolicy
