#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Window/RootView.h"

namespace tallyvane {
namespace {

// The frame's side of the central model, kept in memory with the model's own rules
// (openSettings sets the section, then the selection).
class MemoryHost : public FrameHost {
public:
    bool ready = true;
    FrameState state;
    std::vector<std::string> selectedLocations;
    bool canRefresh = true;
    bool canExport = true;

    bool presentationReady() const override { return ready; }
    FrameState frameState() const override { return state; }
    void setSelection(const std::string& page) override { state.selection = page; }
    void openSettings(const std::string& section) override
    {
        state.settingsSection = section;
        state.selection = "settings";
    }
    void setModelsPage(const std::string& page) override { state.modelsPage = page; }
    void selectLocation(const std::string& placeId) override
    {
        selectedLocations.push_back(placeId);
        state.selectedPlaceId = placeId;
    }
    void setWindowCanRefresh(bool can) override { canRefresh = can; }
    void setWindowCanExport(bool can) override { canExport = can; }
};

MemoryHost sampleHost()
{
    MemoryHost host;
    host.state.places = { { "6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70", "Oslo", "Norway", true } };
    host.state.providers = { { "codex", "Codex" }, { "claude", "Claude" } };
    return host;
}

TEST(RootView, ShowsProgressUntilTheMetersExist)
{
    MemoryHost host = sampleHost();
    host.ready = false;
    RootView view(host);
    EXPECT_TRUE(view.loading());
    EXPECT_EQ(view.minimumWidth(), 820);
    host.ready = true;
    view.reload();
    EXPECT_FALSE(view.loading());
    EXPECT_EQ(view.pageTitle(), "Overview");
    EXPECT_EQ(view.highlightedRow(), "overview");
}

TEST(RootView, AccountsAliasOpensTheSettingsOnAccounts)
{
    MemoryHost host = sampleHost();
    host.state.selection = "accounts";
    RootView view(host);
    EXPECT_EQ(host.state.selection, "settings");
    EXPECT_EQ(host.state.settingsSection, "accounts");
    EXPECT_EQ(view.shownPage(), FramePage::settings);
    EXPECT_EQ(view.pageTitle(), "Accounts settings");
    EXPECT_EQ(view.highlightedRow(), "settings.accounts");
    EXPECT_EQ(view.rowIdentifiers().size(), 5u + 1u + 9u);
}

TEST(RootView, PickingRowsRoutesThroughTheHost)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    view.pickRow("models");
    EXPECT_EQ(host.state.modelsPage, "all");
    EXPECT_EQ(view.shownPage(), FramePage::models);
    view.pickRow("models.codex");
    EXPECT_EQ(host.state.modelsPage, "codex");
    EXPECT_EQ(view.pageTitle(), "Models \xC2\xB7 Codex");
    EXPECT_EQ(view.highlightedRow(), "models.codex");

    host.state.settingsSection = "about";
    view.pickRow("settings");
    EXPECT_EQ(host.state.settingsSection, "about");
    EXPECT_EQ(view.pageTitle(), "About settings");

    view.pickRow("weather.6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70");
    EXPECT_EQ(view.shownPage(), FramePage::weather);
    EXPECT_EQ(host.selectedLocations.size(), 1u);
    view.pickRow("weather.6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70");
    EXPECT_EQ(host.selectedLocations.size(), 1u); // already the weather place: the page only

    host.state.selection = "reports";
    view.reload();
    EXPECT_EQ(view.shownPage(), FramePage::overview);
    EXPECT_EQ(view.pageTitle(), "Reports");
    EXPECT_EQ(view.highlightedRow(), "");
}

TEST(RootView, ToggleSidebarCollapsesAndRestores)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    view.resize(1000, 700);
    view.show();
    EXPECT_TRUE(view.sidebarShown());
    view.handleCommand(MeterWindowCommand::toggleSidebar);
    EXPECT_FALSE(view.sidebarShown());
    EXPECT_FALSE(view.sidebar()->isVisible());
    view.handleCommand(MeterWindowCommand::toggleSidebar);
    EXPECT_TRUE(view.sidebar()->isVisible());
    EXPECT_GE(view.sidebar()->parentWidget()->width(), 170);
    EXPECT_LE(view.sidebar()->parentWidget()->width(), 240);
}

