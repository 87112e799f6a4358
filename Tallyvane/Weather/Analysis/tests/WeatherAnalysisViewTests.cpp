#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <optional>
#include <sstream>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/TestSupport/ScrollBarInk.h"
#include "Tallyvane/TestSupport/TitleInk.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/Analysis/AirQualityAttribution.h"
#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/Widgets/tests/support/BoltPixels.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace weather_analysis_view_tests {

using namespace pagefixtures;

class WeatherAnalysisViewTest : public WeatherStoreHarness {
protected:
    std::unique_ptr<WeatherAnalysisView> page(int width = 1100)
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
        view->resize(width, 900);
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
    // The shown texts of the page, labels and table cells, in a stable order.
    static std::vector<QString> shownTexts(QWidget& root)
    {
        auto found = texts(root);
        for (auto* table : root.findChildren<QTableWidget*>())
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    found.push_back(table->item(row, column)->text());
        std::ranges::sort(found);
        return found;
    }
    // Delivers the pending events and deletes what was left for deletion, so a widget a redraw
    // replaced is gone.
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Washington's forecast with a current air-quality reading of the service this build asks.
    void withWashingtonsAir()
    {
        withWashington();
        AirQualityReading air;
        air.fetchedAt = clock.now() - Seconds(5 * 60);
        air.validAt = clock.now() - Seconds(30 * 60);
        air.reportedUSAirQuality = ProviderUSAirQualityIndex { "open-meteo", 151, "America/New_York", 38.9, -77.0 };
        air.pm25 = 55.44;
        air.pm10 = 71;
        model->applyWeatherResult(
            { .forecasts = { washingtonNWS() }, .airQuality = air, .airQualityAttempted = true }, kWashington);
        ASSERT_TRUE(model->airQuality());
    }
    static AnalysisSection* section(QWidget& root, const QString& title)
    {
        for (auto* candidate : root.findChildren<AnalysisSection*>())
            if (candidate->titleLabel()->text() == title)
                return candidate;
        return nullptr;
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

// The page draws a scroll bar only while it is taller than the view: never a bar without a handle
// beside a page that fits.
TEST_F(WeatherAnalysisViewTest, TheScrollBarIsDrawnOnlyWhileThePageIsTallerThanTheView)
{
    build(std::nullopt);
    auto view = page();
    for (const auto& [height, scrolls] : { std::pair(900, false), std::pair(120, true) }) {
        view->resize(1100, height);
        settle();
        const QScrollBar* bar = view->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, scrolls) << "view height " << height;
        EXPECT_EQ(verticalBarDrawn(*view), scrolls) << "view height " << height;
    }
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

// Under the legend the inspected hour, the time picker and the caption form their own column, set
// closer (6 points) than the chart's parts (8), each starting at the same leading edge.
TEST_F(WeatherAnalysisViewTest, InspectionPanelIsATighterColumnUnderTheLegend)
{
    withWashington();
    auto view = page();
    auto* root = view->widget();
    const auto inspectors = root->findChildren<ReadingTimeInspector*>();
    ASSERT_EQ(inspectors.size(), 1u);
    QWidget* readout = nullptr;
    QWidget* caption = nullptr;
    QWidget* shading = root->findChild<QLabel*>(QStringLiteral("shadingLegend"));
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral(" \u00b7 Rain ")))
            readout = label;
        if (label->text().startsWith(QStringLiteral("Select a time to inspect every chart.")))
            caption = label;
    }
    ASSERT_TRUE(readout && caption && shading);
    const auto frame = [root](QWidget* widget) { return QRect(widget->mapTo(root, QPoint()), widget->size()); };
    const QRect legend = frame(shading), shown = frame(readout), picker = frame(inspectors[0]), note = frame(caption);
    EXPECT_EQ(shown.top() - legend.bottom() - 1, 8);
    EXPECT_EQ(picker.top() - shown.bottom() - 1, 6);
    EXPECT_EQ(note.top() - picker.bottom() - 1, 6);
    EXPECT_EQ(picker.left(), shown.left());
    EXPECT_EQ(note.left(), shown.left());
}

