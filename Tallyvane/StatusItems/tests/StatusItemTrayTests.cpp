#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tallyvane/StatusItems/DropdownPlacement.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusItemTray.h"
#include "Tallyvane/StatusItems/tests/FakeStatusItem.h"

namespace tallyvane {
namespace {

class StatusItemTrayTest : public ::testing::Test {
protected:
    StatusItemTrayTest()
        : tray({ .openSettings = [this](const std::string& id) { settingsOpened.push_back(id); },
            .openWindow = [this](const std::string& id) { windowsOpened.push_back(id); },
            .quit = [this] { ++quits; } })
    {
        tray.add(weather);
        tray.add(models);
    }
    void TearDown() override { tray.tearDown(); }

    FakeStatusItem weather { "weather" };
    FakeStatusItem models { "models" };
    std::vector<std::string> settingsOpened;
    std::vector<std::string> windowsOpened;
    int quits = 0;
    StatusItemTray tray;
};

TEST_F(StatusItemTrayTest, DrawsOnlyWhenTheRenderKeyChanged)
{
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.drawCount(), 2);
    EXPECT_FALSE(tray.trayIcon("weather")->icon().isNull());
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n42");
    EXPECT_EQ(weather.lastSlot, QSizeF(22, 22)); // no tray here tells the icon's place

    tray.update();
    tray.update();
    EXPECT_EQ(tray.drawCount(), 2);

    weather.setText("43");
    tray.update();
    EXPECT_EQ(tray.drawCount(), 3);
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n43");
}

// The panel is sent a face only where it changed: a new key with the same pixels keeps the icon
// and sends the tooltip alone.
TEST_F(StatusItemTrayTest, SendsTheIconOnlyWhenItsPixelsChanged)
{
    tray.update();
    auto* icon = tray.trayIcon("weather");
    ASSERT_NE(icon, nullptr);
    const auto first = icon->icon().cacheKey();

    weather.setText("43");
    tray.update();
    EXPECT_EQ(tray.drawCount(), 3);
    EXPECT_EQ(icon->icon().cacheKey(), first) << "the same pixels are not sent again";
    EXPECT_EQ(icon->toolTip(), "weather\n43");

    weather.faceWidth = 40;
    weather.setText("44");
    tray.update();
    EXPECT_NE(icon->icon().cacheKey(), first);
    EXPECT_EQ(icon->icon().availableSizes().value(0).width(), 40);
    EXPECT_EQ(icon->toolTip(), "weather\n44");

    // Shown again after hiding, the item is sent its face whatever it was before.
    weather.shown = false;
    tray.update();
    weather.shown = true;
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_FALSE(tray.trayIcon("weather")->icon().isNull());
    EXPECT_EQ(tray.trayIcon("weather")->toolTip(), "weather\n44");
}

TEST_F(StatusItemTrayTest, PreviewFacesAreWhiteAtTwiceThePointSizeForItemsInThePanel)
{
    FakeStatusItem system { "system" };
    system.faceWidth = 0;
    tray.add(system);
    models.shown = false;
    tray.update();
    const auto faces = tray.previewFaces();
    ASSERT_EQ(faces.size(), 1U) << "a hidden item and one without width are left out";
    EXPECT_EQ(faces[0].first, "weather");
    const QImage& image = faces[0].second;
    EXPECT_EQ(image.size(), QSize(60, 44));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 2).alpha(), 0);
    EXPECT_EQ(tray.items().size(), 3U);
    tray.remove("system");
}

TEST_F(StatusItemTrayTest, HidingAnItemRemovesItsIconAndClosesItsDropdown)
{
    tray.update();
    tray.togglePopup("weather");
    ASSERT_NE(tray.popup("weather"), nullptr);
    EXPECT_TRUE(tray.popup("weather")->isVisible());

    weather.shown = false;
    tray.update();
    EXPECT_EQ(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.popup("weather"), nullptr);
    EXPECT_NE(tray.trayIcon("models"), nullptr);

    weather.shown = true;
    tray.update();
    ASSERT_NE(tray.trayIcon("weather"), nullptr);
    EXPECT_EQ(tray.drawCount(), 3); // a new icon is drawn at once
}

TEST_F(StatusItemTrayTest, OpeningOneDropdownClosesTheOtherAndTogglingClosesIt)
{
    tray.update();
    tray.togglePopup("weather");
    auto* first = tray.popup("weather");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 320);
    EXPECT_EQ(first->height(), weather.contentHeight + 2 * first->frameWidth());
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::FramelessWindowHint));

    tray.togglePopup("models");
    EXPECT_FALSE(first->isVisible());
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());

    tray.togglePopup("models");
    EXPECT_FALSE(tray.popup("models") && tray.popup("models")->isVisible());
    // A closed dropdown is dropped once the event loop turns; the next opening builds a new one.
    QApplication::processEvents();
    EXPECT_EQ(tray.popup("models"), nullptr);
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    tray.togglePopup("models");
    EXPECT_EQ(models.dropdownsMade, 2);
}

