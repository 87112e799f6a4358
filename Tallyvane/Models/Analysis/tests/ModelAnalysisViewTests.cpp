// The page laid out offscreen over a real central model and models store: which sections each
// choice shows, the width rules, and the page actions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisView.h"
#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"

namespace tallyvane {
namespace {

using namespace analysistest;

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
    ModelAnalysisView& view(int width = 1000)
    {
        if (!m_view) {
            m_view = std::make_unique<ModelAnalysisView>(ModelAnalysisView::Services { .model = model(),
                .store = store(),
                .defaults = *m_defaults,
                .clock = m_clock,
                .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
            m_view->resize(width, 900);
            m_view->show();
        } else if (m_view->width() != width) {
            m_view->resize(width, 900);
        }
        m_view->redraw();
        return *m_view;
    }
    template <class T = QWidget> T* find(const char* name)
    {
        m_view->redraw();
        return m_view->widget()->findChild<T*>(QString::fromLatin1(name));
    }
    bool shows(const QString& text)
    {
        for (const auto* label : m_view->widget()->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }

    static QStringList labelTexts(const QWidget* widget)
    {
        QStringList texts;
        for (const auto* label : widget->findChildren<QLabel*>())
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

    // Another workspace replaces the sections of the previous one.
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
            ends.push_back(chart->content().xDomain ? chart->content().xDomain->second : -1);
        return ends;
    };
    // The inspector and the contents of the drivers and plan-fit sections are small: they are laid
    // out again in their kept holders.
    const auto refilled = [](const QWidget* widget) {
        for (const QWidget* up = widget; up; up = up->parentWidget()) {
            const QString name = up->objectName();
            if (name == QLatin1String("inspector")
                || (up != widget && (name == QLatin1String("usageDrivers") || name == QLatin1String("planFit"))))
                return true;
        }
        return false;
    };
    // The compare workspace first, so a page built in it follows the minute too; it shows the plan
    // fit while its current cycle ends in the two hours.
    const std::vector<std::pair<std::string, std::string>> pages { { "compare", "fit" }, { "analysis", "consumption" },
        { "analysis", "drivers" } };
    for (const auto& [workspace, topic] : pages) {
        SCOPED_TRACE(workspace + "/" + topic);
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
            if (!refilled(widget))
                kept.emplace_back(widget);
        const auto before = std::pair(texts(m_view->widget()), chartEnds(m_view->widget()));

        m_clock.advance(Seconds(7'200));
        m_view->tick();
        for (const auto& widget : kept)
            EXPECT_FALSE(widget.isNull()) << "the minute rebuilt a widget of the workspace";
        EXPECT_NE(std::pair(texts(m_view->widget()), chartEnds(m_view->widget())), before)
            << "nothing shown reads the time";
        ModelAnalysisView fresh({ .model = model(),
            .store = store(),
            .defaults = *m_defaults,
            .clock = m_clock,
            .format = { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() } });
        fresh.resize(m_view->size());
        fresh.show();
        EXPECT_EQ(texts(m_view->widget()), texts(fresh.widget()));
        EXPECT_EQ(chartEnds(m_view->widget()), chartEnds(fresh.widget()));
    }

    // The minute together with another choice builds the workspace again.
    m_defaults->set(ModelAnalysisSettings::kWorkspaceKey, { std::string("compare") });
    QPointer<QWidget> grid = find("compareGrid");
    ASSERT_FALSE(grid.isNull());
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 30.0 });
    m_clock.advance(Seconds(60));
    m_view->tick();
    EXPECT_TRUE(grid.isNull());
    EXPECT_NE(find("compareGrid"), nullptr);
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

} // namespace
} // namespace tallyvane