TEST_F(WeatherAnalysisViewTest, DailyListExpandsDaysIntoTheirHourlyTables)
{
    withWashington();
    auto view = page();
    auto toggles = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_GE(toggles.size(), 7u); // every day of the blend, beyond the 48-hour range
    // Each day shows that it opens, and whether it is open, by its arrow.
    EXPECT_EQ(toggles[1]->arrowType(), Qt::RightArrow);
    toggles[1]->click();
    QApplication::processEvents();
    ASSERT_EQ(view->expandedDays().size(), 1u);
    EXPECT_EQ(toggles[1]->arrowType(), Qt::DownArrow);
    EXPECT_EQ(toggles[2]->arrowType(), Qt::RightArrow);
    const auto tables = view->widget()->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rowCount(), 24); // the whole second calendar day in New York
}

// Every day's label is shown whole, in a larger desktop font too: the date column is as wide as
// the widest label of the year, so no weekday and month cut it short ("Wed, Dec …").
TEST_F(WeatherAnalysisViewTest, DailyListShowsEveryDateLabelWhole)
{
    const QFont former = QApplication::font();
    QFont larger = former;
    larger.setPointSizeF(former.pointSizeF() * 1.25);
    QApplication::setFont(larger);
    withWashington();
    auto view = page();
    const auto toggles = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_GE(toggles.size(), 7u);
    for (auto* toggle : toggles)
        EXPECT_GE(toggle->width(), toggle->sizeHint().width()) << toggle->text().toStdString();
    // Any other date of the year fits the same column.
    auto* toggle = toggles.front();
    const QString shown = toggle->text();
    const int column = toggle->parentWidget()->width();
    for (int weekday = 1; weekday <= 7; ++weekday)
        for (int month = 1; month <= 12; ++month)
            for (int day : { 11, 28, 30 }) {
                const LocalDateTime local { .month = month, .day = day, .weekday = weekday };
                toggle->setText(QString::fromStdString(ClockText::weekday(local) + ", " + ClockText::monthDay(local)));
                EXPECT_LE(toggle->sizeHint().width(), column) << toggle->text().toStdString();
            }
    toggle->setText(shown);
    QApplication::setFont(former);
}

// A font that grows after the page was made widens the date column with it: every day's label is
// still drawn whole, its ink that of the same label given room to spare.
TEST_F(WeatherAnalysisViewTest, DailyListFollowsAFontThatGrowsLater)
{
    withWashington();
    auto view = page();
    const QFont former = QApplication::font();
    QFont larger = former;
    larger.setPointSizeF(former.pointSizeF() * 1.3);
    QApplication::setFont(larger);
    QApplication::processEvents();
    const auto toggles = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_GE(toggles.size(), 7u);
    for (auto* toggle : toggles) {
        EXPECT_GE(toggle->parentWidget()->width(), toggle->sizeHint().width()) << toggle->text().toStdString();
        EXPECT_GE(titleInkShare(*toggle), 0.98) << toggle->text().toStdString();
    }
    QApplication::setFont(former);
}

// The dividers between the days are as faint as the program's other separators, light and dark,
// not lines in the full text colour.
TEST_F(WeatherAnalysisViewTest, DailyListDividersAreFaint)
{
    using namespace ChartPixels;
    withWashington();
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const AppearanceScope scope(appearance);
        auto view = page();
        const QColor paper = background(appearance);
        const QColor faint = secondaryAt(0.25f);
        const double a = faint.alphaF();
        const QColor expected = QColor::fromRgbF(float(faint.redF() * a + paper.redF() * (1 - a)),
            float(faint.greenF() * a + paper.greenF() * (1 - a)), float(faint.blueF() * a + paper.blueF() * (1 - a)));
        int measured = 0;
        for (auto* toggle : view->widget()->findChildren<DisclosureButton*>()) {
            QWidget* row = toggle->parentWidget()->parentWidget()->parentWidget();
            for (auto* line : row->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
                if (line->frameShape() != QFrame::HLine)
                    continue;
                const QImage image = render(*line, 2);
                const QColor ink = strongestInk(image, image.rect(), paper);
                ASSERT_TRUE(ink.isValid());
                EXPECT_LE(std::abs(ink.red() - expected.red()) + std::abs(ink.green() - expected.green())
                        + std::abs(ink.blue() - expected.blue()),
                    12)
                    << (appearance == Appearance::dark ? "dark " : "light ") << ink.name().toStdString()
                    << " instead of " << expected.name().toStdString();
                ++measured;
            }
        }
        EXPECT_GE(measured, 7);
    }
}

