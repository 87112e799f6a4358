#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "Tallyvane/App/AppIcon.h"
#include "Tallyvane/App/MainWindow.h"
#include "Tallyvane/Model/MainWindowSize.h"
#include "Tallyvane/Model/tests/ModelFixture.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"

namespace tallyvane {
namespace {

class MainWindowTest : public ModelFixture {
protected:
    SettingsPaneSlots m_panes;
};

// The frame an earlier run left in a corner gives the window its size; it opens centred all the
// same.
TEST_F(MainWindowTest, ASavedFrameKeepsItsSizeButTheWindowOpensCentred)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    QSize saved;
    {
        MainWindow earlier(model(), *m_defaults, m_events, m_panes);
        earlier.move(available.topLeft());
        earlier.saveFrame();
        saved = earlier.size();
    }
    MainWindow window(model(), *m_defaults, m_events, m_panes);
    EXPECT_EQ(window.size(), saved);
    // A pixel either way where the free room is odd.
    const QPoint offset = window.geometry().center() - available.center();
    EXPECT_LE(offset.manhattanLength(), 1) << "at " << window.x() << "," << window.y();
}

// The frame is kept under the window's own name; one an earlier version kept under its former key
// is taken over once, so a user's window keeps its size through the update.
TEST_F(MainWindowTest, TheFrameIsKeptUnderTheWindowsNameAndAFormerOneIsTakenOver)
{
    QSize saved;
    {
        MainWindow earlier(model(), *m_defaults, m_events, m_panes);
        earlier.resize(earlier.size() - QSize(0, 23));
        earlier.saveFrame();
        saved = earlier.size();
    }
    const auto frame = m_defaults->data("Skyloam.MainWindow");
    ASSERT_TRUE(frame.has_value());
    EXPECT_FALSE(m_defaults->data("window.mainFrame").has_value());
    EXPECT_EQ(MainWindow(model(), *m_defaults, m_events, m_panes).size(), saved);

    // As an earlier version left it: the frame under the former key alone.
    m_defaults->remove("Skyloam.MainWindow");
    m_defaults->set("window.mainFrame", { DefaultsData { *frame } });
    EXPECT_EQ(MainWindow(model(), *m_defaults, m_events, m_panes).size(), saved);
    EXPECT_EQ(m_defaults->data("Skyloam.MainWindow"), frame);
    EXPECT_FALSE(m_defaults->data("window.mainFrame").has_value());
    EXPECT_EQ(MainWindow(model(), *m_defaults, m_events, m_panes).size(), saved);
}

// A screen with less room than the window's usual least size (the test screen is 800 by 600
// points, as a 1600 by 1200 pixel one at 2x; a 1920 by 1080 one at 2x holds 960 by 540): the window
// asks for no more than the room, lies inside it, and its pages take its width.
TEST_F(MainWindowTest, OnASmallScreenTheWindowAndItsLeastSizeStayInside)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_TRUE(
        available.width() < kMainWindowMinimum.width() + 40 || available.height() < kMainWindowMinimum.height() + 40)
        << "the test screen has room for the usual least size";
    for (const bool saved : { false, true }) {
        SCOPED_TRACE(saved ? "a frame saved larger than the screen" : "first start");
        if (saved) {
            MainWindow earlier(model(), *m_defaults, m_events, m_panes);
            earlier.setMinimumSize(0, 0);
            earlier.setGeometry(QRect(available.topLeft() - QPoint(50, 60), available.size() + QSize(300, 200)));
            earlier.saveFrame();
        }
        MainWindow window(model(), *m_defaults, m_events, m_panes);
        EXPECT_LE(window.minimumWidth(), available.width());
        EXPECT_LE(window.minimumHeight(), available.height());
        window.show();
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The smallest the user can make it still fits, and so do the pages in it.
        window.resize(1, 1);
        QApplication::processEvents();
        EXPECT_LE(window.width(), available.width());
        EXPECT_LE(window.height(), available.height());
        EXPECT_LE(window.centralWidget()->minimumWidth(), window.width()) << "the pages ask for more";
    }
}

// Dropdowns are made without an icon; the window keeps the application's, from the moment its
// native window is made: the task bar and the window switcher show it.
TEST_F(MainWindowTest, TheWindowIsMadeWithTheApplicationsIcon)
{
    const QIcon kept = QApplication::windowIcon();
    QApplication::setWindowIcon(AppIcon::icon());
    MainWindow window(model(), *m_defaults, m_events, m_panes);
    window.winId();
    ASSERT_NE(window.windowHandle(), nullptr);
    const QIcon made = window.windowHandle()->icon();
    EXPECT_EQ(made.availableSizes(), AppIcon::icon().availableSizes());
    const QImage picture = made.pixmap(QSize(48, 48)).toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture, AppIcon::icon().pixmap(QSize(48, 48)).toImage());
    QApplication::setWindowIcon(kept);
}

// The window system is handed the window object's icon as the native window is made, and each
// icon set on the made window after: every size of an icon with pictures is drawn and sent each
// time. The application's icon goes once, and it is the one the window keeps.
TEST_F(MainWindowTest, TheWindowSystemIsSentTheIconOnce)
{
    struct IconHandOvers : QObject {
        int withPictures = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<QWindow*>(watched);
            if (!window)
                return false;
            const bool made = event->type() == QEvent::PlatformSurface
                && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                    == QPlatformSurfaceEvent::SurfaceCreated;
            const bool changed = event->type() == QEvent::WindowIconChange && window->handle();
            if ((made || changed) && !window->icon().availableSizes().isEmpty())
                ++withPictures;
            return false;
        }
    } handOvers;
    const QIcon kept = QApplication::windowIcon();
    QApplication::setWindowIcon(AppIcon::icon());
    MainWindow window(model(), *m_defaults, m_events, m_panes);
    qApp->installEventFilter(&handOvers);
    window.winId();
    qApp->removeEventFilter(&handOvers);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(handOvers.withPictures, 1);
    EXPECT_EQ(window.windowHandle()->icon().availableSizes(), AppIcon::icon().availableSizes());
    QApplication::setWindowIcon(kept);
}

} // namespace
} // namespace tallyvane
