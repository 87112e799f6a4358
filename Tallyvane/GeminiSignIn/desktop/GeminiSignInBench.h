#pragma once

// What the Gemini sign-in desktop programs share: the model bench with its loopback server, the
// browser engine's switches that send every name there, the sign-in settings opening one of its
// pages, the provider's session cookies and a wait for a slow engine.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/GeminiSignIn/GeminiWebWindow.h"
#include "Tallyvane/Model/SignInPages.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

namespace tallyvane::testing {

class GeminiSignInBench : public ModelTestBench {
public:
    // The engine takes its switches after "--webEngineArgs": everything ends at the loopback server,
    // whose certificate it accepts.
    static std::vector<std::string> engineSwitches()
    {
        return { "--webEngineArgs", "--host-resolver-rules=MAP * 127.0.0.1", "--ignore-certificate-errors",
            "--disable-gpu" };
    }

protected:
    void SetUp() override
    {
        ModelTestBench::SetUp();
#ifdef TALLYVANE_SANITIZED_BUILD
        // Chromium inside libQt6WebEngineCore aborts there (new-delete-type-mismatch in its own code).
        GTEST_SKIP() << "the browser engine aborts under AddressSanitizer inside its own library";
#endif
    }

    // The engine starts slowly on a loaded machine; waits end on their condition, not on time.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QTimer tick;
        tick.start(20);
        while (!done() && elapsed.elapsed() < 90'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        return done();
    }

    // The provider's answer to a completed sign-in: the two session cookies.
    static void setSessionCookies(httplib::Response& response)
    {
        response.set_header(
            "Set-Cookie", "__Secure-1PSID=sid-from-window; Domain=google.com; Path=/; Secure; Max-Age=86400");
        response.set_header(
            "Set-Cookie", "__Secure-1PSIDTS=ts-from-window; Domain=google.com; Path=/; Secure; Max-Age=86400");
    }

    QString origin() const
    {
        return QStringLiteral("https://accounts.google.com:%1").arg(server.port());
    }

    // The standard sign-in settings, opening `path` of the loopback server.
    GeminiWebSettings webSettings(const QString& path) const
    {
        auto result = GeminiWebSettings::standard(
            "gemini.google.com", QString::fromStdString(AppFiles::folder(SignInPages::kGeminiProfileFolder).string()));
        result.usagePage = QUrl(origin() + path);
        return result;
    }

    // The cookies `setSessionCookies` hands out, by name.
    const std::map<std::string, std::string> session { { "__Secure-1PSID", "sid-from-window" },
        { "__Secure-1PSIDTS", "ts-from-window" } };
};

} // namespace tallyvane::testing