// A storm day's icon is drawn at its full size: the bolt reaches below the icon's square, whole,
// inside its row, and ends above an open day's hourly table, light and dark.
TEST_F(WeatherAnalysisViewTest, DailyListDrawsAStormDaysBoltWhole)
{
    auto stormy = washingtonNWS();
    for (auto& point : stormy.points) {
        point.condition = "Thunderstorms";
        point.rainChance = 80; // the blend keeps a storm only with a likely rain
    }
    clock.set(stormy.fetchedAt + Seconds(35 * 60));
    build(kWashington);
    model->applyWeatherResult({ .forecasts = { stormy } }, kWashington);
    for (const auto& look : ChartPixels::kLooks) {
        const ChartPixels::AppearanceScope scope(look.appearance);
        auto view = page();
        const auto toggles = view->widget()->findChildren<DisclosureButton*>();
        ASSERT_GE(toggles.size(), 2u);
        toggles[0]->click();
        QApplication::processEvents();
        for (auto* toggle : { toggles[0], toggles[1] }) {
            QWidget* row = toggle->parentWidget()->parentWidget()->parentWidget();
            const QImage image = ChartPixels::render(*row, look.ratio);
            const std::string name = look.name() + (toggle == toggles[0] ? " open" : " closed");
            ChartPixels::keep(image, "analysis-daily-storm " + name);
            EXPECT_EQ(BoltPixels::expectWholeBolts(*row, image, look.ratio, name), 1) << name;
        }
    }
}

// The user's place on the forecast view: a day open with its notes, a time inspected, the day's
// toggle focused and the page scrolled to the daily list. New forecasts with other values change
// what the widgets show and nothing else; a shorter forecast drops only the days it no longer has.
TEST_F(WeatherAnalysisViewTest, NewForecastsUpdateThePageInPlaceAndKeepTheUsersPlace)
{
    auto nws = washingtonNWS();
    const Date first = nws.fetchedAt;
    clock.set(first + Seconds(35 * 60));
    build(kWashington);
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    auto view = page();
    auto toggles = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_GE(toggles.size(), 7u);
    const QPointer<DisclosureButton> day = toggles[1];
    day->click();
    QApplication::processEvents();
    ASSERT_EQ(view->expandedDays().size(), 1u);
    const auto notes = view->widget()->findChildren<ReadingNotes*>();
    ASSERT_EQ(notes.size(), 1u);
    const QPointer<ReadingNotes> dayNotes = notes[0];
    dayNotes->toggle()->click();
    ASSERT_TRUE(dayNotes->isExpanded());
    const Date inspected = view->visiblePoints()[5].time;
    view->setInspect(inspected);
    day->setFocus();
    auto* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 800);
    bar->setValue(800);
    QApplication::processEvents();
    ASSERT_EQ(view->focusWidget(), day.data());
    const auto table = view->widget()->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    const QString firstHour = table->item(0, 2)->text();
    const int widgets = widgetCount(*view->widget());
    std::vector<QPointer<QWidget>> before;
    for (auto* widget : view->widget()->findChildren<QWidget*>())
        before.emplace_back(widget);

    QWidget* const root = view->widget();
    WidgetConstructions made(root);
    for (int pass = 1; pass <= 60; ++pass) {
        nws.fetchedAt = first + Seconds(30 * pass);
        for (auto& point : nws.points)
            point.temperature += 0.25;
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
        settle();
    }
    ASSERT_EQ(view->widget(), root);
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(*view->widget()), widgets);
    EXPECT_TRUE(std::ranges::all_of(before, [](const QPointer<QWidget>& widget) { return !widget.isNull(); }))
        << "a widget was made again";
    ASSERT_FALSE(day.isNull() || dayNotes.isNull());
    EXPECT_EQ(bar->value(), 800);
    EXPECT_EQ(view->focusWidget(), day.data());
    EXPECT_TRUE(day->isExpanded());
    EXPECT_TRUE(dayNotes->isExpanded());
    EXPECT_EQ(view->inspect(), inspected);
    EXPECT_NE(table->item(0, 2)->text(), firstHour) << "the open day shows the new temperatures";
    // What the kept page shows is what a page made for the same choices shows.
    auto fresh = page();
    fresh->toggleDay(*view->expandedDays().begin());
    fresh->widget()->findChild<ReadingNotes*>()->toggle()->click();
    fresh->setInspect(inspected);
    fresh->verticalScrollBar()->setValue(800);
    EXPECT_EQ(shownTexts(*view->widget()), shownTexts(*fresh->widget()));
    fresh.reset();

    // A forecast of two days: the rows of the days it still has stay, the others go.
    const auto kept = view->widget()->findChildren<DisclosureButton*>();
    nws.fetchedAt = first + Seconds(1900);
    nws.points.resize(30);
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    QApplication::processEvents();
    const auto shorter = view->widget()->findChildren<DisclosureButton*>();
    ASSERT_LT(shorter.size(), kept.size());
    ASSERT_GE(shorter.size(), 2);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), kept.begin()));
    EXPECT_EQ(view->focusWidget(), day.data());
    EXPECT_TRUE(day->isExpanded());
}

