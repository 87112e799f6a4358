#include <gtest/gtest.h>

#include "ModelsCore/GeminiReading.h"
#include "ModelsCore/SessionCookiePolicy.h"

using namespace tallyvane;

namespace {

const Date kNow = dateFromUnixSeconds(1'797'000'000);

HttpCookie sessionCookie(std::string name, std::string value, std::string domain = ".google.com")
{
    return { std::move(name), std::move(value), std::move(domain), "/", true, std::nullopt };
}

std::string header(const std::vector<HttpCookie>& cookies)
{
    try {
        return SessionCookiePolicy::cookieHeader(cookies, kNow);
    } catch (const ProbeError& error) {
        return error.what();
    }
}

const std::string kSignIn = "Sign-in is missing, expired or rejected.";

} // namespace

TEST(SessionCookiePolicy, SendsOnlySecureUnexpiredSessionCookiesOfTheSignInDomain)
{
    auto expired = sessionCookie("__Secure-1PSID", "old");
    expired.expires = kNow;
    auto later = sessionCookie("__Secure-1PSIDTS", "ts");
    later.expires = kNow + Seconds(1);
    auto insecure = sessionCookie("__Secure-1PSID", "x");
    insecure.secureOnly = false;
    auto deeper = sessionCookie("__Secure-1PSID", "x");
    deeper.path = "/u";
    const struct {
        std::vector<HttpCookie> cookies;
        std::string expected;
    } cases[] = {
        { { sessionCookie("__Secure-1PSID", "id"), later, sessionCookie("NID", "n") },
            "__Secure-1PSID=id; __Secure-1PSIDTS=ts" },
        { { sessionCookie("__Secure-1PSIDTS", "ts") }, kSignIn },
        { { sessionCookie("__Secure-1PSID", "") }, kSignIn },
        { { expired }, kSignIn },
        { { insecure }, kSignIn },
        { { deeper }, kSignIn },
        { { sessionCookie("__Secure-1PSID", "x", "accounts.google.com") }, kSignIn },
        { { sessionCookie("__Secure-1PSID", "x", "..GOOGLE.COM.") }, "__Secure-1PSID=x" },
        { { sessionCookie("__Secure-1PSID", "x", ".google.com"), sessionCookie("__Secure-1PSID", "x", "google.com") },
            "__Secure-1PSID=x; __Secure-1PSID=x" },
        { { sessionCookie("__Secure-1PSID", "x", ".google.com"), sessionCookie("__Secure-1PSID", "y", "google.com") },
            "Website response changed or unrecognized (conflicting session cookies)." },
        { {}, kSignIn },
    };
    for (const auto& c : cases)
        EXPECT_EQ(header(c.cookies), c.expected) << c.expected;
}

TEST(SessionCookiePolicy, RotatedCookiesAreHandedBackEvenWhenExpired)
{
    auto expired = sessionCookie("__Secure-1PSIDTS", "gone");
    expired.expires = kNow - Seconds(10);
    EXPECT_TRUE(SessionCookiePolicy::isRotatedSessionCookie(expired));
    EXPECT_FALSE(SessionCookiePolicy::isRotatedSessionCookie(sessionCookie("SID", "x")));
    EXPECT_FALSE(
        SessionCookiePolicy::isRotatedSessionCookie(sessionCookie("__Secure-1PSID", "x", "gemini.google.com")));
}

TEST(HttpCookie, ReadsSetCookieHeaders)
{
    const auto cookie = HttpCookie::fromSetCookie("__Secure-1PSIDTS=sidts-new; expires=Sun, 13-Dec-2027 10:00:00 GMT; "
                                                  "path=/; domain=.google.com; Secure; HttpOnly",
        "gemini.google.com", "/_/BardChatUi/data/batchexecute", kNow);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(*cookie,
        (HttpCookie { "__Secure-1PSIDTS", "sidts-new", ".google.com", "/", true, dateFromUnixSeconds(1828692000) }));

    const auto hostOnly = HttpCookie::fromSetCookie("a=b; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
        "gemini.google.com", "/_/BardChatUi/data/batchexecute", kNow);
    ASSERT_TRUE(hostOnly);
    EXPECT_EQ(hostOnly->domain, "gemini.google.com");
    EXPECT_EQ(hostOnly->path, "/_/BardChatUi/data");
    EXPECT_EQ(hostOnly->expires, kNow + Seconds(60)) << "Max-Age wins over Expires";
    EXPECT_FALSE(hostOnly->secureOnly);

    // A domain above or beside the host is refused, as is a value without a name.
    EXPECT_FALSE(HttpCookie::fromSetCookie("a=b; Domain=evil.example", "gemini.google.com", "/", kNow));
    EXPECT_FALSE(HttpCookie::fromSetCookie("a=b; Domain=ogle.com", "gemini.google.com", "/", kNow));
    EXPECT_FALSE(HttpCookie::fromSetCookie("novalue", "gemini.google.com", "/", kNow));
    EXPECT_FALSE(HttpCookie::fromSetCookie("=b", "gemini.google.com", "/", kNow));
}

TEST(HttpCookie, CookieDatesOfTheCommonForms)
{
    const auto expected = dateFromUnixSeconds(784111777);
    EXPECT_EQ(parseCookieDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(parseCookieDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(parseCookieDate("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_FALSE(parseCookieDate("Sun, 31 Feb 1994 08:49:37 GMT"));
    EXPECT_FALSE(parseCookieDate("soon"));
    EXPECT_FALSE(parseCookieDate("Sun, 06 Nov 1994 25:49:37 GMT"));
}
