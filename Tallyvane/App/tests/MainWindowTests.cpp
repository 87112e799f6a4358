#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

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
        earlier.resize(kMainWindowMinimum + QSize(37, 23));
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

} // namespace
} // namespace tallyvane