// The comparison and the hourly data take new forecasts in place too: a control of the view keeps
// the focus, and what the view shows is what a page made afresh shows.
TEST_F(WeatherAnalysisViewTest, NewForecastsUpdateTheOtherViewsInPlace)
{
    for (const std::string view : { "sources", "data" }) {
        SCOPED_TRACE(view);
        auto nws = washingtonNWS();
        const Date first = nws.fetchedAt;
        clock.set(first + Seconds(35 * 60));
        build(kWashington);
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
        defaults->set(WeatherAnalysisView::kPageKey, { view });
        defaults->set(WeatherAnalysisView::kCompareKey, { true });
        auto page = this->page();
        QWidget* focused = view == "sources" ? static_cast<QWidget*>(page->widget()->findChild<QCheckBox*>())
                                             : page->widget()->findChild<ReadingNotes*>()->toggle();
        ASSERT_TRUE(focused);
        if (view == "data")
            static_cast<QAbstractButton*>(focused)->click(); // the notes open
        else
            page->setInspect(page->visiblePoints()[3].time);
        focused->setFocus();
        const int widgets = widgetCount(*page->widget());
        std::vector<QPointer<QWidget>> before;
        for (auto* widget : page->widget()->findChildren<QWidget*>())
            before.emplace_back(widget);
        const auto shown = shownTexts(*page->widget());

        QWidget* const root = page->widget();
        WidgetConstructions made(root);
        for (int pass = 1; pass <= 30; ++pass) {
            nws.fetchedAt = first + Seconds(60 * pass);
            for (auto& point : nws.points)
                point.temperature -= 0.5;
            model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
            settle();
        }
        EXPECT_EQ(page->widget(), root);
        EXPECT_EQ(made.count(), 0);
        EXPECT_EQ(widgetCount(*page->widget()), widgets);
        EXPECT_TRUE(std::ranges::all_of(before, [](const QPointer<QWidget>& widget) { return !widget.isNull(); }));
        EXPECT_EQ(page->focusWidget(), focused);
        EXPECT_NE(shownTexts(*page->widget()), shown);
        auto fresh = this->page();
        if (view == "data")
            fresh->widget()->findChild<ReadingNotes*>()->toggle()->click();
        else
            fresh->setInspect(page->inspect());
        EXPECT_EQ(shownTexts(*page->widget()), shownTexts(*fresh->widget()));
        fresh.reset();
        page.reset();
        model->terminate();
        m_store.reset();
        model.reset();
    }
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

// Narrowed from 1100 to 350 points, the grids (the conditions, the lanes and the air quality) take
// the new width at once, before anything is drawn again; widened again, they take their columns back
// and every section fits the page without sideways scrolling.
TEST_F(WeatherAnalysisViewTest, GridsFollowTheWidthAsItChanges)
{
    using namespace ChartPixels;
    withWashington();
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        const AppearanceScope scope(appearance);
        auto view = page(1100);
        const auto sections = view->widget()->findChildren<AnalysisSection*>();
        const auto conditions = std::find_if(sections.begin(), sections.end(),
            [](AnalysisSection* section) { return section->titleLabel()->text().isEmpty(); });
        ASSERT_NE(conditions, sections.end());
        const int wide = (*conditions)->width();
        ASSERT_GT(wide, 500);
        const auto expectFits = [&](int width) {
            const int room = view->viewport()->width();
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << width << ": the page scrolls sideways";
            for (auto* section : sections) {
                if (!section->isVisibleTo(view->widget()))
                    continue;
                const QRect box(section->mapTo(view->viewport(), QPoint(0, 0)), section->size());
                EXPECT_LE(box.right(), room - 16) << width << ": " << section->titleLabel()->text().toStdString();
            }
        };
        view->resize(350, 900);
        QApplication::processEvents();
        EXPECT_LE((*conditions)->width(), 350 - 32);
        keep(view->grab().toImage(), "analysis-page-350 " + look);
        view->resize(1100, 900);
        QApplication::processEvents();
        expectFits(1100);
        EXPECT_EQ((*conditions)->width(), wide);
        // The range picker's titles are shown whole at the narrow width, and no wider than 360 at any.
        view->resize(350, 900);
        QApplication::processEvents();
        SegmentedPicker* range = nullptr;
        for (auto* picker : view->widget()->findChildren<SegmentedPicker*>())
            if (picker->accessibleName() == QStringLiteral("Forecast range"))
                range = picker;
        ASSERT_TRUE(range);
        EXPECT_LE(range->width(), 360);
        for (auto* button : range->findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
                << button->text().toStdString();
    }
}

// Each source's read-out line puts its name at the leading edge and its value at the trailing one,
// so values of different widths end in one column, at the read-out's edge.
TEST_F(WeatherAnalysisViewTest, SourceReadoutValuesEndInOneColumn)
{
    const auto nws = washingtonNWS();
    auto colder = nws;
    colder.source = WeatherSource::openMeteo;
    for (auto& point : colder.points)
        point.temperature -= 30; // a longer value text than the other source's
    clock.set(nws.fetchedAt + Seconds(35 * 60));
    build(kWashington);
    model->applyWeatherResult({ .forecasts = { nws, colder } }, kWashington);
    defaults->set(WeatherAnalysisView::kPageKey, { std::string("sources") });
    auto view = page();
    view->setInspect(view->visiblePoints()[2].time);
    settle();
    auto* root = view->widget();
    std::vector<QLabel*> values;
    for (auto* label : root->findChildren<QLabel*>(QStringLiteral("sourceReadoutValue")))
        if (label->isVisibleTo(root))
            values.push_back(label);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NE(values[0]->text().size(), values[1]->text().size());
    const auto right = [root](QWidget* widget) { return widget->mapTo(root, QPoint(widget->width(), 0)).x(); };
    EXPECT_EQ(right(values[0]), right(values[1]));
    ChartPixels::keep(ChartPixels::render(*values[0]->parentWidget()->parentWidget(), 1), "source-readout");
    for (auto* value : values) {
        // The text itself ends at the edge, not just the label's box.
        EXPECT_EQ(value->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const auto* line = value->parentWidget();
        EXPECT_EQ(right(value), right(line->parentWidget()));
        const auto names = line->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_LT(right(names[0]), value->mapTo(root, QPoint()).x()); // the name keeps its own side
    }
}

// The alerts' summaries run across the whole section, whatever the page's width, instead of keeping
// the short lines the weather service sends; the note under them is one line where it fits. Nothing
// of the section is cut, narrow or wide, light or dark.
TEST_F(WeatherAnalysisViewTest, AlertsRunAcrossTheSectionAtEveryWidth)
{
    using namespace ChartPixels;
    withWashington();
    const QString note = QStringLiteral(
        "Official NWS alerts are available for supported US locations. No active alert returned is not a guarantee of "
        "safe conditions.");
    for (const auto appearance : { Appearance::light, Appearance::dark })
        for (const int width : { 350, 900 }) {
            const std::string look
                = std::string(appearance == Appearance::dark ? "dark " : "light ") + std::to_string(width);
            SCOPED_TRACE(look);
            const AppearanceScope scope(appearance);
            auto view = page(width);
            auto* section = WeatherAnalysisViewTest::section(*view->widget(), QStringLiteral("Alerts and daylight"));
            ASSERT_TRUE(section);
            EXPECT_LE(section->geometry().right(), view->widget()->width() - 16);
            const QImage image = render(*section, 2);
            keep(image, "alerts-and-daylight " + look);
            const QColor paper = image.pixelColor(2 * 6, image.height() / 2); // the panel's left padding
            const QRect content = section->contentsRect().marginsRemoved(section->layout()->contentsMargins());
            int summaries = 0;
            bool noted = false;
            for (auto* label : section->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(section) || label->text().isEmpty())
                    continue;
                const QRect box(label->mapTo(section, QPoint(0, 0)), label->size());
                EXPECT_TRUE(content.contains(box)) << label->text().left(30).toStdString();
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << label->text().left(30).toStdString() << ": cut at the foot";
                }
                const QRect ink = inkBounds(image, QRect(box.topLeft() * 2, box.size() * 2), paper);
                ASSERT_FALSE(ink.isEmpty()) << label->text().left(30).toStdString();
                const int lines = label->fontMetrics().lineSpacing();
                if (label->text().startsWith(QStringLiteral("The Flood Watch continues for"))) {
                    ++summaries;
                    // Its long paragraphs fill the row before they wrap.
                    EXPECT_GE(ink.right() - 2 * box.left(), 2 * box.width() * 85 / 100)
                        << "the summary wraps at " << (ink.right() / 2 - box.left()) << " of " << box.width();
                    EXPECT_FALSE(label->text().contains(QStringLiteral("Oregon and Southwest Washington,\n")));
                } else if (label->text() == note) {
                    noted = true;
                    if (width == 900) {
                        EXPECT_LT(ink.height(), 2 * lines * 2) << "the note wraps where it fits on one line";
                    }
                }
            }
            EXPECT_EQ(summaries, 2);
            EXPECT_TRUE(noted);
        }
}

