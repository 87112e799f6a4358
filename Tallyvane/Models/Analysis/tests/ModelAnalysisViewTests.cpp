// The page laid out offscreen over a real central model and models store: which sections each
// choice shows, the width rules, and the page actions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <map>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Analysis/AnalysisSections.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"
#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"
#include "Tallyvane/Models/Plots/ModelConsumptionPlotView.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/TestSupport/Contrast.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

using namespace analysistest;

// Whether `widget` is shown in `page` or will be once the event loop runs: nothing up to the page was
// hidden, as the workspaces not chosen are. Widgets a redraw just added are shown by the event loop.
bool shownIn(const QWidget* widget, const QWidget* page)
{
    for (const QWidget* up = widget; up && up != page; up = up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

class ModelAnalysisViewTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        // Two days of readings every five minutes for Codex and Claude, one Gemini reading.
        for (int step = 0; step < 2 * 288; ++step) {
            if (step > 0)
                m_clock.advance(Seconds(300));
            const double used = step / 8.0;
            publish("codex",
                reading({ window("5 hours", std::fmod(used, 100), ahead(3'600)),
                            window("7 days", used / 6, ahead(5 * kDay)) },
                    30));
            publish("claude", reading({ window("7 days", used / 8, ahead(4 * kDay)) }, 30));
        }
        publish("gemini", reading({ window("Weekly", 12, ahead(2 * kDay)) }));
    }
    void TearDown() override
    {
        m_view.reset();
        AnalysisTest::TearDown();
    }
    // A page over the fixture's model and store, shown at `size`.
    std::unique_ptr<ModelAnalysisView> page(QSize size, bool detailsExpanded = false)
    {
        auto built = std::make_unique<ModelAnalysisView>(ModelAnalysisView::Services { .model = model(),
            .store = store(),
            .defaults = *m_defaults,
            .clock = m_clock,
            .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
        built->resize(size);
        if (detailsExpanded)
            built->setDetailsExpanded(true);
        built->show();
        return built;
    }
    ModelAnalysisView& view(int width = 1000)
    {
        if (!m_view) {
            m_view = page({ width, 900 });
        } else if (m_view->width() != width) {
            m_view->resize(width, 900);
        }
        m_view->redraw();
        return *m_view;
    }
    // The shown widget of that name: the workspaces not chosen stay in the page, hidden.
    template <class T = QWidget> T* find(const char* name)
    {
        m_view->redraw();
        for (auto* widget : m_view->widget()->findChildren<T*>(QString::fromLatin1(name)))
            if (shownIn(widget, m_view->widget()))
                return widget;
        return nullptr;
    }
    bool shows(const QString& text) { return labelTexts(m_view->widget()).contains(text); }

    static QStringList labelTexts(const QWidget* widget)
    {
        QStringList texts;
        for (const auto* label : widget->findChildren<QLabel*>())
            if (shownIn(label, widget))
                texts << label->text();
        return texts;
    }

    std::unique_ptr<ModelAnalysisView> m_view;
};

TEST_F(ModelAnalysisViewTest, ConsumptionTopicShowsChartInspectorAndCompactDrivers)
{
    view();
    ASSERT_NE(m_view->consumptionChart(), nullptr);
    EXPECT_NE(find("consumptionPlot"), nullptr);
    EXPECT_FALSE(m_view->consumptionChart()->content().series.empty());
    ASSERT_NE(find("inspector"), nullptr);
    EXPECT_TRUE(shows(QStringLiteral("Codex \u00b7 now")));
    EXPECT_NE(find("usageDrivers"), nullptr);
    EXPECT_NE(find("alignmentPicker"), nullptr) << "the five-hour window has cycles";
    // Side by side from 760 points: the inspector is 220 wide.
    view(800);
    EXPECT_EQ(find("inspector")->parentWidget()->width(), 220);

    // The drivers summary hands over to the activity explorer.
    find("usageDrivers")->findChild<QAbstractButton*>("exploreActivity")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->frame().settings().workspace(), "activity");
    EXPECT_NE(find("activityExplorer"), nullptr);
}

TEST_F(ModelAnalysisViewTest, EachShowingChecksTheStoredSettingsAgain)
{
    view();
    m_view->hide();
    // Written while the page is away, by another page or an older release.
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 14.0 });
    m_defaults->set(ModelAnalysisSettings::kTopicKey, { std::string("forecast") });
    m_view->show();
    EXPECT_EQ(*m_defaults->number(ModelAnalysisSettings::kDaysKey), 7);
    EXPECT_EQ(m_view->frame().settings().topic(), "consumption");
    // The rebuilt history spans the corrected week, not fourteen days.
    const auto [from, to] = m_view->frame().domain();
    EXPECT_EQ(std::chrono::duration<double>(to - from).count(), 7 * 86'400.0);
}

TEST_F(ModelAnalysisViewTest, CompareColumnsFollowTheWidth)
{
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("compare") });
    for (const auto& [width, columns] : std::vector<std::pair<int, int>> { { 1000, 3 }, { 700, 2 }, { 500, 1 } }) {
        view(width);
        auto* grid = find("compareGrid");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(static_cast<QGridLayout*>(grid->layout())->columnCount(), columns) << width;
    }
    // Every kind has a column; activating Gemini opens its analysis.
    view(1000);
    auto* gemini = find<QAbstractButton>("compare:gemini");
    ASSERT_NE(gemini, nullptr);
    gemini->click();
    EXPECT_EQ(m_view->frame().settings().provider(), "Gemini");
    EXPECT_EQ(m_view->frame().settings().workspace(), "analysis");
}

