#include <QApplication>
#include <QDBusMessage>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/App/DesktopAppearance.h"
#include "Tallyvane/App/PreviewExport.h"
#include "Tallyvane/App/ReviewAppearance.h"
#include "Tallyvane/App/tests/FrameFixtures.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/StatusItems/DesktopColourScheme.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

namespace tallyvane {
namespace {

// As a name, which a failure prints.
std::string windowColour()
{
    return QApplication::palette().color(QPalette::Window).name().toStdString();
}

// The main window's content over a stand-in of the desktop's portal on a bus of the test's own.
class DesktopAppearanceTest : public FrameWithModel {
protected:
    void SetUp() override
    {
        FrameWithModel::SetUp();
        m_former = QApplication::palette();
        ASSERT_TRUE(m_bus.connected());
        ASSERT_TRUE(m_bus.startMock(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../StatusItems/tests/appearance_portal.py"),
            QStringLiteral("org.freedesktop.portal.Desktop"), std::filesystem::path("/dev/null")))
            << "the portal stand-in did not start";
    }
    void TearDown() override
    {
        m_appearance.reset();
        m_scheme.reset();
        QApplication::setPalette(m_former);
        FrameWithModel::TearDown();
    }

    // Listens as the program does, over the application palette now in force as the platform's.
    void listen()
    {
        m_scheme = std::make_unique<DesktopColourScheme>(m_bus.bus());
        m_appearance = std::make_unique<DesktopAppearance>(*m_scheme);
    }

    void setScheme(uint scheme)
    {
        auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SetColorScheme"));
        message << scheme;
        const auto reply = m_bus.bus().call(message);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    // States the scheme and waits until it is heard.
    void switchTo(uint scheme)
    {
        const auto stated = scheme == 1 ? DesktopColourScheme::Scheme::dark
            : scheme == 2               ? DesktopColourScheme::Scheme::light
                                        : DesktopColourScheme::Scheme::none;
        setScheme(scheme);
        ASSERT_TRUE(pumpUntil([&] { return m_scheme->scheme() == stated; })) << "scheme " << scheme << " not heard";
        QApplication::processEvents();
    }

    static QImage drawn(QWidget& view)
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1'000, 700);
        view.show();
        QApplication::processEvents();
        return view.grab().toImage();
    }

    // The window built before the switch against one built after it: the same ground, and the same
    // pixels but for a few.
    void expectDrawnLikeAFreshWindow(const char* appearance)
    {
        const QImage switched = drawn(*m_view);
        std::unique_ptr<QWidget> freshView(makeRootController(*m_model, *m_defaults, m_events, m_panes));
        const QImage fresh = drawn(*freshView);
        keepPixelShot(switched, QStringLiteral("desktop-appearance-switched-") + appearance);
        keepPixelShot(fresh, QStringLiteral("desktop-appearance-fresh-") + appearance);
        ASSERT_EQ(switched.size(), fresh.size());
        EXPECT_EQ(commonestColour(switched).name().toStdString(), windowColour()) << appearance;
        EXPECT_EQ(commonestColour(switched).name().toStdString(), commonestColour(fresh).name().toStdString())
            << appearance;
        int differing = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                differing += switched.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        EXPECT_LT(differing, fresh.width() * fresh.height() / 100) << "pixels unlike a fresh window in " << appearance;
    }

    PrivateSessionBus m_bus;
    QPalette m_former;
    std::unique_ptr<DesktopColourScheme> m_scheme;
    std::unique_ptr<DesktopAppearance> m_appearance;
};

TEST_F(DesktopAppearanceTest, ALightPlatformFollowsTheDesktopToDarkAndBackWithTheWindowBuiltLight)
{
    const std::string platform = windowColour();
    ASSERT_GE(QColor(platform.c_str()).lightness(), 128) << "the test platform's palette is not light";
    drawn(*m_view);
    listen();

    switchTo(1);
    EXPECT_EQ(windowColour(), PreviewImages::darkPalette().color(QPalette::Window).name().toStdString());
    expectDrawnLikeAFreshWindow("dark");

    switchTo(2); // the platform's own palette is light already
    EXPECT_EQ(windowColour(), platform);
    expectDrawnLikeAFreshWindow("light");

    switchTo(1);
    // A review look of the developer menu holds until the desktop changes again.
    QApplication::setPalette(reviewPalette(ReviewAppearance::increasedContrastLight));
    switchTo(0);
    EXPECT_EQ(windowColour(), platform) << "no preference did not give the platform's palette back";
}

TEST_F(DesktopAppearanceTest, ADarkPlatformPaletteTurnsLightOnlyWhenTheDesktopSaysSo)
{
    // A desktop's dark palette handed over without a portal (a KDE colour scheme), unlike ours.
    QPalette kde = QApplication::palette();
    const QColor kdeWindow(49, 54, 59);
    kde.setColor(QPalette::Window, kdeWindow);
    kde.setColor(QPalette::WindowText, QColor(252, 252, 252));
    QApplication::setPalette(kde);
    listen();

    const std::string light = reviewPalette(ReviewAppearance::light).color(QPalette::Window).name().toStdString();
    for (const auto& [scheme, window] : std::vector<std::pair<uint, std::string>> {
             { 1, kdeWindow.name().toStdString() }, { 2, light }, { 0, kdeWindow.name().toStdString() } }) {
        switchTo(scheme);
        EXPECT_EQ(windowColour(), window) << "scheme " << scheme;
    }
}

TEST_F(DesktopAppearanceTest, TheFirstAnswerIsAppliedWhenItComesWithoutHoldingTheStart)
{
    setScheme(1); // the desktop was dark before the program started
    const std::string platform = windowColour();
    listen();
    EXPECT_EQ(windowColour(), platform) << "listening waited for the portal's first answer";
    EXPECT_TRUE(pumpUntil([] { return QColor(windowColour().c_str()).lightness() < 128; }))
        << "the first answer was not applied";
}

} // namespace
} // namespace tallyvane