// At 350 points the forecast view fits the window without sideways scrolling: the days' date column
// gives up the blank end of its frame before anything else narrows, and every text is still drawn
// whole (a one-line text as wide as its words, a wrapped one as tall as its lines), light and dark.
TEST_F(WeatherAnalysisViewTest, ANarrowWindowShowsTheForecastWithoutSidewaysScrolling)
{
    using namespace ChartPixels;
    withWashingtonsAir();
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        const AppearanceScope scope(appearance);
        auto view = page(350);
        settle();
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0)
            << "the page is " << view->widget()->width() << " wide in " << view->viewport()->width();
        keep(render(*view->widget(), 1), "analysis-forecast-350 " + look);
        auto* root = view->widget();
        for (auto* label : root->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            const std::string text = label->text().left(30).toStdString();
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
            } else if (!label->text().endsWith(QStringLiteral("\u2026"))) {
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << text;
            }
            EXPECT_LE(label->mapTo(root, QPoint(label->width(), 0)).x(), view->viewport()->width() - 16) << text;
        }
        for (auto* toggle : root->findChildren<DisclosureButton*>()) {
            EXPECT_GE(toggle->width(), toggle->sizeHint().width()) << toggle->text().toStdString();
            EXPECT_GE(titleInkShare(*toggle), 0.98) << toggle->text().toStdString();
        }
    }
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

