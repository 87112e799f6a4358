#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the Gemini sign-in window may navigate, and the navigation line's sentences.
namespace tallyvane::SignInNavigation {

// "about:blank", or an https address whose lower-cased host is one of `domains` or a sub-domain
// of one (a dot before it: "evilgoogle.com" is not "google.com").
bool navigationDecision(const QUrl& url, const QStringList& domains);

// "Sign-in navigation blocked to <host, else scheme, else an unknown destination>. …"
QString blockedText(const QUrl& url);
// "Loaded <host, else sign-in page>. …"
QString loadedText(const QString& host);
// A page load that failed with the engine's error code.
QString failedText(int code);
// The web content's process ended.
QString terminatedText();

} // namespace tallyvane::SignInNavigation
