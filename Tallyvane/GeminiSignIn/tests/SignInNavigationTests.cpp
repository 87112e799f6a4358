/*
 * Checks the navigation rules and status texts as plain functions, without a browser engine. Each
 * table row pairs an address with its expected result, and a failing row prints its address.
 */
#include <gtest/gtest.h>

#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"
#include "Tallyvane/GeminiSignIn/SignInNavigation.h"

using namespace tallyvane;

namespace {

// Taken from the standard settings, so the cases test the domain list those settings supply, not a
// copy of it.
const QStringList kDomains = GeminiWebSettings::standard("gemini.google.com", {}).allowedDomains;

} // namespace

TEST(SignInNavigation, OnlyBlankOrHttpsOnTheProviderDomainsIsAllowed)
{
    // The host must equal a listed domain or end in a dot plus that domain: accounts.google.com
    // passes, evilgoogle.com does not. Only the host counts, so google.com inside a query does not
    // help, and about:blank must match exactly, without a fragment.
    const std::vector<std::pair<const char*, bool>> cases {
        { "about:blank", true },
        { "https://google.com/", true },
        { "https://accounts.google.com/signin", true },
        { "https://ACCOUNTS.Google.COM/x", true },
        { "https://ssl.gstatic.com/a.js", true },
        { "https://lh3.googleusercontent.com/p", true },
        { "https://gemini.google.com/usage", true },
        { "http://accounts.google.com/", false },
        { "https://evilgoogle.com/", false },
        { "https://google.com.evil.example/", false },
        { "https://evil.example/?next=https://google.com/", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,hi", false },
        { "about:blank#x", false },
        { "", false },
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(SignInNavigation::navigationDecision(QUrl(QString::fromUtf8(url)), kDomains), allowed) << url;
}

TEST(SignInNavigation, BlockedTextNamesHostElseSchemeElseNothingKnown)
{
    // A mailto address has no host, so its scheme is named; a relative path has neither.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "http://accounts.google.com/x", "accounts.google.com" },
        { "mailto:someone@example.com", "mailto" },
        { "relative/path", "an unknown destination" },
    };
    for (const auto& [url, destination] : cases)
        EXPECT_EQ(SignInNavigation::blockedText(QUrl(QString::fromUtf8(url))),
            QStringLiteral("Sign-in navigation blocked to ") + QString::fromUtf8(destination)
                + QStringLiteral(". Your saved session is preserved."))
            << url;
}

TEST(SignInNavigation, LoadLinesNameTheHostAndTheCode)
{
    // An empty host gives the general wording "sign-in page" in place of a name.
    EXPECT_EQ(SignInNavigation::loadedText({}),
        QStringLiteral("Loaded sign-in page. Checking the app\u2019s own session independently."));
    EXPECT_EQ(SignInNavigation::failedText(-105),
        QStringLiteral("The sign-in page stopped loading (code -105). Open Gemini usage can recover it without "
                       "clearing your session."));
}