TEST(RootView, PageActionsDriveTheToolbarTheFlagsAndTheCommands)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    // The overview has the default actions: no buttons, both flags off.
    EXPECT_FALSE(view.refreshAction()->isVisible());
    EXPECT_FALSE(view.exportAction()->isVisible());
    EXPECT_FALSE(host.canRefresh);
    EXPECT_FALSE(host.canExport);

    int refreshed = 0;
    int exported = 0;
    view.setPageActions(FramePage::bandwidth, { [&] { ++refreshed; }, true, [&] { ++exported; }, true });
    view.pickRow("bandwidth");
    EXPECT_TRUE(view.refreshAction()->isVisible());
    EXPECT_TRUE(host.canRefresh);
    EXPECT_TRUE(host.canExport);
    view.handleCommand(MeterWindowCommand::refresh);
    view.exportAction()->trigger();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(exported, 1);
    EXPECT_EQ(view.refreshAction()->toolTip(), "Refresh current readings (Ctrl+R)");

    // The export becomes impossible while shown: button and flag follow at once.
    view.setPageActions(FramePage::bandwidth, { [&] { ++refreshed; }, true, [&] { ++exported; }, false });
    EXPECT_FALSE(view.exportAction()->isEnabled());
    EXPECT_FALSE(host.canExport);
    view.handleCommand(MeterWindowCommand::exportSelection);
    EXPECT_EQ(exported, 1);

    // Leaving for a page with defaults clears both flags.
    view.pickRow("overview");
    EXPECT_FALSE(host.canRefresh);
    EXPECT_FALSE(host.canExport);
    view.handleCommand(MeterWindowCommand::refresh);
    EXPECT_EQ(refreshed, 1);
}

// The Refresh and Export icons are the icon theme's, whose first read is costly: a window that
// opens on the overview, which shows neither button, leaves them unasked until a page shows one.
TEST(RootView, ToolbarIconsWaitForAButtonToShowThem)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    auto* toolbar = view.findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    auto* refreshButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(view.refreshAction()));
    ASSERT_NE(refreshButton, nullptr);
    EXPECT_TRUE(view.refreshAction()->icon().isNull());
    EXPECT_TRUE(view.exportAction()->icon().isNull());

    view.setPageActions(FramePage::bandwidth, { [] {}, true, [] {}, true });
    view.pickRow("bandwidth");
    for (QAction* action : { view.refreshAction(), view.exportAction() }) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(action->isVisible());
        EXPECT_FALSE(action->icon().isNull());
    }
    EXPECT_FALSE(refreshButton->icon().pixmap(16, 16).isNull());
}

// A page's own button stands first in the toolbar only while that page is shown, with the title
// the page last published.
TEST(RootView, PrimaryActionFollowsTheShownPageAndItsTitle)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    EXPECT_FALSE(view.primaryAction()->isVisible());
    auto* toolbar = view.findChild<QToolBar*>();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->actions().front(), view.primaryAction());

    bool editing = false;
    std::function<MeterPageActions()> overviewActions;
    overviewActions = [&] {
        MeterPageActions actions;
        actions.primary = MeterPageActions::Primary { editing ? "Done" : "Edit Overview", [&] {
                                                         editing = !editing;
                                                         view.setPageActions(FramePage::overview, overviewActions());
                                                     } };
        return actions;
    };
    view.setPageActions(FramePage::overview, overviewActions());
    EXPECT_TRUE(view.primaryAction()->isVisible());
    EXPECT_EQ(view.primaryAction()->text(), "Edit Overview");
    EXPECT_FALSE(view.refreshAction()->isVisible());

    view.primaryAction()->trigger();
    EXPECT_TRUE(editing);
    EXPECT_EQ(view.primaryAction()->text(), "Done");

    view.setPageActions(FramePage::bandwidth, { [] {}, true, [] {}, true });
    view.pickRow("bandwidth");
    EXPECT_FALSE(view.primaryAction()->isVisible());
    view.primaryAction()->trigger();
    EXPECT_TRUE(editing) << "a hidden button reaches no page";

    view.pickRow("overview");
    EXPECT_TRUE(view.primaryAction()->isVisible());
    EXPECT_EQ(view.primaryAction()->text(), "Done");
}

