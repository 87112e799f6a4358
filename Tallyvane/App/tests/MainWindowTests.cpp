#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "Tallyvane/App/MainWindow.h"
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

} // namespace
} // namespace tallyvane
