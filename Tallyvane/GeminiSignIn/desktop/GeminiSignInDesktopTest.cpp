// The Gemini sign-in window itself, made from its module in this process, with the real browser
// engine on a real X server. Every name resolves to a loopback server (the engine's host-resolver
// rules), which serves the sign-in pages.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "Tallyvane/GeminiSignIn/GeminiWebLoader.h"
#include "Tallyvane/GeminiSignIn/desktop/GeminiSignInBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;

namespace {

QList<QWidget*> windowsTitled(const QString& title)
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title)
            found.append(widget);
    return found;
}

void saveShot(QWidget* window, const char* name)
{
    const char* folder = std::getenv("TALLYVANE_ARTEFACTS");
    if (folder)
        window->grab().save(QDir(QString::fromUtf8(folder)).filePath(QString::fromUtf8(name)));
}

class GeminiSignInDesktopTest : public GeminiSignInBench {
protected:
    void serveSignInPages()
    {
        server.get("/signin", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><h1>Sign in</h1></body></html>", "text/html");
        });
        server.get("/popup", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><h1>Choose an account</h1></body></html>", "text/html");
        });
        server.get("/session", [](const httplib::Request&, httplib::Response& response) {
            setSessionCookies(response);
            response.set_content("<html><body><h1>Signed in</h1></body></html>", "text/html");
        });
    }
};

} // namespace

TEST_F(GeminiSignInDesktopTest, BlocksLeavingTheProviderHandlesPopUpsAndKeepsTheSessionCookies)
{
    serveSignInPages();
    QString error;
    const GeminiWebFactory factory = GeminiWebLoader::factory(QStringLiteral(TALLYVANE_GEMINI_WEB_MODULE_PATH), error);
    ASSERT_TRUE(factory) << error.toStdString();
    int cookieChanges = 0;
    std::unique_ptr<GeminiWebWindow> signIn(factory(webSettings(QStringLiteral("/signin")),
        { .check = {}, .closed = {}, .cookiesChanged = [&] { ++cookieChanges; } }));
    signIn->present();

    const auto mains = windowsTitled(QStringLiteral("Connect Gemini \u00b7 Tallyvane"));
    ASSERT_EQ(mains.size(), 1);
    QWidget* window = mains.front();
    auto* line = window->findChild<QLabel*>(QStringLiteral("navigationStatus"));
    auto* view = window->findChild<QWebEngineView*>();
    ASSERT_TRUE(line && view);
    const QString loaded
        = QStringLiteral("Loaded accounts.google.com. Checking the app\u2019s own session independently.");
    ASSERT_TRUE(waitFor([&] { return line->text() == loaded; })) << line->text().toStdString();

    // Every load that ended without success, by address.
    std::vector<std::pair<QString, int>> unfinished;
    QObject::connect(view->page(), &QWebEnginePage::loadingChanged, view, [&](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
            || info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            unfinished.emplace_back(info.url().host(), info.errorCode());
    });
    // Leaving the provider's domains is refused, and the cancelled load does not replace the line.
    view->page()->runJavaScript(QStringLiteral("location.href = 'https://evil.example/steal'"));
    const QString blocked
        = QStringLiteral("Sign-in navigation blocked to evil.example. Your saved session is preserved.");
    ASSERT_TRUE(waitFor([&] { return line->text() == blocked; })) << line->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return !unfinished.empty(); }));
    EXPECT_EQ(unfinished.front(), std::make_pair(QStringLiteral("evil.example"), -3));
    EXPECT_EQ(line->text(), blocked);
    view->page()->runJavaScript(QStringLiteral("location.href = 'http://accounts.google.com/plain'"));
    ASSERT_TRUE(waitFor([&] {
        return line->text()
            == QStringLiteral("Sign-in navigation blocked to accounts.google.com. Your saved session is preserved.");
    })) << line->text().toStdString();
    saveShot(window, "blocked.png");

    // A pop-up for a refused address opens nothing; an allowed one opens its own window, which its
    // page may close again.
    view->page()->runJavaScript(QStringLiteral("window.open('https://evil.example/popup')"));
    view->page()->runJavaScript(QStringLiteral("window.open('%1/popup')").arg(origin()));
    const QString popupTitle = QStringLiteral("Google sign-in \u00b7 Tallyvane");
    ASSERT_TRUE(waitFor([&] { return !windowsTitled(popupTitle).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return line->text() == loaded; })) << line->text().toStdString();
    EXPECT_EQ(windowsTitled(popupTitle).size(), 1);
    auto* popupView = windowsTitled(popupTitle).front()->findChild<QWebEngineView*>();
    ASSERT_TRUE(popupView);
    EXPECT_EQ(popupView->url().path(), QStringLiteral("/popup"));
    popupView->page()->runJavaScript(QStringLiteral("window.close()"));
    ASSERT_TRUE(waitFor([&] { return windowsTitled(popupTitle).isEmpty(); }));
    EXPECT_TRUE(signIn->isOpen());

    // A load that fails for another reason is shown with its code (port 1 is one the engine refuses to
    // connect to: -312).
    view->page()->runJavaScript(QStringLiteral("location.href = 'https://accounts.google.com:1/'"));
    ASSERT_TRUE(waitFor([&] {
        return line->text()
            == QStringLiteral("The sign-in page stopped loading (code -312). Open Gemini usage can recover it without "
                              "clearing your session.");
    })) << line->text().toStdString();

    // The completed sign-in's cookies are reported and kept.
    view->page()->runJavaScript(QStringLiteral("location.href = '%1/session'").arg(origin()));
    const auto sessionValues = [&] {
        std::map<std::string, std::string> values;
        for (const auto& cookie : signIn->cookies())
            values[cookie.name] = cookie.value;
        return values;
    };
    ASSERT_TRUE(waitFor([&] { return sessionValues() == session; }));
    EXPECT_GE(cookieChanges, 2);
    signIn->dismiss();
    EXPECT_FALSE(signIn->isOpen());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The engine takes its switches from the program's arguments; the resolver rule holds spaces,
    // which the environment's flag list cannot carry.
    std::vector<std::string> switches = GeminiSignInBench::engineSwitches();
    std::vector<char*> arguments(argv, argv + argc);
    for (auto& engineSwitch : switches)
        arguments.push_back(engineSwitch.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(count, arguments.data());
    return RUN_ALL_TESTS();
}