// The sidebar follows the keyboard as it follows the mouse: the arrow keys move the highlight and
// the page with it, Return picks the highlighted row.
TEST(RootView, ArrowKeysAndReturnPickRows)
{
    MemoryHost host = sampleHost();
    RootView view(host);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(view.sidebar(), key);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_Down);
    EXPECT_EQ(host.state.selection, "weather");
    EXPECT_EQ(view.shownPage(), FramePage::weather);
    // The weather page lists its place under its row; the highlight stays where the keys put it.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(host.state.selection, "weather");
    EXPECT_EQ(host.selectedLocations, std::vector<std::string> { "6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70" });
    EXPECT_EQ(view.highlightedRow(), "weather.6F1C3E2A-9B5D-4C7E-8A10-2B3C4D5E6F70");
    press(Qt::Key_Down);
    EXPECT_EQ(view.shownPage(), FramePage::bandwidth);
    EXPECT_EQ(view.pageTitle(), "Bandwidth");
    press(Qt::Key_Up);
    EXPECT_EQ(view.shownPage(), FramePage::weather);
}

// Without a saved place the weather store still names a selected location (the current location's
// placeholder), which has no row: no row is highlighted, and the arrow keys still reach the rows.
TEST(RootView, WithoutASavedPlaceNoRowIsHighlighted)
{
    MemoryHost host;
    host.state.selectedPlaceId = "00000000-0000-0000-0000-000000000000";
    RootView view(host);
    view.pickRow("weather");
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownPage(), FramePage::weather);
    EXPECT_EQ(view.highlightedRow(), "");
    QTest::keyClick(view.sidebar(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.highlightedRow().empty());
    EXPECT_NE(view.shownPage(), FramePage::weather);
}

// Return alone picks the highlighted row, also when the host's page moved away meanwhile.
TEST(RootView, ReturnPicksTheHighlightedRow)
{
    MemoryHost host = sampleHost();
    host.state.selection = "system";
    RootView view(host);
    host.state.selection = "overview"; // changed behind the frame's back, not yet reloaded
    QTest::keyClick(view.sidebar(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.state.selection, "system");
    EXPECT_EQ(view.shownPage(), FramePage::system);
}

// A place's name and subtitle come from outside: the row and its tooltip show them as they read.
TEST(RootView, PlaceNamesAreNeverMarkup)
{
    MemoryHost host = sampleHost();
    host.state.places[0].name = "<b>Oslo</b>";
    host.state.places[0].subtitle = "<i>Norway</i>";
    host.state.selection = "weather";
    RootView view(host);
    const QString expected = QStringLiteral("<b>Oslo</b>, <i>Norway</i>");
    int rows = 0;
    for (const QLabel* label : view.sidebar()->findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("<b>Oslo</b>"))
            continue;
        ++rows;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QString tip = label->parentWidget()->toolTip();
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), expected);
    }
    EXPECT_EQ(rows, 1);
}

// The sidebar's tiles and provider dots are coloured for the palette in force: a sidebar built
// under a light palette and then switched to a dark one draws them as one built under the dark
// palette. Drawn once when built, the weather and models tiles kept their light colours.
TEST(RootView, TheSidebarsIconsFollowThePalette)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::Base, QColor(20, 20, 22));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Text, Qt::black);
    // Every icon of the sidebar's rows as drawn, from the top.
    const auto icons = [](RootView& view) {
        view.resize(900, 600);
        view.show();
        QCoreApplication::processEvents();
        std::vector<QImage> drawn;
        for (QLabel* label : view.sidebar()->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                drawn.push_back(label->grab().toImage());
        return drawn;
    };
    MemoryHost host = sampleHost();
    host.state.selection = "models"; // the providers' rows, with their dots
    QApplication::setPalette(light);
    RootView switched(host);
    icons(switched);
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    const auto afterSwitch = icons(switched);
    RootView fresh(host);
    const auto built = icons(fresh);
    QApplication::setPalette(original);
    ASSERT_GE(built.size(), 6u) << "five tiles and the providers' dots";
    ASSERT_EQ(afterSwitch.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        const QPoint middle(built[i].width() / 2, built[i].height() / 2);
        EXPECT_TRUE(afterSwitch[i] == built[i])
            << "icon " << i << ": " << afterSwitch[i].pixelColor(middle).name().toStdString()
            << " where a fresh one draws " << built[i].pixelColor(middle).name().toStdString();
    }
}

} // namespace
} // namespace tallyvane
