#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"
#include "Tallyvane/Models/Widgets/ModelsChartLegend.h"
#include "Tallyvane/Models/Widgets/ModelsMenuPopover.h"
#include "Tallyvane/Models/Widgets/ModelsProviderCard.h"
#include "Tallyvane/Models/Widgets/ModelsStatusItem.h"
#include "Tallyvane/Models/tests/UsageStoreFixture.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

// The central model with readings of all three providers, the models store over it, and the
// dropdown or item over both, with texts in US English and UTC.
class ModelsDropdownTest : public UsageStoreTest {
protected:
    void SetUp() override
    {
        UsageStoreTest::SetUp();
        m_defaults->set("provider.gemini.enabled", { true });
    }
    void TearDown() override
    {
        m_page.reset();
        UsageStoreTest::TearDown();
    }
    void publishAll()
    {
        for (const char* kind : { "codex", "claude", "gemini" })
            model().setConnected(kind, true);
        publish(
            "claude", reading({ window("5 hours", 20, ahead(2 * 3'600)), window("7 days", 40, ahead(3 * 86'400)) }));
        publish("codex", reading({ window("7 days", 10, ahead(5 * 86'400)) }));
        publish(
            "gemini", reading({ window("Daily", 10, ahead(8 * 3'600)), window("Monthly", 30, ahead(20 * 86'400)) }));
    }
    ModelsMenuPopover::Services services()
    {
        return { .model = model(),
            .usage = store(),
            .clock = m_clock,
            .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() },
            .local = { [this](LocalUsageTool tool) { return tool == LocalUsageTool::codex ? m_ledger : nullptr; },
                [](LocalUsageTool tool) { return tool == LocalUsageTool::codex; } } };
    }
    ModelsMenuPopover& page()
    {
        if (!m_page)
            m_page = std::make_unique<ModelsMenuPopover>(services(),
                StatusDropdownHooks {
                    .close = {}, .onResize = [this] { ++m_resizes; }, .openWindow = [this] { ++m_opens; } });
        return *m_page;
    }
    std::vector<std::string> cardNames()
    {
        std::vector<std::string> names;
        for (auto* card : page().findChildren<ModelsProviderCard*>()) {
            if (card->isVisibleTo(&page()))
                names.push_back(card->objectName().toStdString());
        }
        return names;
    }
    // The card on show: a replaced one waits hidden for its deletion.
    ModelsProviderCard* card(const std::string& kind)
    {
        for (auto* card : page().findChildren<ModelsProviderCard*>(QString::fromStdString("card." + kind))) {
            if (card->isVisibleTo(&page()))
                return card;
        }
        return nullptr;
    }
    // The cards on show in their order, and every text each one holds.
    static std::vector<ModelsProviderCard*> shownCards(ModelsMenuPopover& dropdown)
    {
        std::vector<ModelsProviderCard*> cards;
        for (auto* card : dropdown.findChildren<ModelsProviderCard*>())
            if (card->isVisibleTo(&dropdown))
                cards.push_back(card);
        return cards;
    }
    static std::vector<std::string> cardTexts(ModelsMenuPopover& dropdown)
    {
        std::vector<std::string> texts;
        for (auto* card : shownCards(dropdown)) {
            texts.push_back(card->objectName().toStdString());
            for (auto* label : card->findChildren<QLabel*>())
                if (label->isVisibleTo(card))
                    texts.push_back(label->text().toStdString());
        }
        return texts;
    }
    // A Codex reading with `used` percent of its week, read now.
    void publishCodex(double used) { publish("codex", reading({ window("7 days", used, ahead(5 * 86'400)) })); }
    std::string chipOf(const std::string& kind)
    {
        auto* shown = card(kind);
        return shown ? shown->findChild<MenuChip*>("chip")->text().toStdString() : std::string();
    }

    std::shared_ptr<const LocalUsageHourIndex> m_ledger
        = std::make_shared<const LocalUsageHourIndex>(LocalUsageLedger { LocalUsageTool::codex });
    std::unique_ptr<ModelsMenuPopover> m_page;
    int m_resizes = 0;
    int m_opens = 0;
};

TEST_F(ModelsDropdownTest, ACardPerProviderOfEveryKindAndTheChartSection)
{
    publishAll();
    auto& dropdown = page();
    EXPECT_EQ(m_resizes, 1);
    auto names = cardNames();
    std::vector<std::string> expected;
    for (const auto* insights : dropdown.shown())
        expected.push_back("card." + insights->kind.rawValue);
    EXPECT_EQ(names, expected);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "card.claude", "card.codex", "card.gemini" }));

    // Claude: five-hour and weekly columns; Gemini: its two plain windows.
    auto* claude = card("claude");
    EXPECT_TRUE(claude->findChild<QWidget*>("window.5 hours"));
    EXPECT_TRUE(claude->findChild<QWidget*>("window.7 days"));
    EXPECT_TRUE(claude->findChild<QLabel*>("logo"));
    auto* gemini = card("gemini");
    EXPECT_TRUE(gemini->findChild<QWidget*>("window.Daily"));
    EXPECT_TRUE(gemini->findChild<QWidget*>("window.Monthly"));
    EXPECT_EQ(chipOf("codex"), "Plenty left");
    EXPECT_EQ(chipOf("gemini"), "On pace");

    EXPECT_TRUE(dropdown.chart()->isVisibleTo(&dropdown));
    EXPECT_EQ(dropdown.chart()->state().shown.size(), 3u);
    EXPECT_EQ(dropdown.legend()->content().entries.size(), 3u);
    EXPECT_TRUE(dropdown.legend()->content().forecastNote);

    auto* footer = dropdown.findChild<MenuFooter*>();
    ASSERT_TRUE(footer);
    footer->openButton()->click();
    EXPECT_EQ(m_opens, 1);
    // It ticks while shown only: kept hidden between openings, it reloads as it is shown.
    EXPECT_EQ(dropdown.tick().interval(), 30'000);
    EXPECT_FALSE(dropdown.tick().isActive()) << "never shown";
    dropdown.setAttribute(Qt::WA_DontShowOnScreen);
    dropdown.show();
    EXPECT_TRUE(dropdown.tick().isActive());
    dropdown.hide();
    EXPECT_FALSE(dropdown.tick().isActive()) << "hidden";
}

// Settings → Models → Dropdown history places the chart above or below the cards, or leaves it
// out, and leaves a provider out of the graph and its legend.
// Each window's caption-sized label and its 20-point percentage stand on one text baseline: the
// label's first letter ends on the device row where the percentage's first digit does.
TEST_F(ModelsDropdownTest, EachWindowsLabelAndPercentShareABaseline)
{
    publishAll();
    auto& dropdown = page();
    dropdown.show();
    QApplication::processEvents();
    const QImage image = DrawnText::drawnAtTwice(dropdown);
    keepPixelShot(image, QStringLiteral("models-dropdown-cards"));
    int measured = 0;
    for (auto* card : shownCards(dropdown))
        for (auto* percent : card->findChildren<QLabel*>(QStringLiteral("percent"))) {
            const auto* heading = percent->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).front();
            SCOPED_TRACE(heading->text().toStdString() + " " + percent->text().toStdString());
            ASSERT_NE(heading, percent);
            const auto [label, figure] = DrawnText::feet(image, dropdown, *heading, *percent);
            ASSERT_GE(label, 0);
            ASSERT_GE(figure, 0);
            EXPECT_LE(std::abs(label - figure), 1) << "feet at " << label << " and " << figure << " (device pixels)";
            ++measured;
        }
    EXPECT_EQ(measured, 5); // Claude's two windows, Codex's week, Gemini's two
}

TEST_F(ModelsDropdownTest, TheDropdownHistorySettingsPlaceAndFilterTheChart)
{
    publishAll();
    auto& dropdown = page();
    const auto shownBlocks = [&dropdown] {
        std::vector<QWidget*> blocks;
        for (int i = 0; i < dropdown.blocks()->count(); ++i)
            if (auto* block = dropdown.blocks()->itemAt(i)->widget(); block && block->isVisibleTo(&dropdown))
                blocks.push_back(block);
        return blocks;
    };
    QWidget* cards = dropdown.findChild<QWidget*>("cards");
    QWidget* header = dropdown.findChild<MenuSectionHeader*>();
    QWidget* chart = dropdown.chart();
    QWidget* legend = dropdown.legend();
    QWidget* footer = dropdown.findChild<MenuFooter*>();
    EXPECT_EQ(shownBlocks(), (std::vector<QWidget*> { cards, header, chart, legend, footer }));

    m_defaults->set("modelHistoryPosition", { std::string("top") });
    m_defaults->set("modelGraph.gemini", { false });
    dropdown.reload();
    EXPECT_EQ(shownBlocks(), (std::vector<QWidget*> { header, chart, legend, cards, footer }));
    EXPECT_EQ(dropdown.chart()->state().shown.size(), 2u);
    EXPECT_EQ(dropdown.legend()->content().entries.size(), 2u);
    EXPECT_TRUE(card("gemini")) << "the graph's switch leaves the card";

    m_defaults->set("modelShowHistory", { false });
    dropdown.reload();
    EXPECT_EQ(shownBlocks(), (std::vector<QWidget*> { cards, footer }));
}

// The chart draws lines only, whatever "Shade below lines" holds (on when nothing is stored): below
// a provider's step line the plot stays bare. Light and dark, 1x and 2x.
TEST_F(ModelsDropdownTest, TheChartLeavesTheAreaBelowALineBare)
{
    publishAll();
    m_clock.advance(Seconds(36 * 3'600));
    m_defaults->set("modelGraph.codex", { false });
    m_defaults->set("modelGraph.gemini", { false });
    auto& dropdown = page();
    for (const bool stored : { false, true }) {
        if (stored)
            m_defaults->set("modelHistoryShade", { true });
        dropdown.reload();
        ModelsAllowanceChart& chart = *dropdown.chart();
        chart.resize(320, 132);
        const auto content = chart.content();
        ASSERT_EQ(content.series.size(), 1u);
        const QPolygonF& line = content.series.front().line;
        ASSERT_GE(line.size(), 2);
        // The level run into `now`, 36 hours long: its middle, and the plot's floor below it.
        const QPointF from = line[line.size() - 2];
        const QPointF to = line.back();
        ASSERT_EQ(from.y(), to.y());
        ASSERT_GT(to.x() - from.x(), 60);
        const double x = (from.x() + to.x()) / 2;
        for (const ChartPixels::Look& look : ChartPixels::kLooks) {
            SCOPED_TRACE(look.name() + (stored ? ", shade stored on" : ", nothing stored"));
            const ChartPixels::AppearanceScope scope(look.appearance);
            const QImage image = ChartPixels::render(chart, look.ratio);
            const QColor paper = ChartPixels::background(look.appearance);
            const int column = int(x * look.ratio);
            EXPECT_TRUE(ChartPixels::inked(image, QPoint(column, int(to.y() * look.ratio)), paper)) << "the line";
            int bare = 0;
            int rows = 0;
            for (int y = int((to.y() + 3) * look.ratio); y < int((content.plotHeight - 6) * look.ratio); ++y, ++rows)
                bare += !ChartPixels::inked(image, QPoint(column, y), paper, 6);
            EXPECT_GT(rows, 20);
            EXPECT_EQ(bare, rows);
        }
    }
}

// The dropdown's records are made with the local usage, as the models page's are.
TEST_F(ModelsDropdownTest, TheInsightsReadTheLocalUsage)
{
    publishAll();
    const auto& all = page().insights();
    const auto codex = std::ranges::find_if(all, [](const ModelInsights& i) { return i.kind == ModelKind::codex(); });
    ASSERT_NE(codex, all.end());
    EXPECT_EQ(codex->ledger, m_ledger);
    EXPECT_TRUE(codex->logConnected);
}

// Without a reading the footer waits for one only while a provider is connected to give it.
TEST_F(ModelsDropdownTest, WithoutAReadingTheFooterWaitsOnlyForAConnectedProvider)
{
    const auto footerText = [this] { return page().findChild<MenuFooter*>()->refreshButton()->text().toStdString(); };
    EXPECT_EQ(footerText(), "No provider connected");
    model().setConnected("codex", true);
    page().reload();
    EXPECT_EQ(footerText(), "Waiting for a reading");
    for (const char* kind : { "codex", "claude", "gemini" })
        m_defaults->set(std::string("provider.") + kind + ".enabled", { false });
    page().reload();
    EXPECT_EQ(footerText(), "No provider switched on");
}

// A connected provider whose reads fail says why in its card once no read runs, and waits again
// while the next one runs.
TEST_F(ModelsDropdownTest, ACardWithoutAReadingSaysWhyOnceItsReadFailed)
{
    model().setConnected("codex", true);
    const auto shows = [this](const std::string& text) {
        page().reload();
        const auto texts = cardTexts(page());
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(shows("Waiting for a usage reading"));

    model().setModelMessage("codex", "Couldn't reach the Codex usage service.");
    EXPECT_TRUE(shows("Couldn't reach the Codex usage service."));
    EXPECT_FALSE(shows("Waiting for a usage reading"));

    model().setModelBusy("codex", true);
    EXPECT_TRUE(shows("Waiting for a usage reading"));
    model().setModelBusy("codex", false);
    EXPECT_TRUE(shows("Couldn't reach the Codex usage service."));
}

TEST_F(ModelsDropdownTest, AllProvidersOffLeaveTheTwoTextsAndTheFooter)
{
    publishAll();
    for (const char* kind : { "codex", "claude", "gemini" })
        m_defaults->set(std::string("provider.") + kind + ".enabled", { false });
    auto& dropdown = page();
    EXPECT_TRUE(cardNames().empty());
    std::vector<std::string> shownTexts;
    for (auto* label : dropdown.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&dropdown) && label->parentWidget() == &dropdown)
            shownTexts.push_back(label->text().toStdString());
    }
    EXPECT_EQ(shownTexts,
        (std::vector<std::string> {
            "All providers are off", "Turn them on in Settings \u2192 Models \u2192 Providers." }));
    EXPECT_FALSE(dropdown.chart()->isVisibleTo(&dropdown));
    EXPECT_FALSE(dropdown.legend()->isVisibleTo(&dropdown));
    EXPECT_TRUE(dropdown.findChild<MenuFooter*>()->isVisibleTo(&dropdown));
}

TEST_F(ModelsDropdownTest, TheRangeRedrawsOnlyTheChartSection)
{
    publishAll();
    auto& dropdown = page();
    auto* codex = card("codex");
    const auto now = dropdown.now();
    m_clock.advance(Seconds(5));

    dropdown.rangePicker()->group()->button(1)->click();
    EXPECT_EQ(dropdown.range(), ModelsMenuRange::day);
    EXPECT_EQ(m_defaults->text("models.menu.range"), "24h");
    EXPECT_EQ(dropdown.chart()->state().range, ModelsMenuRange::day);
    EXPECT_FALSE(dropdown.legend()->content().forecastNote);
    // No reload: the same cards and the same `now`.
    EXPECT_EQ(card("codex"), codex);
    EXPECT_EQ(dropdown.now(), now);
    EXPECT_EQ(m_resizes, 1);

    // The stored choice is read by the next dropdown.
    m_page.reset();
    EXPECT_EQ(page().range(), ModelsMenuRange::day);
    EXPECT_EQ(page().rangePicker()->group()->checkedId(), 1);
}

TEST_F(ModelsDropdownTest, NewReadingsReloadAndHoverSurvivesTheReload)
{
    publishAll();
    auto& dropdown = page();
    dropdown.setAttribute(Qt::WA_DontShowOnScreen);
    dropdown.show(); // hidden, it reloads as it is next shown
    const auto first = dropdown.now();
    dropdown.chart()->setHover(first - Seconds(3'600));
    ASSERT_TRUE(dropdown.legend()->content().hoverTime);

    // A preference change is no new reading.
    m_clock.advance(Seconds(10));
    store().preferences().setShadesHistory(false);
    EXPECT_EQ(dropdown.now(), first);

    publish("codex", reading({ window("7 days", 95, ahead(5 * 86'400)) }));
    EXPECT_EQ(dropdown.now(), first + Seconds(10));
    EXPECT_EQ(m_resizes, 2);
    EXPECT_TRUE(chipOf("codex").starts_with("May hit cap ")) << chipOf("codex");
    EXPECT_EQ(dropdown.chart()->hover(), first - Seconds(3'600));
    EXPECT_TRUE(dropdown.legend()->content().hoverTime);
}

// The pointer a quarter across the week's chart hovers the time a quarter into its seven days (three
// before now, four after), which the legend reads out; the pointer leaving clears both.
TEST_F(ModelsDropdownTest, ThePointerHoversTheTimeUnderItUntilItLeaves)
{
    publishAll();
    auto& dropdown = page();
    ASSERT_EQ(dropdown.range(), ModelsMenuRange::week);
    auto* chart = dropdown.chart();
    chart->resize(280, chart->sizeHint().height());
    chart->updateHover(280 / 4.0);
    ASSERT_TRUE(chart->hover());
    EXPECT_NEAR(unixSeconds(*chart->hover()), unixSeconds(dropdown.now()) - 1.25 * 86'400, 1e-3);
    EXPECT_TRUE(dropdown.legend()->content().hoverTime);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->hover(), std::nullopt);
    EXPECT_FALSE(dropdown.legend()->content().hoverTime);
}

// New figures of the same providers, by new readings and by the 30-s tick: the cards, the footer and
// every other widget stay the objects they were, so the focus and the chart's hover stay; the
// cards follow the new order and read as a fresh dropdown's.
TEST_F(ModelsDropdownTest, NewFiguresOfTheSameProvidersUpdateTheWidgetsInPlace)
{
    publishAll();
    auto& dropdown = page();
    dropdown.show();
    dropdown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dropdown));
    auto* footer = dropdown.findChild<MenuFooter*>();
    ASSERT_TRUE(footer);
    footer->refreshButton()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), footer->refreshButton());
    dropdown.chart()->setHover(dropdown.now() - Seconds(3'600));
    const auto cards = shownCards(dropdown);
    ASSERT_EQ(cards.size(), 3u);
    // Guarded: a widget made after one was deleted can take its address.
    const std::vector<QPointer<QWidget>> guarded(cards.begin(), cards.end());
    drainEvents();
    const auto widgets = dropdown.findChildren<QWidget*>().size();

    std::vector<std::string> orders;
    for (int i = 0; i < 100; ++i) {
        m_clock.advance(Seconds(30));
        if (i % 4 == 2)
            dropdown.reload(); // the tick
        else
            publishCodex(5 + (i * 37) % 90);
        drainEvents();
        orders.push_back(cardNames().front());
    }
    EXPECT_EQ(dropdown.findChildren<QWidget*>().size(), widgets);
    auto now = shownCards(dropdown);
    std::ranges::sort(now);
    auto before = cards;
    std::ranges::sort(before);
    EXPECT_EQ(now, before);
    EXPECT_TRUE(std::ranges::all_of(guarded, [](const auto& card) { return !card.isNull(); }));
    EXPECT_EQ(dropdown.findChild<MenuFooter*>(), footer);
    EXPECT_EQ(QApplication::focusWidget(), footer->refreshButton());
    EXPECT_TRUE(dropdown.chart()->hover());
    // Codex's figure moved it to the top and away again.
    EXPECT_TRUE(std::ranges::count(orders, "card.codex") > 0 && std::ranges::count(orders, "card.codex") < 100);

    // The last step a new reading, so both work from records made now.
    ModelsMenuPopover fresh(services(), {});
    EXPECT_EQ(cardTexts(dropdown), cardTexts(fresh));
    EXPECT_EQ(footer->refreshButton()->text(), fresh.findChild<MenuFooter*>()->refreshButton()->text());
}

// Switching a provider off and on again takes away and brings back its card alone.
TEST_F(ModelsDropdownTest, AProviderSwitchedOffOrOnChangesOnlyItsCard)
{
    publishAll();
    auto& dropdown = page();
    drainEvents();
    const auto widgets = dropdown.findChildren<QWidget*>().size();
    const QPointer<QWidget> claude = card("claude");
    const QPointer<QWidget> codex = card("codex");
    auto* gemini = card("gemini");
    const auto geminiWidgets = gemini->findChildren<QWidget*>().size() + 1;

    m_defaults->set("provider.gemini.enabled", { false });
    dropdown.reload();
    drainEvents();
    EXPECT_EQ(dropdown.findChildren<QWidget*>().size(), widgets - geminiWidgets);
    EXPECT_EQ(card("claude"), claude);
    EXPECT_EQ(card("codex"), codex);
    EXPECT_EQ(card("gemini"), nullptr);

    m_defaults->set("provider.gemini.enabled", { true });
    dropdown.reload();
    drainEvents();
    EXPECT_EQ(dropdown.findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(card("claude"), claude);
    EXPECT_EQ(card("codex"), codex);
    ASSERT_NE(card("gemini"), nullptr);
    std::vector<std::string> expected;
    for (const auto* insights : dropdown.shown())
        expected.push_back("card." + insights->kind.rawValue);
    EXPECT_EQ(cardNames(), expected);
    ModelsMenuPopover fresh(services(), {});
    EXPECT_EQ(cardTexts(dropdown), cardTexts(fresh));
}

TEST_F(ModelsDropdownTest, StatusItemImageTooltipAndVisibility)
{
    publishAll();
    ModelsStatusItem item(services());
    EXPECT_EQ(item.id(), "models");
    EXPECT_TRUE(item.visible());
    const StatusItemContext context {
        .pixelRatio = 2, .foreground = Qt::black, .nowUnixSeconds = 0, .slot = { 22, 22 }
    };
    const auto face = item.render(context);
    EXPECT_FALSE(face.image.isNull());
    EXPECT_EQ(face.image.devicePixelRatio(), 2);
    EXPECT_EQ(face.toolTip.toStdString(), "Quotalune\n" + store().menuBarItems());
    EXPECT_NE(store().menuBarItems(), "QL");

    const auto before = item.renderKey(context);
    publish("codex", reading({ window("7 days", 96, ahead(5 * 86'400)) }));
    const auto changed = item.renderKey(context);
    EXPECT_NE(changed, before);
    EXPECT_EQ(item.renderKey(context), changed) << "nothing new, nothing to draw";

    // The clock alone turns the readings stale (twice the 180-s interval after them): the key and
    // the tooltip follow at that moment, not before.
    m_clock.advance(Seconds(2 * 180 - 60));
    EXPECT_EQ(item.renderKey(context), changed) << "exactly twice the interval old is not stale";
    m_clock.advance(Seconds(1));
    EXPECT_NE(item.renderKey(context), changed);
    EXPECT_EQ(item.toolTip(), "Quotalune\n" + store().menuBarItems());
    EXPECT_NE(item.toolTip().find("C! 96%"), std::string::npos) << item.toolTip();

    store().preferences().setMenuMode(MenuBarDisplayMode::iconOnly);
    EXPECT_NE(item.renderKey(context), changed);
    EXPECT_EQ(item.imageText(), "");
    EXPECT_EQ(item.imageOptions(Qt::black).iconMode, MenuBarIconMode::statusIcon);
    EXPECT_EQ(item.toolTip(), "Quotalune\nIcon only");

    auto settings = model().state().settings;
    settings.models.visible = false;
    model().setSettings(settings);
    EXPECT_FALSE(item.visible());

    std::unique_ptr<QWidget> dropdown(item.makeDropdown({}));
    EXPECT_TRUE(dynamic_cast<ModelsMenuPopover*>(dropdown.get()));
}

// No pane offers the font size, the status icon beside the figures or the provider labels: values
// stored before are not read, and a wide slot draws exactly the face of the defaults.
TEST_F(ModelsDropdownTest, ChoicesNoPaneOffersLeaveTheFaceAtItsDefaults)
{
    publishAll();
    ModelsStatusItem item(services());
    const StatusItemContext wide { .pixelRatio = 1, .foreground = Qt::black, .nowUnixSeconds = 0, .slot = { 400, 22 } };
    const auto plain = item.render(wide).image;
    const auto key = item.renderKey(wide);
    m_defaults->set("modelMenuFont", { std::string("large") });
    m_defaults->set("modelMenuIcon", { std::string("statusIcon") });
    m_defaults->set("modelMenuLabels", { std::string("letters") });
    EXPECT_EQ(item.renderKey(wide), key);
    EXPECT_EQ(item.render(wide).image, plain);
    const auto options = item.imageOptions(Qt::black);
    EXPECT_EQ(options.fontSize, kDefaultMenuBarFontSize);
    EXPECT_EQ(options.iconMode, kDefaultMenuBarIconMode);
    EXPECT_EQ(options.labelStyle, kDefaultMenuBarLabelStyle);
}

// Icon only: the panel gives a square slot (22 to 48 px); the face is that square, so the panel
// neither stretches a narrow image nor pads it, and the status symbol spans most of it.
TEST_F(ModelsDropdownTest, TheIconOnlyFaceIsTheSlotsSquare)
{
    publishAll();
    store().preferences().setMenuMode(MenuBarDisplayMode::iconOnly);
    ModelsStatusItem item(services());
    for (const QColor& ink : { QColor(Qt::black), QColor(Qt::white) })
        for (const qreal ratio : { 1.0, 2.0 })
            for (const double side : { 22.0, 24.0, 30.0, 36.0, 48.0 }) {
                SCOPED_TRACE(
                    ink.name().toStdString() + " at " + std::to_string(ratio) + "x in " + std::to_string(int(side)));
                const StatusItemContext context {
                    .pixelRatio = ratio, .foreground = ink, .nowUnixSeconds = 0, .slot = { side, side }
                };
                const QImage face = item.render(context).image;
                ASSERT_EQ(face.deviceIndependentSize(), QSizeF(side, side));
                // On the panel's plate: the light ink on a dark one, the dark on a light one.
                const QColor plate = ink == Qt::black ? QColor(Qt::white) : QColor(40, 40, 40);
                QImage shown(face.size(), QImage::Format_ARGB32);
                shown.setDevicePixelRatio(face.devicePixelRatio());
                shown.fill(plate);
                QPainter painter(&shown);
                painter.drawImage(0, 0, face);
                painter.end();
                ChartPixels::keep(shown.scaled(shown.size() * 4),
                    "icon-only face " + ink.name().toStdString() + " " + std::to_string(int(side)) + " at "
                        + std::to_string(int(ratio)) + "x");
                const QRect drawn = ChartPixels::inkBounds(shown, shown.rect(), plate);
                // The symbol, wider than tall, spans most of the slot.
                EXPECT_GE(drawn.width(), 0.7 * shown.width()) << "drawn " << drawn.width() << " px wide";
                EXPECT_GE(drawn.height(), 0.4 * shown.height()) << "drawn " << drawn.height() << " px tall";
                EXPECT_LE(std::abs(drawn.center().x() - shown.rect().center().x()), 0.1 * shown.width());
                EXPECT_LE(std::abs(drawn.center().y() - shown.rect().center().y()), 0.1 * shown.height());
            }
}

// The whole dropdown open while the desktop turns dark or light: cards, chart, legend and footer
// (its link in the readable link colour the program gives each appearance) take the new
// appearance's colours at once, as a dropdown opened in it.
TEST_F(ModelsDropdownTest, ALiveAppearanceSwitchRedrawsTheDropdownAsAFreshDropdown)
{
    publishAll();
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        SCOPED_TRACE(to == Appearance::dark ? "to dark" : "to light");
        const auto build = [&] { return std::make_unique<ModelsMenuPopover>(services(), StatusDropdownHooks {}); };
        const QSize size = page().sizeHint();
        EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, size, build, "models dropdown", withReadableLinks), 0);
    }
}

TEST(ModelsProviderCardTest, ProviderTextsShowAsTheyRead)
{
    // Window titles and account labels come from outside: markup in them is shown, not applied.
    ModelsMenuCard::Card content { .kind = { "claude.team" },
        .title = "Claude \u00b7 <b>Team</b>",
        .chip = { "On pace", ChipTone::plain },
        .opacity = 1,
        .columns = { { .title = "<i>Daily</i>",
            .label = "<i>Daily</i>",
            .percent = "12%",
            .fraction = 0.12,
            .marker = std::nullopt,
            .help = "",
            .reset = { "Resets <u>soon</u>", "" } } },
        .emptyText = "" };
    ModelsProviderCard card(content);
    std::vector<std::string> marked;
    for (auto* label : card.findChildren<QLabel*>()) {
        if (label->text().contains('<')) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            marked.push_back(label->text().toStdString());
        }
    }
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (std::vector<std::string> { "<i>Daily</i>", "Claude \u00b7 <b>Team</b>", "Resets <u>soon</u>" }));
    // A further Claude account shows the Claude logo.
    EXPECT_TRUE(card.findChild<QLabel*>("logo"));
}

// A card given later contents reads as a card made from them; its window columns stay the same
// widgets while their titles do.
TEST(ModelsProviderCardTest, LaterContentsReadAsAFreshCard)
{
    const auto column = [](const char* title, const char* percent, double fraction) {
        return ModelsMenuCard::Column { .title = title,
            .label = title,
            .percent = percent,
            .fraction = fraction,
            .marker = 0.5,
            .help = std::string("Pace of ") + title,
            .reset = { "Resets 4:41 PM", "1 h" } };
    };
    const ModelsMenuCard::Card first { .kind = ModelKind::gemini(),
        .title = "Gemini",
        .chip = { "On pace", ChipTone::plain },
        .opacity = 1,
        .columns = { column("Daily", "10%", 0.1), column("Monthly", "30%", 0.3) },
        .emptyText = "" };
    auto figures = first;
    figures.chip = { "May hit cap Wed", ChipTone::warn };
    figures.columns = { column("Daily", "64%", 0.64), column("Monthly", "71%", 0.71) };
    auto fewer = figures;
    fewer.columns = { column("Weekly", "12%", 0.12) };
    auto waiting = first;
    waiting.columns.clear();
    waiting.emptyText = "Waiting for a reading";
    waiting.opacity = 0.5;

    const auto shown = [](const ModelsProviderCard& card) {
        std::vector<std::string> texts;
        for (auto* label : card.findChildren<QLabel*>())
            if (!label->isHidden())
                texts.push_back(label->text().toStdString());
        for (auto* bar : card.findChildren<MenuMeterBar*>())
            texts.push_back(bar->toolTip().toStdString());
        texts.push_back(std::to_string(int(card.findChild<MenuChip*>("chip")->tone())));
        texts.push_back(card.graphicsEffect() ? "dimmed" : "plain");
        return texts;
    };
    ModelsProviderCard card(first);
    auto* daily = card.findChild<QWidget*>("window.Daily");
    const std::vector<const ModelsMenuCard::Card*> steps { &figures, &fewer, &waiting, &first };
    for (const auto* next : steps) {
        card.setCard(*next);
        ModelsProviderCard fresh(*next);
        EXPECT_EQ(shown(card), shown(fresh));
        EXPECT_EQ(card.findChildren<QWidget*>().size(), fresh.findChildren<QWidget*>().size());
        if (next == &figures) {
            EXPECT_EQ(card.findChild<QWidget*>("window.Daily"), daily);
        }
    }
}

// The desktop turning dark or light while the dropdown is open: a card's meter bars, their
// markers, its chip and the rest of the card, dimmed or not, take the new appearance's colours at
// once, as a card built in it.
TEST(ModelsProviderCardTest, ALiveAppearanceSwitchRedrawsTheCardAsAFreshCard)
{
    const auto column = [](const char* title, double fraction) {
        return ModelsMenuCard::Column { .title = title,
            .label = title,
            .percent = "55%",
            .fraction = fraction,
            .marker = 0.4,
            .help = "",
            .reset = { "Resets 4:41 PM", "1 h" } };
    };
    // A fresh card with a good chip, and a dimmed one (an old reading) with a warning.
    const struct {
        ModelKind kind;
        ModelsMenuCard::Chip chip;
        double opacity;
    } cases[] = { { ModelKind::codex(), { "Plenty left", ChipTone::good }, 1 },
        { ModelKind::claude(), { "Close to cap", ChipTone::warn }, 0.7 } };
    for (const auto& [kind, chip, opacity] : cases)
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            SCOPED_TRACE(kind.rawValue + (to == Appearance::dark ? " to dark" : " to light"));
            const ModelsMenuCard::Card content { .kind = kind,
                .title = kind.displayName(),
                .chip = chip,
                .opacity = opacity,
                .columns = { column("5-hour", 0.7), column("Weekly", 0.55) },
                .emptyText = "" };
            // In a dropdown as its page holds it: a widget rendered alone leaves out its own dimming.
            const auto build = [&] {
                auto page = std::make_unique<QWidget>();
                auto* layout = new QVBoxLayout(page.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new ModelsProviderCard(content));
                return page;
            };
            EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(to, { 360, 110 }, build, "provider card " + kind.rawValue), 0);
        }
}

} // namespace
} // namespace tallyvane
