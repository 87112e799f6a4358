#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "ModelsCore/HttpCookie.h"

namespace tallyvane {

// Where the Gemini sign-in window may go and where it keeps its web profile.
struct GeminiWebSettings {
    // The Gemini usage page, loaded first and after the account page.
    QUrl usagePage;
    // The sign-in provider's main, static-content and user-content domains; their sub-domains too.
    QStringList allowedDomains;
    // The host on which the provider's pages land after a completed sign-in.
    QString accountHost;
    // The profile's cookies, storage and cache live here (inside the program's 0700 folder).
    QString profileFolder;

    static GeminiWebSettings standard(const std::string& geminiHost, QString profileFolder)
    {
        return { QUrl(QStringLiteral("https://%1/usage").arg(QString::fromStdString(geminiHost))),
            { QStringLiteral("google.com"), QStringLiteral("gstatic.com"), QStringLiteral("googleusercontent.com") },
            QStringLiteral("myaccount.google.com"), std::move(profileFolder) };
    }
};

// What the window reports to its owner, on the main thread.
struct GeminiWebHooks {
    // "Check & Close" was pressed.
    std::function<void()> check;
    // The main window closed, by hand or through dismiss().
    std::function<void()> closed;
    // The engine added or removed a cookie of the profile.
    std::function<void()> cookiesChanged;
};

// The Gemini sign-in window: a web view on the Gemini usage page inside a persistent profile, with
// the connection line above it. It lives in a module of its own (GeminiWebLoader), loaded only by
// the sign-in window process, so the browser engine is never mapped into the program. Main
// thread, except cookies().
class GeminiWebWindow {
public:
    virtual ~GeminiWebWindow() = default;

    // Loads the usage page unless a page is shown, then centres, raises and activates the window.
    virtual void present() = 0;
    // Closes the window and its pop-ups; the object stays.
    virtual void dismiss() = 0;
    virtual bool isOpen() const = 0;
    // The connection line and whether "Check & Close" may be pressed.
    virtual void showConnection(const QString& text, bool checkEnabled) = 0;
    // Every cookie of the profile as last reported by the engine; thread-safe.
    virtual std::vector<HttpCookie> cookies() const = 0;
    // Runs `then` once the engine has reported every cookie change it made before this call (the
    // later cookies of a response may still be on their way when the sign-in ends).
    virtual void afterPendingCookies(std::function<void()> then) = 0;
};

// The module's one exported function.
inline constexpr const char* kGeminiWebFactory = "tallyvaneCreateGeminiWebWindow";
using GeminiWebFactory = GeminiWebWindow* (*)(const GeminiWebSettings& settings, GeminiWebHooks hooks);

} // namespace tallyvane