// How many pixels of each row of `area` differ clearly from the background: the ink of its text.
std::vector<int> inkPerRow(const QImage& image, const QRect& area, const QColor& background)
{
    std::vector<int> rows(std::size_t(area.height()), 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                    + std::abs(pixel.blue() - background.blue())
                > 90)
                ++rows[std::size_t(y - area.top())];
        }
    return rows;
}

// Where a line of text sits: the last row that is still densely inked (below it only descenders).
int drawnBaseline(const std::vector<int>& rows)
{
    const int densest = *std::ranges::max_element(rows);
    int last = -1;
    for (int y = 0; y < int(rows.size()); ++y)
        if (densest > 0 && rows[std::size_t(y)] * 3 >= densest)
            last = y;
    return last;
}

// The air-quality tiles stand in as many columns of at least 150 points as the section has room for,
// 12 points apart, each column as wide as the others and each tile filling its column from the
// leading edge; rows are 10 points apart. A wide page leaves the columns past the third empty
// rather than spreading three tiles over the width; a narrow one wraps the third tile to a row of its
// own. Nothing of a tile is drawn past the section's content, light and dark.
TEST_F(WeatherAnalysisViewTest, AirQualityTilesFillAdaptiveColumnsFromTheLeadingEdge)
{
    using namespace ChartPixels;
    withWashingtonsAir();
    for (const auto appearance : { Appearance::light, Appearance::dark })
        for (const int width : { 1100, 500 }) {
            const std::string look
                = std::string(appearance == Appearance::dark ? "dark " : "light ") + std::to_string(width);
            SCOPED_TRACE(look);
            const AppearanceScope scope(appearance);
            auto view = page(width);
            auto* air = section(*view->widget(), QStringLiteral("Air quality"));
            ASSERT_TRUE(air);
            const auto tiles = air->findChildren<AnalysisMetric*>();
            ASSERT_EQ(tiles.size(), 3u);
            QWidget& content = *tiles[0]->parentWidget();
            const int room = content.width();
            const int columns = std::max(1, (room + 12) / (150 + 12));
            const int columnWidth = (room - 12 * (columns - 1)) / columns;
            ASSERT_GE(columnWidth, 150);
            for (int i = 0; i < 3; ++i) {
                const QRect box = tiles[i]->geometry();
                const int column = i % columns;
                const int row = i / columns;
                EXPECT_NEAR(box.left(), column * (columnWidth + 12), 1) << "tile " << i;
                EXPECT_NEAR(box.width(), columnWidth, 1) << "tile " << i;
                EXPECT_LE(box.right(), room - 1) << "tile " << i;
                if (row > 0) {
                    EXPECT_EQ(box.top(), tiles[0]->geometry().bottom() + 1 + 10) << "tile " << i;
                } else {
                    EXPECT_EQ(box.top(), tiles[0]->geometry().top()) << "tile " << i;
                }
            }
            EXPECT_EQ(width == 1100, columns > 3) << columns << " columns in " << room;
            const QImage image = render(*air, 2);
            keep(image, "air-quality-tiles " + look);
            const QColor paper = image.pixelColor(2 * 6, image.height() / 2); // the panel's padding
            const QRect inside(content.mapTo(air, QPoint()), content.size());
            for (auto* tile : tiles) {
                const QRect box(tile->mapTo(air, QPoint()), tile->size());
                const QRect ink = inkBounds(image, QRect(box.topLeft() * 2, box.size() * 2), paper);
                ASSERT_FALSE(ink.isEmpty());
                // The figures start at the tile's leading edge, in its column, and end inside the section.
                EXPECT_LE(ink.left(), 2 * box.left() + 4);
                EXPECT_LE(ink.right(), 2 * (inside.right() + 1));
            }
        }
}

