/*
 * Decides which addresses the sign-in window may open and words the sentences shown about its
 * navigation. The functions keep no state: each result depends on the arguments alone.
 */
#include "Tallyvane/GeminiSignIn/SignInNavigation.h"

namespace tallyvane::SignInNavigation {

bool navigationDecision(const QUrl& url, const QStringList& domains)
{
    // Tested first because its scheme is "about", which the https check below would refuse.
    if (url.toString() == QStringLiteral("about:blank"))
        return true;
    if (url.scheme() != QStringLiteral("https"))
        return false;
    const QString host = url.host().toLower();
    // Only the host is lower-cased, so the entries must be lower case already: "Google.com" would
    // match nothing. An empty list allows no https address.
    for (const auto& domain : domains)
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    return false;
}

QString blockedText(const QUrl& url)
{
    QString destination = url.host();
    // An address such as "data:text/plain,x" has no host, so the sentence names "data".
    if (destination.isEmpty())
        destination = url.scheme();
    if (destination.isEmpty())
        destination = QStringLiteral("an unknown destination");
    return QStringLiteral("Sign-in navigation blocked to ") + destination
        + QStringLiteral(". Your saved session is preserved.");
}

QString loadedText(const QString& host)
{
    return QStringLiteral("Loaded ") + (host.isEmpty() ? QStringLiteral("sign-in page") : host)
        + QStringLiteral(". Checking the app\u2019s own session independently.");
}

QString failedText(int code)
{
    return QStringLiteral("The sign-in page stopped loading (code ") + QString::number(code)
        + QStringLiteral("). Open Gemini usage can recover it without clearing your session.");
}

QString terminatedText()
{
    return QStringLiteral("The sign-in page stopped. Open Gemini usage to recover; your saved session is preserved.");
}

} // namespace tallyvane::SignInNavigation
