/*
 * Drives the main window's menu as a user would, by triggering items of its Window menu by title,
 * and checks the effect on the window, the model's selection and the application's palette. Each
 * test calls build() once, with or without the developer items, before it reads or triggers
 * anything. The palette belongs to the whole application rather than to the window, so the fixture
 * remembers it and puts it back after each test.
 */
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/App/MainMenu.h"
#include "Tallyvane/App/MainWindow.h"
#include "Tallyvane/Model/tests/ModelFixture.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"

namespace tallyvane {
namespace {

// The main window and its menu over the central model, as the delegate builds them.
class MainMenuTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_window = std::make_unique<MainWindow>(model(), *m_defaults, m_events, m_panes);
    }
    void TearDown() override
    {
        QApplication::setPalette(m_formerPalette);
        // The window was built with references to the model and the store, so it has to go before
        // the base fixture takes those down.
        m_window.reset();
        ModelFixture::TearDown();
    }

    void build(std::optional<MainMenu::DeveloperItems> developer)
    {
        new MainMenu(*m_window, model(), m_events, std::move(developer)); // the window's child
    }
    // Null if the bar has no such menu. windowTitles() and trigger() use the result unchecked, so
    // build() has to come first.
    QMenu* windowMenu() const
    {
        for (QAction* top : m_window->menuBar()->actions()) {
            if (top->text() == QStringLiteral("Window"))
                return top->menu();
        }
        return nullptr;
    }
    // The Window menu's titles, a separator as "".
    std::vector<std::string> windowTitles() const
    {
        std::vector<std::string> titles;
        for (QAction* item : windowMenu()->actions())
            titles.push_back(item->isSeparator() ? std::string() : item->text().toStdString());
        return titles;
    }
    // The title must match exactly, middle dot included; it is read as UTF-8. A title not found
    // fails the test without stopping it.
    void trigger(const char* title) const
    {
        for (QAction* item : windowMenu()->actions()) {
            if (item->text() == QString::fromUtf8(title)) {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << title;
    }

    SettingsPaneSlots m_panes;
    QPalette m_formerPalette = QApplication::palette();
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainMenuTest, WithoutThePreviewFlagTheWindowMenuHoldsOnlyTheWindow)
{
    build(std::nullopt);
    EXPECT_EQ(windowTitles(), std::vector<std::string> { "Tallyvane" });
}

TEST_F(MainMenuTest, TheReviewItemsOpenEachDropdownAndExportInTheirOrder)
{
    std::vector<std::string> toggled;
    int exports = 0;
    build(MainMenu::DeveloperItems { .toggleDropdown = [&](const std::string& id) { toggled.push_back(id); },
        .exportDropdownImages = [&] { ++exports; } });
    // The empty strings are separators, so the comparison fixes the groups as well as the order of
    // the items.
    const std::vector<std::string> expected { "Tallyvane", "Cloudwick", "Trafficor", "Quotalune", "Pulsewell",
        "Export Dropdown Images", "", "Review \u00b7 Light", "Review \u00b7 Dark",
        "Review \u00b7 Increased contrast light", "Review \u00b7 Increased contrast dark", "", "Overview \u00b7 Narrow",
        "Overview \u00b7 Standard", "Current page \u00b7 Narrow", "Current page \u00b7 Standard" };
    EXPECT_EQ(windowTitles(), expected);

    for (const char* title : { "Cloudwick", "Trafficor", "Quotalune", "Pulsewell" })
        trigger(title);
    // The callback gets an id and not the title shown: triggering "Quotalune", third in the loop,
    // adds "models" as the third entry.
    EXPECT_EQ(toggled, (std::vector<std::string> { "weather", "bandwidth", "models", "system" }));
    trigger("Export Dropdown Images");
    EXPECT_EQ(exports, 1);
}

TEST_F(MainMenuTest, TheSizeItemsSetTheWindowsSizeAndOnlyTheOverviewItemsThePage)
{
    build(MainMenu::DeveloperItems { .toggleDropdown = [](const std::string&) {}, .exportDropdownImages = [] {} });
    // The size and the selected page expected after the item is triggered, starting from a
    // maximized window on "bandwidth".
    struct Case {
        const char* title;
        QSize size;
        const char* page;
    };
    const Case cases[] = {
        { "Current page \u00b7 Standard", { 900, 702 }, "bandwidth" },
        { "Current page \u00b7 Narrow", { 820, 600 }, "bandwidth" },
        { "Overview \u00b7 Standard", { 900, 702 }, "overview" },
        { "Overview \u00b7 Narrow", { 820, 600 }, "overview" },
    };
    for (const auto& [title, size, page] : cases) {
        // Page and window state are set again in each round, since the round before may have left
        // "overview" selected or the window already at the expected size. An Overview item then
        // has to change the page from "bandwidth", and a Current page item has to leave it.
        model().setSelection("bandwidth");
        m_window->showMaximized();
        trigger(title);
        EXPECT_EQ(m_window->size(), size) << title;
        EXPECT_EQ(model().state().selection, page) << title;
        EXPECT_TRUE(m_window->isVisible()) << title;
    }
}

// The menu bar lies inside the window: at the narrow size the page's scroll area, its down arrow
// included, still ends within the window rather than below its bottom edge.
TEST_F(MainMenuTest, AtTheNarrowSizeThePageEndsInsideTheWindow)
{
    build(MainMenu::DeveloperItems { .toggleDropdown = [](const std::string&) {}, .exportDropdownImages = [] {} });
    for (const char* page : { "bandwidth", "overview", "weather" }) {
        model().setSelection(page);
        trigger("Current page \u00b7 Narrow");
        // Lets pending layout work finish, so that the positions measured below belong to the new
        // size.
        QApplication::processEvents();
        ASSERT_EQ(m_window->size(), QSize(820, 600)) << page;
        ASSERT_GT(m_window->menuBar()->height(), 0) << page;
        // The page area and any scroll area in it (a page still loading has none).
        for (auto* area : m_window->findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisibleTo(m_window.get()))
                continue;
            // A point at the area's full height lies just below its last row, so an area flush
            // with the window's edge passes: one starting at 30 with a height of 570 ends at 600,
            // the window's height.
            const int bottom = area->mapTo(m_window.get(), QPoint(0, area->height())).y();
            EXPECT_LE(bottom, m_window->height()) << page << " " << area->metaObject()->className();
        }
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
        // From 30 with a height of 570 it gives 599, and the added 1 makes it comparable with the
        // height of 600.
        EXPECT_LE(m_window->centralWidget()->geometry().bottom() + 1, m_window->height()) << page;
    }
}

TEST_F(MainMenuTest, TheAppearanceItemsSetTheProgramsPaletteAndShowTheWindow)
{
    build(MainMenu::DeveloperItems { .toggleDropdown = [](const std::string&) {}, .exportDropdownImages = [] {} });
    // Both lambdas read the palette anew at each call, because every trigger below replaces it.
    const auto window = [] { return QApplication::palette().color(QPalette::Window); };
    const auto text = [] { return QApplication::palette().color(QPalette::WindowText); };

    // Pages take some colours when they are built, so the window's are built again.
    const QPointer<QWidget> former = m_window->centralWidget();
    model().setSelection("bandwidth");
    trigger("Review \u00b7 Dark");
    // Lightness runs from 0 to 255. The ordinary appearances need only be clearly dark or light,
    // so their exact shades may change; the increased contrast ones are held to pure black and
    // white.
    EXPECT_LT(window().lightness(), 80);
    EXPECT_GT(text().lightness(), 180);
    EXPECT_TRUE(m_window->isVisible());
    // A QPointer turns null when its widget is destroyed. No events are turned by the test after
    // the trigger, so the former pages must be gone when the item's action returns.
    EXPECT_TRUE(former.isNull());
    EXPECT_NE(m_window->centralWidget(), nullptr);
    EXPECT_EQ(model().state().selection, "bandwidth");

    trigger("Review \u00b7 Light");
    EXPECT_GT(window().lightness(), 180);
    EXPECT_LT(text().lightness(), 80);

    trigger("Review \u00b7 Increased contrast dark");
    EXPECT_EQ(window(), QColor(Qt::black));
    EXPECT_EQ(text(), QColor(Qt::white));
    EXPECT_EQ(QApplication::palette().color(QPalette::Mid), QColor(Qt::white)); // edges as strong as text

    trigger("Review \u00b7 Increased contrast light");
    EXPECT_EQ(window(), QColor(Qt::white));
    EXPECT_EQ(text(), QColor(Qt::black));
}

// The window built again under the new palette draws as one opened fresh under it: the focus left with
// the former pages, and the sidebar's picked row lost the focus frame a newly shown window draws on it.
TEST_F(MainMenuTest, AWindowBuiltAgainForAnAppearanceDrawsAsAFreshOne)
{
    QObject meters; // stands for the status items: with them the window shows its sidebar
    model().setPresentation(&meters);
    build(MainMenu::DeveloperItems { .toggleDropdown = [](const std::string&) {}, .exportDropdownImages = [] {} });
    // Gives the picture of the sidebar's current row, with the window made active first because
    // the focus frame depends on it. Without a sidebar or a current row the picture is null.
    const auto pickedRow = [](MainWindow& window) {
        window.activateWindow();
        QApplication::processEvents();
        auto* sidebar = window.findChild<QListWidget*>();
        if (!sidebar || !sidebar->currentItem())
            return QImage();
        return sidebar->viewport()->grab(sidebar->visualItemRect(sidebar->currentItem())).toImage();
    };
    // The second round starts from the dark palette the first one set, so a switch back to light
    // is covered too.
    for (const char* title : { "Review \u00b7 Dark", "Review \u00b7 Light" }) {
        m_window->showMainWindow();
        // The picture is dropped; the call is made to activate the window, so that it holds the
        // focus when the appearance changes.
        pickedRow(*m_window);
        trigger(title);
        const QImage switched = pickedRow(*m_window);
        // Hidden so that the fresh window does not compete with it for activation.
        m_window->hide();
        MainWindow fresh(model(), *m_defaults, m_events, m_panes);
        fresh.showMainWindow();
        const QImage opened = pickedRow(fresh);
        fresh.close();
        // A null picture on both sides would compare as equal, so one is ruled out here. If just
        // the switched one were null, the sizes would differ.
        ASSERT_FALSE(opened.isNull()) << title;
        ASSERT_EQ(switched.size(), opened.size()) << title;
        // Used for the failure message alone, to name one colour from each picture; the comparison
        // itself covers every pixel.
        const QPoint middle(opened.width() / 2, opened.height() / 4);
        EXPECT_TRUE(switched == opened) << title << ": " << QColor(switched.pixel(middle)).name().toStdString()
                                        << " where a fresh window draws "
                                        << QColor(opened.pixel(middle)).name().toStdString();
    }
    // The object is local to this test, while the model lives until TearDown, so the model must
    // let go of it first.
    model().setPresentation(nullptr);
}

} // namespace
} // namespace tallyvane