// The attribution of an air-quality reading is one line where the page has room: the link at the
// line's start and on the baseline of the times beside it. Only where the row is too narrow do the
// times wrap, still starting on the link's baseline.
TEST(AirQualityAttribution, OneLineWhereItFitsWithTheLinkOnTheTimesBaseline)
{
    AirQualityAttribution line;
    line.set("Air quality data by Open-Meteo", "https://open-meteo.com/",
        "\u00b7 Model data Dec 15, 2025 at 21:00 \u00b7 Retrieved Dec 15, 2025 at 21:36");
    line.show();
    const int lineHeight = line.times()->fontMetrics().lineSpacing();
    for (const int width : { 1000, 300 }) {
        SCOPED_TRACE(width);
        line.resize(width, line.heightForWidth(width));
        QApplication::processEvents();
        const bool wide = width == 1000;
        EXPECT_EQ(line.link()->x(), 0);
        EXPECT_LE(line.times()->geometry().right(), width - 1);
        if (wide)
            EXPECT_LT(line.height(), 2 * lineHeight) << "one line, not " << line.height() << " px";
        else
            EXPECT_GE(line.times()->height(), 2 * lineHeight);

        QImage image(line.size(), QImage::Format_ARGB32);
        const QColor background = line.palette().color(QPalette::Window);
        image.fill(background);
        line.render(&image);
        const int linkBaseline = drawnBaseline(inkPerRow(image, line.link()->geometry(), background));
        const QRect firstLine(line.times()->x(), line.times()->y(), line.times()->width(), lineHeight);
        const int timesBaseline = drawnBaseline(inkPerRow(image, firstLine, background));
        ASSERT_GT(linkBaseline, 0);
        EXPECT_NEAR(linkBaseline, timesBaseline, 1);
    }
}