TEST_F(StatusItemTrayTest, CtrlCommaInADropdownOpensThatMetersSettings)
{
    tray.update();
    tray.togglePopup("models");
    auto* popup = tray.popup("models");
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, std::vector<std::string> { "models" });
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(StatusItemTrayTest, DropdownHooksOpenTheWindowAndFitTheHeight)
{
    tray.update();
    tray.togglePopup("weather");
    auto* popup = tray.popup("weather");
    ASSERT_NE(popup, nullptr);
    popup->content()->setMinimumHeight(300);
    weather.lastHooks.contentResized();
    QApplication::processEvents();
    EXPECT_EQ(popup->height(), 300 + 2 * popup->frameWidth());

    weather.lastHooks.openWindow();
    EXPECT_EQ(windowsOpened, std::vector<std::string> { "weather" });
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(StatusItemTrayTest, ContextMenuRefreshesOpensSettingsAndQuits)
{
    tray.update();
    auto* menu = tray.trayIcon("weather")->contextMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts;
    for (auto* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string> { "Refresh", "Settings\u2026", "-", "Quit Tallyvane" }));
    EXPECT_EQ(menu->actions()[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    tray.togglePopup("weather");
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    menu->actions()[3]->trigger();
    EXPECT_EQ(weather.refreshes, 1);
    EXPECT_EQ(models.refreshes, 0);
    EXPECT_EQ(settingsOpened, std::vector<std::string> { "weather" });
    EXPECT_FALSE(tray.popup("weather") && tray.popup("weather")->isVisible());
    EXPECT_EQ(quits, 1);
}

TEST_F(StatusItemTrayTest, AnItemWithoutAMenuTogglesOnEitherClick)
{
    models.withMenu = false;
    tray.update();
    auto* icon = tray.trayIcon("models");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->contextMenu(), nullptr);
    ASSERT_NE(tray.trayIcon("weather")->contextMenu(), nullptr);

    emit icon->activated(QSystemTrayIcon::Context);
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(tray.popup("models")->isVisible());
    QApplication::processEvents();
    QTest::qWait(350); // past the guard that keeps the closing click from reopening
    emit icon->activated(QSystemTrayIcon::Trigger);
    ASSERT_NE(tray.popup("models"), nullptr);
    EXPECT_TRUE(tray.popup("models")->isVisible());

    // The weather item keeps its menu: a right click there only closes its own dropdown.
    emit tray.trayIcon("weather")->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(tray.popup("weather"), nullptr);
}

struct PlacementCase {
    const char* name;
    std::optional<QRect> item;
    QPoint cursor;
    std::optional<QRect> available;
    int contentHeight;
    QRect expected;
};

class DropdownPlacementTest : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(DropdownPlacementTest, PlacesAndCaps)
{
    const auto& c = GetParam();
    const QSize size(320, DropdownPlacement::height(c.contentHeight, c.available));
    EXPECT_EQ(DropdownPlacement::frame(c.item, c.cursor, c.available, size), c.expected);
}

const QRect kScreen(0, 28, 1280, 772); // below a 28-px top panel

INSTANTIATE_TEST_SUITE_P(Cases, DropdownPlacementTest,
    ::testing::Values(
        // Under an item in the top panel, centred on it.
        PlacementCase { "underItem", QRect(600, 0, 24, 24), {}, kScreen, 400, QRect(451, 28, 320, 400) },
        // An item at the right edge keeps the dropdown on the screen.
        PlacementCase { "rightEdge", QRect(1250, 0, 24, 24), {}, kScreen, 400, QRect(960, 28, 320, 400) },
        // A bottom panel: above the item.
        PlacementCase {
            "bottomPanel", QRect(600, 776, 24, 24), {}, QRect(0, 0, 1280, 776), 300, QRect(451, 476, 320, 300) },
        // No tray geometry: at the cursor.
        PlacementCase { "atCursor", std::nullopt, QPoint(100, 10), kScreen, 200, QRect(0, 28, 320, 200) },
        // Tall content is capped at the available height less 40.
        PlacementCase { "capped", QRect(600, 0, 24, 24), {}, kScreen, 5000, QRect(451, 28, 320, 732) },
        // Without a screen at most 860.
        PlacementCase { "noScreen", QRect(600, 0, 24, 24), {}, std::nullopt, 5000, QRect(451, 24, 320, 860) }),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace tallyvane