TEST_F(ModelAnalysisViewTest, DetailsShowTheChosenPageAndActionsFollowTheWorkspace)
{
    view().setDetailsExpanded(true);
    m_view->redraw();
    auto* ledger = find<QTableView>("readingLedger");
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->model()->rowCount(), static_cast<int>(m_view->frame().visibleRows().size()));
    m_defaults->set(ModelAnalysisSettings::kDetailKey, { std::string("current") });
    EXPECT_NE(find("currentLimits"), nullptr);
    m_defaults->set(ModelAnalysisSettings::kDetailKey, { std::string("status") });
    EXPECT_NE(find("serviceAndFreshness"), nullptr);

    EXPECT_TRUE(m_view->actions().windowCanExport());
    EXPECT_TRUE(m_view->actions().windowCanRefresh());
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("activity") });
    EXPECT_FALSE(m_view->actions().windowCanExport()) << "no Codex activity reported";
}

TEST_F(ModelAnalysisViewTest, RedrawKeepsUnchangedPartsAndShowsNewReadings)
{
    view();
    QWidget* plot = find("consumptionPlot");
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(find("consumptionPlot"), plot) << "nothing changed: the workspace is kept";

    // The details open and close below a kept workspace.
    m_view->setDetailsExpanded(true);
    EXPECT_NE(find("readingLedger"), nullptr);
    EXPECT_EQ(find("consumptionPlot"), plot);
    m_view->setDetailsExpanded(false);
    EXPECT_EQ(find("readingLedger"), nullptr);

    // Another workspace hides the sections of the previous one.
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("compare") });
    EXPECT_NE(find("compareGrid"), nullptr);
    EXPECT_EQ(find("consumptionPlot"), nullptr);
    EXPECT_EQ(find("inspector"), nullptr);
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("analysis") });
    EXPECT_EQ(find("compareGrid"), nullptr);
    ASSERT_NE(find("inspector"), nullptr);

    // A new reading reaches the shown figures.
    EXPECT_TRUE(shows(QStringLiteral("72% used")));
    publish("codex", reading({ window("5 hours", 40, ahead(3'600)), window("7 days", 13, ahead(5 * kDay)) }));
    QCoreApplication::processEvents();
    m_view->redraw();
    EXPECT_TRUE(shows(QStringLiteral("40% used")));
    EXPECT_FALSE(shows(QStringLiteral("72% used")));

    // The minute moves the reset countdowns.
    const QStringList before = labelTexts(find("inspector"));
    m_clock.advance(Seconds(1'800));
    m_view->tick();
    EXPECT_NE(labelTexts(find("inspector")), before);
}

// The minute hands the new time to the kept workspace: its widgets stay, and what they show is
// what a page built afresh at that time shows. Any other change builds the workspace again.
TEST_F(ModelAnalysisViewTest, MinuteMovesTheTimesOfTheKeptWorkspace)
{
    const auto texts = [](const QWidget* widget) { return labelTexts(widget).join(u'\n').toStdString(); };
    const auto chartEnds = [](const QWidget* widget) {
        std::vector<double> ends;
        for (const auto* chart : widget->findChildren<ChartView*>())
            if (shownIn(chart, widget))
                ends.push_back(chart->content().xDomain ? chart->content().xDomain->second : -1);
        return ends;
    };
    // The inspector and the contents of the plan-fit section are small: they are laid out again in
    // their kept holders. The drivers summary keeps its widgets.
    const auto refilled = [](const QWidget* widget) {
        for (const QWidget* up = widget; up; up = up->parentWidget()) {
            const QString name = up->objectName();
            if (name == QLatin1String("inspector") || (up != widget && name == QLatin1String("planFit")))
                return true;
        }
        return false;
    };
    // The compare workspace first, so a page built in it follows the minute too; it shows the plan
    // fit while its current cycle ends in the two hours. A workspace hidden behind another while the
    // clock moves (`away`) takes the new time when it is shown again.
    struct Page {
        std::string workspace, topic, away;
    };
    const std::vector<Page> pages { { "compare", "fit", "" }, { "analysis", "consumption", "" },
        { "analysis", "drivers", "" }, { "analysis", "consumption", "compare" }, { "compare", "fit", "activity" } };
    for (const auto& [workspace, topic, away] : pages) {
        SCOPED_TRACE(workspace + "/" + topic + (away.empty() ? "" : " away in " + away));
        // Codex's own report, fetched now: overdue once the clock moves on.
        ModelAccountAnalysis reported;
        reported.codexActivity
            = CodexAccountActivity { now(), std::vector<ReportedTokenDay> { { "2025-12-01", 1'200 } }, std::nullopt };
        model().setAccountAnalysis(reported);
        m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { workspace });
        m_defaults->set(ModelAnalysisSettings::kTopicKey, { topic });
        view();
        std::vector<QPointer<QWidget>> kept;
        for (auto* widget : m_view->widget()->findChildren<QWidget*>())
            if (!refilled(widget) && shownIn(widget, m_view->widget()))
                kept.emplace_back(widget);
        const auto before = std::pair(texts(m_view->widget()), chartEnds(m_view->widget()));

        if (!away.empty())
            m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { away });
        m_clock.advance(Seconds(7'200));
        m_view->tick();
        m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { workspace });
        m_view->redraw();
        for (const auto& widget : kept)
            EXPECT_FALSE(widget.isNull()) << "the minute rebuilt a widget of the workspace";
        EXPECT_NE(std::pair(texts(m_view->widget()), chartEnds(m_view->widget())), before)
            << "nothing shown reads the time";
        const auto fresh = page(m_view->size());
        EXPECT_EQ(texts(m_view->widget()), texts(fresh->widget()));
        EXPECT_EQ(chartEnds(m_view->widget()), chartEnds(fresh->widget()));
    }

    // The minute together with a new reading, which the compare cards are built from, builds the
    // workspace again.
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("compare") });
    QPointer<QWidget> grid = find("compareGrid");
    ASSERT_FALSE(grid.isNull());
    publish("claude", reading({ window("7 days", 20, ahead(4 * kDay)) }));
    m_clock.advance(Seconds(60));
    m_view->tick();
    EXPECT_TRUE(grid.isNull());
    EXPECT_NE(find("compareGrid"), nullptr);
}

// What a page shows, part by part in the page's order and widget by widget: label texts, chart
// ranges and series, pickers' choices and checked values, the ledger's rows, column widths and
// newest row.
std::vector<std::string> shownContent(const QWidget* page)
{
    QWidgetList widgets;
    for (int at = 0; at < page->layout()->count(); ++at)
        if (QWidget* part = page->layout()->itemAt(at)->widget())
            widgets << part->findChildren<QWidget*>();
    std::vector<std::string> shown;
    for (const auto* widget : widgets) {
        if (!shownIn(widget, page))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            shown.push_back("label " + label->text().toStdString());
        } else if (const auto* chart = qobject_cast<const ChartView*>(widget)) {
            const ChartContent& content = chart->content();
            std::string line = "chart " + chart->accessibleName().toStdString();
            if (content.xDomain)
                line += " " + std::to_string(content.xDomain->first) + "-" + std::to_string(content.xDomain->second);
            for (const auto& series : content.series) {
                line += " | " + series.name + " " + series.colorKey + " " + series.fixedColor.name().toStdString() + " "
                    + std::to_string(series.points.size());
                if (!series.points.empty())
                    line += " " + std::to_string(series.points.back().y);
            }
            shown.push_back(line);
        } else if (const auto* picker = qobject_cast<const SegmentedPicker*>(widget)) {
            std::string line = "picker " + picker->objectName().toStdString() + " " + picker->current();
            for (const auto* button : picker->findChildren<QAbstractButton*>())
                line += " " + button->text().toStdString();
            shown.push_back(line);
        } else if (const auto* table = qobject_cast<const QTableView*>(widget);
                   table && table->objectName() == QLatin1String("readingLedger")) {
            const auto* model = table->model();
            std::string line = "ledger " + std::to_string(model->rowCount());
            for (int column = 0; column < model->columnCount(); ++column)
                line += " " + std::to_string(table->columnWidth(column)) + " "
                    + model->index(0, column).data().toString().toStdString();
            shown.push_back(line);
        }
    }
    return shown;
}

// A choice keeps the parts whose sections stay and hands them the new content: what they show is
// what a page built afresh with that choice shows. A choice that changes the sections builds them.
// Another workspace hides the former one, which shows again, with what changed meanwhile, when it
// is chosen again.
TEST_F(ModelAnalysisViewTest, ChoicesRefillTheKeptPartsAsAFreshPageShowsThem)
{
    struct Case {
        const char* name;
        std::string workspace, topic;
        std::function<void(ModelAnalysisFrame&)> choose;
        std::vector<const char*> kept, replaced;
        // Shown before the choice, hidden after it.
        std::vector<const char*> hidden = {};
        // The workspace shown before the choice and what happens while it is.
        std::string away = {};
        std::function<void()> meanwhile = {};
    };
    const auto workspace
        = [](const char* name) { return [name](ModelAnalysisFrame& f) { f.settings().setWorkspace(name); }; };
    const auto anHourOn = [this] {
        m_clock.advance(Seconds(3'600));
        m_view->tick();
    };
    const auto provider = [](const char* name) { return [name](ModelAnalysisFrame& f) { f.chooseProvider(name); }; };
    const std::vector<Case> cases {
        { "provider", "analysis", "consumption", provider("Claude"),
            { "providerPicker", "topicPicker", "periodPicker", "windowPicker", "consumptionPlot", "usageDrivers",
                "readingLedger" },
            {} },
        { "window", "analysis", "consumption", [](ModelAnalysisFrame& f) { f.chooseWindow("7 days"); },
            { "windowPicker", "alignmentPicker", "consumptionPlot", "usageDrivers", "readingLedger" }, {} },
        { "day range", "analysis", "consumption", [](ModelAnalysisFrame& f) { f.chooseDays(1); },
            { "periodPicker", "consumptionPlot", "readingLedger" }, {} },
        { "provider in the plan fit", "analysis", "fit", provider("Claude"), { "windowPicker", "planFit" }, {} },
        { "provider while comparing", "compare", "consumption", provider("Claude"),
            { "compareGrid", "windowPicker", "planFit", "readingLedger" }, {} },
        { "provider without history", "analysis", "consumption", provider("Claude \u00b7 Team"),
            { "providerPicker", "readingLedger" }, { "consumptionPlot" } },
        { "topic", "analysis", "consumption", [](ModelAnalysisFrame& f) { f.settings().setTopic("fit"); },
            { "providerPicker", "readingLedger" }, { "topicPicker" } },
        { "workspace", "analysis", "consumption", workspace("compare"),
            { "providerPicker", "workspacePicker", "readingLedger" }, {}, { "periodPicker", "consumptionPlot" } },
        { "back to the analysis after a reading and an hour", "analysis", "consumption", workspace("analysis"),
            { "periodPicker", "windowPicker", "alignmentPicker", "consumptionPlot", "usageDrivers", "readingLedger" },
            {}, { "compareGrid" }, "compare",
            [&] {
                publish(
                    "codex", reading({ window("5 hours", 40, ahead(3'600)), window("7 days", 13, ahead(5 * kDay)) }));
                QCoreApplication::processEvents();
                anHourOn();
            } },
        { "back to comparing after another provider and an hour", "compare", "consumption", workspace("compare"),
            { "compareGrid", "periodPicker", "windowPicker", "planFit", "readingLedger" }, {}, { "consumptionPlot" },
            "analysis",
            [&] {
                m_view->frame().chooseProvider("Claude");
                anHourOn();
            } },
        { "back to comparing after another topic", "compare", "consumption", workspace("compare"),
            { "compareGrid", "periodPicker", "windowPicker", "planFit", "readingLedger" }, {}, { "topicPicker" },
            "analysis", [&] { m_view->frame().settings().setTopic("fit"); } },
        { "back to comparing after a reading", "compare", "consumption", workspace("compare"),
            { "providerPicker", "readingLedger" }, { "compareGrid", "periodPicker" }, {}, "analysis",
            [&] {
                publish("claude", reading({ window("7 days", 20, ahead(4 * kDay)) }));
                QCoreApplication::processEvents();
            } },
        { "details page", "analysis", "consumption",
            [](ModelAnalysisFrame& f) { f.settings().setDetailPage("current"); },
            { "consumptionPlot", "providerPicker" }, { "detailPicker", "readingLedger" } },
    };
    for (const auto& choice : cases) {
        SCOPED_TRACE(choice.name);
        m_view.reset();
        for (const auto& [key, value] :
            std::vector<std::pair<const char*, std::string>> { { ModelAnalysisSettings::kProviderKey, "Codex" },
                { ModelAnalysisSettings::kWindowKey, "" }, { ModelAnalysisSettings::kDetailKey, "readings" },
                { ModelAnalysisSettings::kWorkspaceKey, choice.workspace },
                { ModelAnalysisSettings::kTopicKey, choice.topic } })
            m_defaults->set(key, { value });
        m_defaults->set(ModelAnalysisSettings::kDaysKey, { 7.0 });
        view().setDetailsExpanded(true);
        m_view->appear();
        std::map<std::string, QPointer<QWidget>> before;
        for (const auto* names : { &choice.kept, &choice.replaced })
            for (const char* name : *names)
                before[name] = find(name);

        if (!choice.away.empty()) {
            m_view->frame().settings().setWorkspace(choice.away);
            m_view->redraw();
            choice.meanwhile();
        }
        for (const char* name : choice.hidden)
            before[name] = find(name);
        choice.choose(m_view->frame());
        m_view->redraw();
        for (const char* name : choice.kept) {
            EXPECT_NE(before[name], nullptr) << name;
            EXPECT_EQ(find(name), before[name].data()) << name << " was built again";
        }
        for (const char* name : choice.replaced)
            EXPECT_TRUE(before[name].isNull()) << name << " was kept";
        for (const char* name : choice.hidden)
            EXPECT_TRUE(before[name] && !shownIn(before[name], m_view->widget())) << name << " was not kept hidden";
        const auto fresh = page(m_view->size(), true);
        fresh->redraw();
        EXPECT_EQ(shownContent(m_view->widget()), shownContent(fresh->widget()));
    }
}

TEST_F(ModelAnalysisViewTest, OpenDetailsFollowNewReadingsAndKeepTheLedgerAtTheMinute)
{
    // The scroll range follows the opened details at once, so a position set after the redraw holds.
    const int closedRange = view().verticalScrollBar()->maximum();
    m_view->setDetailsExpanded(true);
    m_view->redraw();
    const int openRange = m_view->verticalScrollBar()->maximum();
    EXPECT_GT(openRange, closedRange);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->verticalScrollBar()->maximum(), openRange) << "the range had to wait for the event loop";
    auto* ledger = find<QTableView>("readingLedger");
    ASSERT_NE(ledger, nullptr);
    const int rows = ledger->model()->rowCount();

    // The ledger shows absolute times: the minute leaves it as it is.
    m_clock.advance(Seconds(60));
    m_view->tick();
    EXPECT_EQ(find<QTableView>("readingLedger"), ledger);

    publish("codex", reading({ window("5 hours", 40, ahead(3'600)), window("7 days", 13, ahead(5 * kDay)) }));
    // The ledger reads the page's rows, which the publication replaced: it follows them before the
    // redraw, so nothing paints it from the former rows in between.
    EXPECT_EQ(ledger->model()->rowCount(), static_cast<int>(m_view->frame().visibleRows().size()));
    EXPECT_TRUE(ledger->model()->data(ledger->model()->index(0, 0)).isValid());
    QCoreApplication::processEvents();
    ledger = find<QTableView>("readingLedger");
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->model()->rowCount(), static_cast<int>(m_view->frame().visibleRows().size()));
    EXPECT_GT(ledger->model()->rowCount(), rows);

    m_defaults->set(ModelAnalysisSettings::kDetailKey, { std::string("current") });
    auto* limits = find<QTableWidget>("currentLimits");
    ASSERT_NE(limits, nullptr);
    const auto usedCells = [&limits] {
        QStringList cells;
        for (int row = 0; row < limits->rowCount(); ++row)
            cells << limits->item(row, 2)->text();
        return cells;
    };
    const QStringList before = usedCells();
    publish("codex", reading({ window("5 hours", 55, ahead(3'600)), window("7 days", 14, ahead(5 * kDay)) }));
    QCoreApplication::processEvents();
    limits = find<QTableWidget>("currentLimits");
    ASSERT_NE(limits, nullptr);
    EXPECT_NE(usedCells(), before);
}

// A hundred readings arrive while the user reads the page scrolled down, the reading ledger open,
// Codex's own report changing with every tenth: the page shows each reading's figures in the
// widgets it has, and keeps the scroll position.
TEST_F(ModelAnalysisViewTest, NewReadingsKeepThePagesWidgetsAndScroll)
{
    const auto report = [this](int pass) {
        ModelAccountAnalysis reported;
        std::vector<ReportedTokenDay> days;
        for (int d = 0; d < 5; ++d)
            days.push_back(
                { QDateTime::fromSecsSinceEpoch(qint64(unixSeconds(now())) - qint64(d * kDay), QTimeZone::utc())
                        .toString(QStringLiteral("yyyy-MM-dd"))
                        .toStdString(),
                    1'000 * (1 + (pass * 7 + d * 13) % 50) });
        reported.codexActivity = CodexAccountActivity { now(), days, std::nullopt };
        model().setAccountAnalysis(reported);
    };
    report(0);
    view().setDetailsExpanded(true);
    m_view->redraw();
    QCoreApplication::processEvents();
    auto* drivers = find("usageDrivers");
    ASSERT_NE(drivers, nullptr);
    auto* bar = m_view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    const auto widgets = m_view->widget()->findChildren<QWidget*>().size();
    const auto driverWidgets = drivers->findChildren<QWidget*>();
    const std::vector<QPointer<QWidget>> heldDrivers(driverWidgets.begin(), driverWidgets.end());

    for (int pass = 1; pass <= 100; ++pass) {
        m_clock.advance(Seconds(60));
        if (pass % 10 == 0)
            report(pass);
        const double used = std::fmod(pass * 3.0, 97);
        publish("codex", reading({ window("5 hours", used, ahead(3'600)), window("7 days", 20, ahead(5 * kDay)) }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(shows(QString::number(int(used)) + QStringLiteral("% used"))) << pass;
    }
    EXPECT_EQ(m_view->widget()->findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(find("usageDrivers"), drivers);
    for (const auto& widget : heldDrivers)
        EXPECT_FALSE(widget.isNull()) << "a new report rebuilt the drivers summary";
    const auto fresh = page(m_view->size(), true);
    fresh->redraw();
    EXPECT_EQ(shownContent(m_view->widget()), shownContent(fresh->widget()));
}

// The observation inspector beside the chart takes new readings and the moments the user steps to
// in the widgets it has: the slider keeps the keyboard focus and its reading, the page its scroll.
TEST_F(ModelAnalysisViewTest, NewReadingsAndInspectedMomentsUpdateTheInspectorInPlace)
{
    view().setDetailsExpanded(true);
    m_view->redraw();
    QCoreApplication::processEvents();
    auto* plot = find<ModelConsumptionPlotView>("consumptionPlot");
    ASSERT_NE(plot, nullptr);
    const QPointer<QWidget> inspector = find("inspector");
    ASSERT_FALSE(inspector.isNull());
    const QPointer<QSlider> slider = plot->inspector()->slider();
    slider->setFocus();
    ASSERT_EQ(m_view->focusWidget(), slider.data());
    auto* bar = m_view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    std::vector<QPointer<QWidget>> kept { inspector };
    for (auto* widget : inspector->findChildren<QWidget*>())
        kept.emplace_back(widget);
    const auto widgets = m_view->widget()->findChildren<QWidget*>().size();

    std::vector<QStringList> shown;
    for (int pass = 1; pass <= 60; ++pass) {
        m_clock.advance(Seconds(60));
        const double used = std::fmod(pass * 7.0, 97);
        publish("codex",
            reading({ window("5 hours", used, ahead(3'600)), window("7 days", 20 + pass / 10.0, ahead(5 * kDay)) }));
        QCoreApplication::processEvents();
        if (pass % 3 == 0) {
            QTest::keyClick(slider, Qt::Key_Left);
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(inspector.isNull()) << pass;
        const QStringList texts = labelTexts(inspector);
        ASSERT_TRUE(texts.contains(QString::number(int(used)) + QStringLiteral("% used"))) << pass;
        shown.push_back(texts);
    }
    EXPECT_TRUE(std::ranges::none_of(kept, [](const QPointer<QWidget>& widget) { return widget.isNull(); }));
    EXPECT_EQ(inspector->findChildren<QWidget*>().size() + 1, kept.size());
    EXPECT_EQ(find("inspector"), inspector.data());
    EXPECT_EQ(m_view->widget()->findChildren<QWidget*>().size(), widgets);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(m_view->focusWidget(), slider.data());
    EXPECT_TRUE(m_view->frame().inspection) << "the steps chose readings";
    EXPECT_NE(shown.front(), shown.back());

    // What the kept pane shows is what a pane made for the same moment shows.
    ObservationInspector fresh;
    fresh.setContent(InspectorContent::build(m_view->frame()), ModelWindowStyle::color(m_view->frame().selectedKind()));
    EXPECT_EQ(labelTexts(inspector), labelTexts(&fresh));
}

// Many rows from the store are sifted on the page's worker and swapped in afterwards: the main
// thread keeps the former rows meanwhile, the newest list wins, and a rebuild a choice made in
// between is not overwritten by the older work.
TEST_F(ModelAnalysisViewTest, ManyNewRowsAreSiftedOnTheWorkerAndSwappedIn)
{
    auto& page = view();
    auto& frame = page.frame();
    const auto rows = [&](std::size_t count, double usedBase) {
        UsageRecorder::RowList list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(row("Codex", "7 days", usedBase + double(i % 90),
                m_clock.now() - Seconds(double(count - i) * 20), m_clock.now() + Seconds(kDay)));
        return list;
    };
    const auto settle = [&](std::uint64_t revision) {
        QElapsedTimer waited;
        waited.start();
        while (frame.revision() == revision && waited.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    };
    const std::size_t storeRows = frame.retained().size();
    ASSERT_GT(ModelAnalysisView::kRowsKeptAtOnce, storeRows); // the fixture's rows are kept at once

    const auto first = frame.revision();
    page.takeRows(rows(20'000, 0));
    page.takeRows(rows(30'000, 1)); // arrives while the first is sifted
    EXPECT_EQ(frame.revision(), first);
    EXPECT_EQ(frame.retained().size(), storeRows);
    settle(first);
    settle(first + 1);
    EXPECT_EQ(frame.retained().size(), 30'000u);
    EXPECT_EQ(frame.retained().front().used, 1);

    const auto before = frame.revision();
    page.takeRows(rows(25'000, 0));
    frame.chooseDays(1); // rebuilt here from the store's own rows
    const auto chosen = frame.revision();
    ASSERT_GT(chosen, before);
    const std::size_t storeDay = frame.retained().size();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(frame.revision(), chosen);
    EXPECT_EQ(frame.retained().size(), storeDay);
}

// The reset-cycle section is headed as the rest of the program names it, in both places it shows.
TEST_F(ModelAnalysisViewTest, TheResetSectionIsHeadedPatternsAcrossResets)
{
    for (const char* workspace : { "compare", "analysis" }) {
        m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string(workspace) });
        m_defaults->set(ModelAnalysisSettings::kTopicKey, { std::string("fit") });
        view(1000);
        EXPECT_TRUE(shows(QStringLiteral("Patterns across resets"))) << workspace;
        EXPECT_FALSE(shows(QStringLiteral("Plan fit and patterns across resets"))) << workspace;
    }
}

TEST_F(ModelAnalysisViewTest, TheDetailsDisclosureReadsInCalloutTypeAndShowsWhetherItIsOpen)
{
    view();
    auto* closed = find<QAbstractButton>("detailsDisclosure");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->font().pointSizeF(), TextStyles::font(TextStyle::callout).pointSizeF());
    EXPECT_TRUE(closed->text().startsWith(QStringLiteral("Reading details and service status")));
    const QImage closedImage = closed->grab().toImage();
    closed->click();
    auto* open = find<QAbstractButton>("detailsDisclosure");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->text().startsWith(QStringLiteral("Reading details and service status")));
    EXPECT_NE(open->grab().toImage(), closedImage)
        << "a title alone does not show that it opens, nor whether it is open: the chevron turns";
}

// Opened, the details disclosure draws no frame: beside the closed one only its chevron changes,
// its edges keep the window's colour, and assistive technology reads it as open. Light and dark.
TEST_F(ModelAnalysisViewTest, TheDetailsDisclosureOpensWithoutAFrame)
{
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : { original, darkened(original) }) {
        QApplication::setPalette(palette);
        const std::string look = palette.color(QPalette::Window).lightness() < 128 ? "dark" : "light";
        m_view.reset();
        view();
        const QColor window = palette.color(QPalette::Window);
        const auto drawn = [&](QWidget& widget, const char* state) {
            QImage image(widget.size(), QImage::Format_ARGB32);
            image.fill(window);
            widget.render(&image, {}, {}, QWidget::DrawChildren);
            keepPixelShot(
                image, QStringLiteral("analysis-details-disclosure-%1-%2").arg(QString::fromStdString(look), state));
            return image;
        };
        const auto value = [](DisclosureButton* button) {
            auto* reader = QAccessible::queryAccessibleInterface(button);
            return reader ? reader->text(QAccessible::Value) : QString();
        };
        auto* closed = find<DisclosureButton>("detailsDisclosure");
        ASSERT_NE(closed, nullptr) << look;
        EXPECT_EQ(value(closed), QStringLiteral("Collapsed")) << look;
        const QImage shut = drawn(*closed, "closed");
        closed->click();
        auto* open = find<DisclosureButton>("detailsDisclosure");
        ASSERT_NE(open, nullptr) << look;
        EXPECT_EQ(value(open), QStringLiteral("Expanded")) << look;
        const QImage opened = drawn(*open, "open");
        ASSERT_EQ(opened.size(), shut.size()) << look;

        QRect changed;
        for (int y = 0; y < opened.height(); ++y)
            for (int x = 0; x < opened.width(); ++x)
                if (opened.pixel(x, y) != shut.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        ASSERT_FALSE(changed.isEmpty()) << look << ": the chevron turns";
        // The chevron stands after the title, a symbol of about the font's height; a frame or a
        // fill would change the whole button.
        EXPECT_LE(changed.width(), open->fontMetrics().height()) << look;
        EXPECT_GT(changed.left(), opened.width() * 3 / 4) << look;
        for (const QPoint corner : { QPoint(0, 0), QPoint(opened.width() - 1, 0), QPoint(0, opened.height() - 1),
                 QPoint(opened.width() - 1, opened.height() - 1) })
            EXPECT_EQ(opened.pixelColor(corner), window) << look << " at " << corner.x() << "," << corner.y();
    }
    QApplication::setPalette(original);
}

// A provider without retained history shows the empty state under the line-chart symbol, whose
// strokes read on the window: light and dark, made in either and after a live switch to the other.
TEST_F(ModelAnalysisViewTest, TheEmptyConsumptionSymbolHasInkLightAndDark)
{
    const QPalette original = QApplication::palette();
    const QPalette dark = darkened(original);
    for (const auto& [made, switched] : { std::pair(original, dark), std::pair(dark, original) }) {
        QApplication::setPalette(made);
        m_view.reset();
        m_defaults->set(ModelAnalysisSettings::kProviderKey, { std::string("Claude \u00b7 Team") });
        view();
        ASSERT_TRUE(shows(QStringLiteral("No retained allowance history")));
        const QPointer<QLabel> mark = find<QLabel>("chart.xyaxis.line");
        ASSERT_TRUE(mark);
        for (const bool afterSwitch : { false, true }) {
            const QPalette& palette = afterSwitch ? switched : made;
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            ASSERT_TRUE(mark);
            const QColor window = palette.color(QPalette::Window);
            const std::string look = window.lightness() < 128 ? "dark" : "light";
            QImage image(mark->size(), QImage::Format_ARGB32);
            image.fill(window);
            mark->render(&image, {}, {}, QWidget::DrawChildren);
            keepPixelShot(image, QStringLiteral("analysis-empty-symbol-%1").arg(QString::fromStdString(look)));
            // Two axes and a line, strokes of about two pixels at 32: well over a hundred pixels
            // that stand out from the window as text does.
            const double ground = relativeLuminance(window);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += contrastRatio(relativeLuminance(image.pixelColor(x, y)), ground) >= 3;
            EXPECT_GT(inked, 60) << look << (afterSwitch ? " after the switch" : " as made");
        }
    }
    QApplication::setPalette(original);
}

// The desktop turning dark or light while the page is shown: the consumption chart with its reset
// rules, the inspector's window bars, the plan fit's cycle bars and the compared providers' cards
// take the new appearance's colours at once, as a page built then draws them, not at the next
// minute's redraw.
TEST_F(ModelAnalysisViewTest, ALiveAppearanceSwitchRedrawsThePageAsAFreshPage)
{
    for (const auto& [workspace, topic] :
        { std::pair("analysis", "consumption"), { "analysis", "fit" }, { "compare", "fit" } })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            const std::string name
                = std::string(workspace) + " " + topic + (to == Appearance::dark ? " to dark" : " to light");
            SCOPED_TRACE(name);
            m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string(workspace) });
            m_defaults->set(ModelAnalysisSettings::kTopicKey, { std::string(topic) });
            const QSize size(1000, 1200);
            EXPECT_EQ(ChartPixels::pixelsUnlikeFresh(
                          to, size, [&] { return page(size); }, name),
                0);
        }
}

// The provider and workspace pickers stand at the top of the page: a screen reader meets them before
// the workspace under them, also after a narrower window builds them again, stacked.
TEST_F(ModelAnalysisViewTest, ScreenReadersMeetThePickersBeforeTheWorkspace)
{
    for (const int width : { 1000, 600 }) {
        SCOPED_TRACE(width);
        view(width);
        QStringList order;
        for (QAccessibleInterface* element : AccessibleTree::elements(*m_view))
            if (!element->state().invisible)
                order << element->text(QAccessible::Name);
        const auto provider = order.indexOf(QStringLiteral("Provider"));
        const auto workspace = order.indexOf(QStringLiteral("Models workspace"));
        const auto topic = order.indexOf(QStringLiteral("Analysis topic"));
        ASSERT_GE(provider, 0);
        ASSERT_GE(topic, 0);
        EXPECT_LT(provider, topic) << order.join(QStringLiteral(" | ")).toStdString();
        EXPECT_LT(workspace, topic) << order.join(QStringLiteral(" | ")).toStdString();
    }
}

// The segments of a picker tile it, each showing its whole title: none is cut by its neighbour.
void expectSegmentsTile(const SegmentedPicker& picker)
{
    int left = 0;
    for (const auto* button : picker.findChildren<QAbstractButton*>()) {
        EXPECT_EQ(button->x(), left) << button->text().toStdString();
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
            << button->text().toStdString();
        left = button->geometry().right() + 1;
    }
    EXPECT_EQ(left, picker.width()) << "the segments fill the picker";
}

// The pickers are as wide as the page gives them, their segments sharing that width; the provider
// picker grows only where its titles could not be read in it.
TEST_F(ModelAnalysisViewTest, ThePickersTakeTheirWidthsWholeAmongTheirSegments)
{
    ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt } }); // four kinds
    view(1000);
    for (const auto& [name, width] : std::vector<std::pair<const char*, int>> {
             { "providerPicker", 270 }, { "workspacePicker", 250 }, { "periodPicker", 195 } }) {
        SCOPED_TRACE(name);
        auto* picker = find<SegmentedPicker>(name);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->width(), width);
        expectSegmentsTile(*picker);
    }
    m_view.reset();
    ModelKind::setClaudeAccounts({ { "team", "team", std::nullopt }, { "lab", "lab", std::nullopt } });
    view(1000);
    auto* five = find<SegmentedPicker>("providerPicker");
    ASSERT_NE(five, nullptr);
    EXPECT_GT(five->width(), 270);
    expectSegmentsTile(*five);
}

// The analysis topic picker stands in a frame of at most 420 points at the column's leading edge,
// centred in that frame, however wide the page.
TEST_F(ModelAnalysisViewTest, TheTopicPickerIsCentredInAFrameAtTheLeadingEdge)
{
    for (const int width : { 1000, 400 }) {
        SCOPED_TRACE(width);
        view(width);
        auto* topic = find("topicPicker");
        ASSERT_NE(topic, nullptr);
        QWidget* content = m_view->widget();
        const int padding = 20;
        const int frame = std::min(420, content->width() - 2 * padding);
        const QRect placed(topic->mapTo(content, QPoint(0, 0)), topic->size());
        keepPixelShot(content->grab(QRect(0, 0, content->width(), placed.bottom() + 12)).toImage(),
            QStringLiteral("models-analysis-header-%1").arg(width));
        EXPECT_LE(placed.width(), 420);
        EXPECT_GE(placed.left(), padding);
        EXPECT_NEAR(placed.left() + placed.width() / 2.0, padding + frame / 2.0, 1.0)
            << placed.left() << " + " << placed.width() << " in a page " << content->width() << " wide";
    }
}

} // namespace
} // namespace tallyvane
