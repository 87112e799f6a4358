/*
 * Checks that a sign-in page reaches the handler registered for https exactly once, with its query
 * unchanged.
 */
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

#include "Tallyvane/App/SignInBrowser.h"

namespace tallyvane {
namespace {

// Stands for the browser: the desktop services hand it every https page.
class PageCatcher : public QObject {
    Q_OBJECT
public slots:
    // Must stay a slot, because setUrlHandler calls it by its name through the meta-object.
    void open(const QUrl& url) { pages.push_back(url); }

public:
    std::vector<QUrl> pages;
};

TEST(SignInBrowser, SignInPagesOpenThroughTheDesktopServices)
{
    PageCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    const std::string page = "https://claude.ai/oauth/authorize?code=true&state=abc";
    SignInBrowser::open(page);
    // Removed before the catcher goes out of scope, so no later page is sent to a destroyed
    // object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(browser.pages.size(), 1u);
    EXPECT_EQ(browser.pages.front().toString(QUrl::FullyEncoded).toStdString(), page);
}

} // namespace
} // namespace tallyvane

#include "SignInBrowserTests.moc"