// The temperature chart's legend keys are one line each beside the page's free width.
TEST_F(WeatherAnalysisViewTest, LegendAndLatestUpdateReadInOneLine)
{
    withWashington();
    auto view = page();
    auto* shading = view->widget()->findChild<QLabel*>(QStringLiteral("shadingLegend"));
    ASSERT_NE(shading, nullptr);
    EXPECT_EQ(shading->text(), "Shading: source range");
    EXPECT_LT(shading->height(), 2 * shading->fontMetrics().lineSpacing());
    EXPECT_GE(shading->width(), shading->fontMetrics().horizontalAdvance(shading->text()));
    // The blend's time is written with its year, as an abbreviated date with the short time.
    const auto all = texts(*view->widget());
    const auto agreement
        = std::ranges::find_if(all, [](const QString& text) { return text.contains("Latest source update"); });
    ASSERT_NE(agreement, all.end());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Latest source update [A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{2}:\\d{2}$"))
            .match(*agreement)
            .hasMatch())
        << agreement->toStdString();
}

// The sources page built while the desktop was light, then switched to dark (and back), draws its
// chart (the sources' marks and the blend's crosses) and its legend as a page built in the new
// appearance does, before anything else makes it draw again.
TEST_F(WeatherAnalysisViewTest, SourcesPageFollowsASwitchOfAppearance)
{
    withWashington();
    defaults->set(WeatherAnalysisView::kPageKey, { std::string("sources") });
    const auto legendName = [](WeatherAnalysisView& view) {
        for (auto* label : view.widget()->findChildren<QLabel*>())
            if (label->text().endsWith(QStringLiteral(" US National Weather Service")))
                return label;
        return static_cast<QLabel*>(nullptr);
    };
    // Pixels that differ by more than antialiasing would.
    const auto differing = [](const QImage& first, const QImage& second) {
        int count = 0;
        for (int y = 0; y < std::min(first.height(), second.height()); ++y)
            for (int x = 0; x < std::min(first.width(), second.width()); ++x) {
                const QColor a = first.pixelColor(x, y), b = second.pixelColor(x, y);
                count += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
                        > 24
                    ? 1
                    : 0;
            }
        return count;
    };
    for (const auto& [made, shown] :
        { std::pair { Appearance::light, Appearance::dark }, std::pair { Appearance::dark, Appearance::light } }) {
        const std::string name = shown == Appearance::dark ? "to-dark" : "to-light";
        std::optional<ChartPixels::AppearanceScope> before(std::in_place, made);
        auto switched = page();
        switched->setCompare(true);
        settle();
        before.reset();
        const ChartPixels::AppearanceScope after(shown);
        settle();
        auto fresh = page();
        fresh->setCompare(true);
        settle();
        ASSERT_EQ(switched->charts().size(), 1u);
        ASSERT_EQ(fresh->charts().size(), 1u);
        const QImage chart = ChartPixels::render(*switched->charts()[0], 1);
        const QImage freshChart = ChartPixels::render(*fresh->charts()[0], 1);
        ChartPixels::keep(chart, "sources chart switched " + name);
        EXPECT_EQ(differing(chart, freshChart), 0) << name;
        QLabel* legend = legendName(*switched);
        QLabel* freshLegend = legendName(*fresh);
        ASSERT_NE(legend, nullptr);
        ASSERT_NE(freshLegend, nullptr);
        EXPECT_EQ(differing(ChartPixels::render(*legend, 1), ChartPixels::render(*freshLegend, 1)), 0) << name;
    }
}

} // namespace weather_analysis_view_tests
} // namespace tallyvane
