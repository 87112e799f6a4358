#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <sstream>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace weather_analysis_view_tests {

using namespace pagefixtures;

class WeatherAnalysisViewTest : public WeatherStoreHarness {
protected:
    std::unique_ptr<WeatherAnalysisView> page()
    {
        auto view = std::make_unique<WeatherAnalysisView>(WeatherAnalysisView::Services { .model = *model,
            .store = *m_store,
            .defaults = *defaults,
            .clock = clock,
            .calendar = *Calendar::named("America/New_York"),
            .hourCycle = ClockText::HourCycle::twentyFourHour,
            .panels = AnalysisExport::Panels {
                .chooseFile = [this](const QString&) { return std::optional(root() / "export.csv"); },
                .showError = [](const QString& message) { FAIL() << message.toStdString(); } } });
        view->resize(1100, 900);
        view->show();
        QApplication::processEvents();
        return view;
    }
    void withWashington()
    {
        const auto nws = washingtonNWS();
        clock.set(nws.fetchedAt + Seconds(35 * 60));
        build(kWashington);
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    }
    static std::vector<QString> texts(QWidget& root)
    {
        std::vector<QString> found;
        for (auto* label : root.findChildren<QLabel*>())
            if (label->isVisibleTo(&root))
                found.push_back(label->text());
        return found;
    }
    static bool shows(QWidget& root, const QString& text)
    {
        const auto all = texts(root);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

TEST_F(WeatherAnalysisViewTest, WithoutPointsShowsTheStatusAndRepairsStoredChoices)
{
    defaults->set(WeatherAnalysisView::kHoursKey, { 12.0 });
    defaults->set(WeatherAnalysisView::kPageKey, { std::string("lanes") });
    defaults->set(WeatherAnalysisView::kMetricKey, { std::string("gusts") });
    build(std::nullopt); // no place: nothing fetches, the model's message stands
    auto view = page();
    EXPECT_EQ(defaults->number(WeatherAnalysisView::kHoursKey), 48.0);
    EXPECT_EQ(defaults->text(WeatherAnalysisView::kPageKey), "forecast");
    EXPECT_EQ(defaults->text(WeatherAnalysisView::kMetricKey), "temperature");
    EXPECT_FALSE(view->actions().windowCanExport());
    EXPECT_EQ(view->timeDomain(), std::pair(clock.now(), clock.now() + Seconds(3600)));
    const auto states = view->widget()->findChildren<AnalysisState*>();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->textLabel()->text(), QString::fromStdString(model->state().weatherMessage));
    ASSERT_TRUE(states[0]->settingsButton());
    states[0]->settingsButton()->click();
    EXPECT_EQ(model->state().settingsSection, "weather");
    EXPECT_TRUE(view->charts().empty());
    EXPECT_TRUE(shows(*view->widget(), QStringLiteral("Alerts and daylight")));

    // Collection switched off: the paused notice stands above the status line.
    auto settings = model->state().settings;
    settings.weather.collect = false;
    model->setSettings(settings);
    QApplication::processEvents();
    const auto paused = view->widget()->findChildren<AnalysisState*>();
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused[0]->textLabel()->text(), QStringLiteral("Automatic updates paused \u00b7 saved forecast"));
    EXPECT_FALSE(view->actions().windowCanRefresh());
}

TEST_F(WeatherAnalysisViewTest, ForecastPageSharesOneInspectionTimeAcrossEveryChart)
{
    withWashington();
    auto view = page();
    const auto visible = view->visiblePoints();
    ASSERT_EQ(visible.size(), 48u);
    EXPECT_TRUE(view->actions().windowCanExport());
    ASSERT_EQ(view->charts().size(), 11u); // temperature and ten lanes
    EXPECT_EQ(view->inspectedPoint()->time, visible.front().time);

    // A press on a lane sets the time; every chart draws its rule there.
    auto* lane = view->charts()[3];
    const QRectF plot = lane->plotRect();
    QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(int(plot.center().x()), int(plot.center().y())));
    ASSERT_TRUE(view->inspect());
    for (auto* chart : view->charts()) {
        const auto& series = chart->content().series;
        ASSERT_FALSE(series.empty());
        EXPECT_EQ(series.back().mark, ChartMark::rule);
        EXPECT_EQ(series.back().points[0].x, unixSeconds(*view->inspect()));
    }
    const auto inspected = view->inspect();
    view->setPage("data"); // another page keeps the time
    EXPECT_EQ(view->inspect(), inspected);
    view->setHours(24); // another range clears it
    EXPECT_FALSE(view->inspect());
    EXPECT_EQ(view->visiblePoints().size(), 24u);
    const auto tables = view->widget()->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rowCount(), 24);
    EXPECT_EQ(tables[0]->height(), 440);
    EXPECT_EQ(defaults->text(WeatherAnalysisView::kPageKey), "data");
    EXPECT_EQ(defaults->number(WeatherAnalysisView::kHoursKey), 24.0);
}

TEST_F(WeatherAnalysisViewTest, DailyListExpandsDaysIntoTheirHourlyTables)
{
    withWashington();
    auto view = page();
    auto toggles = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_GE(toggles.size(), 7u); // every day of the blend, beyond the 48-hour range
    toggles[1]->click();
    QApplication::processEvents();
    ASSERT_EQ(view->expandedDays().size(), 1u);
    const auto tables = view->widget()->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rowCount(), 24); // the whole second calendar day in New York
}

TEST_F(WeatherAnalysisViewTest, SourcesPageReadsEverySourceAtTheInspectedTime)
{
    withWashington();
    defaults->set(WeatherAnalysisView::kPageKey, { std::string("sources") });
    auto view = page();
    ASSERT_EQ(view->charts().size(), 1u);
    const auto& first = view->charts()[0]->content().series;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, "US National Weather Service");
    view->widget()->findChild<QCheckBox*>()->click();
    EXPECT_EQ(defaults->boolean(WeatherAnalysisView::kCompareKey), true);
    ASSERT_EQ(view->charts()[0]->content().series.size(), 2u);
    view->setInspect(view->visiblePoints()[2].time);
    EXPECT_EQ(view->charts()[0]->content().series.back().mark, ChartMark::rule);
    bool readout = false;
    for (const auto& text : texts(*view->widget()))
        readout = readout || text.contains(QStringLiteral("US National Weather Service"));
    EXPECT_TRUE(readout);
    EXPECT_TRUE(shows(*view->widget(),
        QStringLiteral("Official NWS alerts are available for supported US locations. No active alert returned is not "
                       "a guarantee of safe conditions.")));
}

TEST_F(WeatherAnalysisViewTest, ExportWritesTheChosenRange)
{
    withWashington();
    auto view = page();
    view->setHours(24);
    view->exportCSV();
    std::ifstream file(root() / "export.csv");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const auto content = text.str();
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 25);
    EXPECT_EQ(content.rfind("\"time_utc\",\"temperature_c\",\"feels_like_c\"", 0), 0u);
}

} // namespace weather_analysis_view_tests
} // namespace tallyvane
