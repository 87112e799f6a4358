#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/TestSupport/TallWindow.h"
#include "Tallyvane/TestSupport/WidgetConstructions.h"
#include "Tallyvane/Weather/Page/ForecastLanesView.h"
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/tests/WeatherStoreHarness.h"

namespace tallyvane {
namespace weather_workspace_tests {

using namespace pagefixtures;

class WeatherWorkspaceTest : public WeatherStoreHarness {
protected:
    // The model with its own first fetch, refused offline, already over: the result the test
    // applies next is then the last one.
    void buildSettled(const Place& place)
    {
        build(place);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 10'000));
    }
    // Washington's forecast (or a variant of it) applied a minute after its fetch, over the model's
    // settled first fetch; returned for a test that applies it again.
    SourceForecast applyWashingtonsForecast(SourceForecast nws = washingtonNWS())
    {
        clock.set(nws.fetchedAt + Seconds(60));
        buildSettled(kWashington);
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
        return nws;
    }
    std::unique_ptr<WeatherWorkspace> page(int width = 1100)
    {
        auto workspace = std::make_unique<WeatherWorkspace>(WeatherWorkspace::Services { .model = *model,
            .store = *m_store,
            .defaults = *defaults,
            .clock = clock,
            .calendar = *Calendar::named("America/New_York"),
            .hourCycle = ClockText::HourCycle::twentyFourHour });
        workspace->resize(width, 900);
        workspace->show();
        QApplication::processEvents();
        return workspace;
    }
    // A report of Washington's airport, 4.4 degrees.
    static AirportObservation reaganNational(Date observedAt)
    {
        AirportObservation observation;
        observation.stationID = "KDCA";
        observation.stationName = "Washington/Reagan National Arpt, VA";
        observation.distanceMetres = 5200;
        observation.observedAt = observedAt;
        observation.temperatureC = 4.4;
        return observation;
    }
    // Nothing of the page scrolls sideways or lies past the visible width; the two alert titles
    // wrap whole and every one-line text is either whole or cut with "…".
    static void expectFitsItsWidth(WeatherWorkspace& workspace)
    {
        EXPECT_EQ(workspace.horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(workspace.widget()->width(), workspace.viewport()->width());
        QWidget* viewport = workspace.viewport();
        for (auto* child : workspace.widget()->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&workspace) || child->width() == 0)
                continue;
            // Parts of an inner scroll area are its own to show.
            bool inner = false;
            for (QWidget* up = child->parentWidget(); up && up != workspace.widget(); up = up->parentWidget())
                inner = inner || qobject_cast<QAbstractScrollArea*>(up);
            if (inner)
                continue;
            const QRect placed(child->mapTo(viewport, QPoint(0, 0)), child->size());
            EXPECT_GE(placed.left(), 0) << child->metaObject()->className() << " " << child->objectName().toStdString();
            EXPECT_LE(placed.right(), viewport->width() - 1)
                << child->metaObject()->className() << " " << child->objectName().toStdString() << " "
                << (qobject_cast<QLabel*>(child) ? qobject_cast<QLabel*>(child)->text().toStdString() : "");
        }
        const auto panels = workspace.widget()->findChildren<QWidget*>(QStringLiteral("alertPanel"));
        ASSERT_EQ(panels.size(), 2u);
        for (auto* panel : panels) {
            auto* title = panel->findChild<QLabel*>(QStringLiteral("alertTitle"));
            ASSERT_TRUE(title);
            EXPECT_TRUE(title->text().startsWith(QStringLiteral("Flood Watch issued")));
            EXPECT_TRUE(title->wordWrap());
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "every line of the title shows";
            EXPECT_GT(title->height(), QFontMetrics(title->font()).height() * 3 / 2) << "wrapped";
        }
        // Lines of one text: either whole within their width or cut with "…".
        for (auto* label : workspace.widget()->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&workspace) || label->wordWrap() || label->text().isEmpty()
                || label->textFormat() == Qt::RichText)
                continue;
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            if (needed > label->contentsRect().width())
                ADD_FAILURE() << "cut without an ellipsis: " << label->text().toStdString() << " (" << needed << " in "
                              << label->contentsRect().width() << ")";
        }
    }
    std::vector<QString> sectionTitles(QWidget& root)
    {
        std::vector<QString> titles;
        for (auto* section : root.findChildren<InsightSection*>())
            for (auto* label : section->findChildren<QLabel*>())
                if (!label->text().isEmpty()) {
                    titles.push_back(label->text());
                    break;
                }
        return titles;
    }
};

TEST_F(WeatherWorkspaceTest, EmptyStateOffersNoExportAndRepairsStoredSettings)
{
    defaults->set("window.weather.chartHours", { 24.0 });
    defaults->set("window.weather.windowHours", { 7.0 });
    build(kWashington);
    auto workspace = page();
    EXPECT_TRUE(workspace->points().empty());
    EXPECT_FALSE(workspace->actions().windowCanExport());
    EXPECT_EQ(defaults->number("window.weather.chartHours"), 48.0);
    EXPECT_EQ(defaults->number("window.weather.windowHours"), 2.0);
    EXPECT_TRUE(workspace->findChildren<InsightSection*>().empty());
}

// Without a forecast the page says why: a fetch under way without the warning look, else the
// model's status with it. With collection off the paused banner stands above and Refresh is withheld.
TEST_F(WeatherWorkspaceTest, EmptyStatesAndThePausedBanner)
{
    build(kWashington);
    // The model's own first fetch fails at once, offline.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 10'000));
    auto workspace = page();
    // The states the page shows, or shows at the event loop's next turn: a widget a layout takes
    // while its window is on screen appears then, unless hidden on purpose.
    const auto shown = [&] {
        const auto hiddenOnPurpose = [&](QWidget* widget) {
            for (; widget && widget != workspace.get(); widget = widget->parentWidget())
                if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    return true;
            return false;
        };
        std::vector<AnalysisState*> states;
        for (auto* state : workspace->widget()->findChildren<AnalysisState*>())
            if (!hiddenOnPurpose(state))
                states.push_back(state);
        return states;
    };
    const auto warns = [](AnalysisState* state) {
        return state->textLabel()->palette().color(QPalette::WindowText) != TextStyles::color(Tone::secondary);
    };
    auto states = shown();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->textLabel()->text(), QString::fromStdString(model->state().weatherMessage));
    EXPECT_TRUE(warns(states[0]));
    ASSERT_TRUE(states[0]->settingsButton());
    EXPECT_TRUE(workspace->actions().windowCanRefresh());

    // Checked before the event loop turns: the refused fetch's end may already wait in its queue.
    model->refreshWeather();
    ASSERT_TRUE(model->state().weatherBusy);
    states = shown();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->textLabel()->text(), QStringLiteral("Gathering forecast\u2026"));
    EXPECT_FALSE(warns(states[0]));
    EXPECT_FALSE(workspace->actions().windowCanRefresh());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 10'000));

    auto settings = model->state().settings;
    settings.weather.collect = false;
    model->setSettings(settings);
    QApplication::processEvents();
    states = shown();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->textLabel()->text(), QStringLiteral("Automatic updates paused \u00b7 saved forecast"));
    EXPECT_TRUE(warns(states[0]));
    EXPECT_EQ(states[1]->textLabel()->text(), QString::fromStdString(model->state().weatherMessage));
    EXPECT_FALSE(workspace->actions().windowCanRefresh());
    EXPECT_FALSE(workspace->actions().windowCanExport());
    states[0]->settingsButton()->click();
    EXPECT_EQ(model->state().settingsSection, "weather");
}

// A refresh that brings nothing while a saved forecast is shown says so, in the warning look,
// above that forecast, which keeps its age; the next forecast that arrives takes the notice away.
TEST_F(WeatherWorkspaceTest, AFailedRefreshSaysSoAboveTheSavedForecast)
{
    const auto nws = applyWashingtonsForecast();
    auto workspace = page();
    const auto notices = [&] {
        QApplication::processEvents();
        std::vector<AnalysisState*> shown;
        for (auto* state : workspace->widget()->findChildren<AnalysisState*>())
            if (state->isVisible())
                shown.push_back(state);
        return shown;
    };
    const auto captionShown = [&](const QString& text) {
        const auto labels = workspace->widget()->findChildren<QLabel*>();
        return std::any_of(
            labels.begin(), labels.end(), [&](QLabel* l) { return l->isVisible() && l->text().contains(text); });
    };
    EXPECT_TRUE(notices().empty());

    model->refreshWeather();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->state().weatherBusy; }, 10'000));
    ASSERT_FALSE(workspace->points().empty());
    const auto failed = notices();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(model->state().weatherMessage.starts_with("Updated"));
    EXPECT_EQ(failed[0]->textLabel()->text(), QString::fromStdString(model->state().weatherMessage));
    EXPECT_NE(failed[0]->textLabel()->palette().color(QPalette::WindowText), TextStyles::color(Tone::secondary));
    EXPECT_TRUE(captionShown(QStringLiteral("1 source"))) << "the saved forecast stays, with its age";

    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    EXPECT_TRUE(notices().empty());
}

TEST_F(WeatherWorkspaceTest, WashingtonShowsEverySectionAndFollowsThePointer)
{
    const auto nws = washingtonNWS();
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    auto observation = reaganNational(clock.now() - Seconds(600));
    model->applyWeatherResult(
        { .forecasts = { nws }, .airportObservation = observation, .airportAttempted = true }, kWashington);
    auto workspace = page();
    ASSERT_GT(workspace->points().size(), 100u);
    EXPECT_TRUE(workspace->actions().windowCanExport());

    const auto titles = sectionTitles(*workspace->widget());
    for (const char* title : { "Next 48 hours", "Find a good time", "Observed vs forecast", "Air quality",
             "Compare sources", "10-day outlook" })
        EXPECT_NE(std::find(titles.begin(), titles.end(), QString(title)), titles.end()) << title;
    const auto labels = workspace->widget()->findChildren<QLabel*>();
    const auto shows = [&](const QString& text) {
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(text); });
    };
    EXPECT_TRUE(shows(QStringLiteral("1 source \u00b7 NWS alerts")));
    EXPECT_TRUE(shows(QStringLiteral("Flood Watch")));
    EXPECT_TRUE(shows(QStringLiteral("observed")));
    EXPECT_TRUE(shows(QStringLiteral("Washington/Reagan National Airport, 5 km")));

    // Clicking the lanes chart reads out the hour clicked, and it stays when the pointer leaves;
    // passing over the plot selects nothing.
    auto* lanes = workspace->lanesView();
    ASSERT_TRUE(lanes);
    auto* chart = lanes->chartView();
    const QRectF plot = chart->plotRect();
    const QPointF at(plot.left() + plot.width() / 2, plot.center().y());
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    EXPECT_FALSE(chart->currentReadout());
    EXPECT_EQ(lanes->readoutHour()->text(), QStringLiteral(" "));
    QMouseEvent press(
        QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    const auto readout = chart->currentReadout();
    ASSERT_TRUE(readout);
    EXPECT_TRUE(lanes->readoutText().contains(QStringLiteral("Sources 1")));
    EXPECT_TRUE(lanes->readoutText().contains(QString::fromStdString(readout->title)));
    // The hour in semibold; each pair's label in the secondary style beside its value.
    EXPECT_EQ(lanes->readoutHour()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(lanes->readoutHour()->text().toStdString(), readout->title);
    const auto pairLabels = lanes->readout()->findChildren<QLabel*>();
    const auto sources = std::find_if(pairLabels.begin(), pairLabels.end(),
        [](const QLabel* label) { return label->text() == QStringLiteral("Sources"); });
    ASSERT_NE(sources, pairLabels.end());
    EXPECT_EQ((*sources)->palette().color(QPalette::WindowText), TextStyles::color(Tone::secondary));

    // The hourly table opens with the first 72 hours.
    auto buttons = workspace->widget()->findChildren<QToolButton*>();
    const auto disclosure = std::find_if(
        buttons.begin(), buttons.end(), [](QToolButton* b) { return b->text() == QStringLiteral("Hourly data"); });
    ASSERT_NE(disclosure, buttons.end());
    (*disclosure)->click();
    QApplication::processEvents();
    const auto tables = workspace->widget()->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->rowCount(), 72);

    // Choosing "Gusts" stores its raw value.
    auto pushes = workspace->widget()->findChildren<QPushButton*>();
    const auto gusts = std::find_if(
        pushes.begin(), pushes.end(), [](QPushButton* b) { return b->text() == QStringLiteral("Gusts"); });
    ASSERT_NE(gusts, pushes.end());
    (*gusts)->click();
    QApplication::processEvents();
    EXPECT_EQ(defaults->text("window.weather.compareVariable"), "gust");
}

// A stored variable that names none compares temperatures with no segment chosen; the stored text
// stays until a segment is chosen.
TEST_F(WeatherWorkspaceTest, AStoredTextThatIsNoVariableComparesTemperaturesWithNoSegmentChosen)
{
    const auto nws = washingtonNWS();
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    defaults->set("window.weather.compareVariable", { std::string("dewPoint") });
    auto workspace = page();
    std::vector<QPushButton*> segments;
    for (auto* push : workspace->widget()->findChildren<QPushButton*>())
        if (push->objectName() == QStringLiteral("choice.temperature")
            || push->objectName() == QStringLiteral("choice.gust")
            || push->objectName() == QStringLiteral("choice.pressure"))
            segments.push_back(push);
    ASSERT_EQ(segments.size(), 3u);
    for (auto* segment : segments)
        EXPECT_FALSE(segment->isChecked()) << segment->text().toStdString() << " is shown chosen";
    ChartView* compare = nullptr;
    for (auto* chart : workspace->widget()->findChildren<ChartView*>())
        if (chart->content().yAxisLabel == "Temperature")
            compare = chart;
    EXPECT_TRUE(compare) << "the comparison draws temperatures";
    EXPECT_EQ(defaults->text("window.weather.compareVariable"), "dewPoint");
}

// The frame writes the page's command flags into the central model, which the store announces
// again; that must not rebuild the page, or page and frame would call each other for ever.
TEST_F(WeatherWorkspaceTest, TheWindowFlagsDoNotRebuildThePage)
{
    applyWashingtonsForecast();
    auto workspace = page();
    int announced = 0;
    QObject::connect(workspace.get(), &WeatherWorkspace::actionsChanged, [&] {
        ++announced;
        model->setWindowCanRefresh(workspace->actions().windowCanRefresh());
        model->setWindowCanExport(workspace->actions().windowCanExport());
    });
    // Let the model's own start (its weather task fails at once, offline) settle first.
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents();
    workspace->redraw();
    WidgetConstructions made(workspace.get());
    announced = 0;
    model->setWindowCanRefresh(false);
    model->setWindowCanExport(true);
    QApplication::processEvents();
    workspace->redraw();
    EXPECT_EQ(announced, 0); // the flags did not change
    EXPECT_EQ(made.count(), 0);
    const auto labelsWith = [&](const char* unit) {
        const auto labels = workspace->widget()->findChildren<QLabel*>();
        return std::count_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(unit); });
    };
    const auto other = m_store->settings().windSpeedUnit == WindSpeedUnit::milesPerHour
        ? std::pair(WindSpeedUnit::kilometersPerHour, "km/h")
        : std::pair(WindSpeedUnit::milesPerHour, "mph");
    const auto before = labelsWith(other.second);
    m_store->updateSettings([&](WeatherSettings& settings) { settings.windSpeedUnit = other.first; });
    EXPECT_GT(labelsWith(other.second), before); // new units: drawn again
}

// What the user did on the page stays while forecasts, the busy flag and the minute tick arrive:
// the scroll position, the open hourly table and its scroll, the read-outs under the pointer and
// the focused control; the charts and the table are the same widgets throughout.
TEST_F(WeatherWorkspaceTest, PublishesKeepScrollDisclosureHoverAndFocus)
{
    const auto nws = applyWashingtonsForecast();
    auto workspace = page();
    workspace->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
    auto* content = workspace->widget();

    auto buttons = content->findChildren<QToolButton*>();
    const auto disclosure = std::find_if(
        buttons.begin(), buttons.end(), [](QToolButton* b) { return b->text() == QStringLiteral("Hourly data"); });
    ASSERT_NE(disclosure, buttons.end());
    (*disclosure)->click();
    QApplication::processEvents();
    QPointer<QTableWidget> hourly = content->findChild<QTableWidget*>();
    ASSERT_TRUE(hourly);
    hourly->verticalScrollBar()->setValue(hourly->verticalScrollBar()->maximum() / 2);
    const int hourlyScroll = hourly->verticalScrollBar()->value();

    QPointer<ChartView> lanes = workspace->lanesView()->chartView();
    // The lanes' hour is clicked, the comparison's hovered.
    const auto point = [](ChartView* chart, QEvent::Type type, Qt::MouseButton button) {
        const QRectF plot = chart->plotRect();
        const QPointF at(plot.left() + plot.width() / 3, plot.center().y());
        QMouseEvent event(type, at, chart->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    };
    point(lanes, QEvent::MouseButtonPress, Qt::LeftButton);
    ASSERT_TRUE(lanes->currentReadout());
    QPointer<QWidget> lanesReadout = workspace->lanesView()->readout();
    const QString lanesLine = lanesReadout->accessibleName();
    QPointer<ChartView> compare;
    for (auto* chart : content->findChildren<ChartView*>())
        if (chart != lanes.data())
            compare = chart;
    ASSERT_TRUE(compare);
    point(compare, QEvent::MouseMove, Qt::NoButton);
    ASSERT_TRUE(compare->currentReadout());

    QPointer<QPushButton> chip = content->findChild<QPushButton*>(QStringLiteral("criterion.Dry"));
    if (!chip) { // named by their titles before: found by the text
        for (auto* push : content->findChildren<QPushButton*>())
            if (push->text().endsWith(QStringLiteral("Dry")))
                chip = push;
    }
    ASSERT_TRUE(chip);
    const QString chipName = chip->objectName();
    chip->setFocus();
    ASSERT_TRUE(chip->hasFocus());

    auto* bar = workspace->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() * 6 / 10);
    const int pageScroll = bar->value();
    const int widgets = widgetCount(*workspace);

    // New fetches of the same forecasts and the busy flag: nothing shown changes, nothing is made.
    WidgetConstructions made(workspace.get());
    for (int pass = 0; pass < 100; ++pass) {
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
        QApplication::processEvents();
    }
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(*workspace), widgets);
    // Minute ticks: the present moves on, the page is updated in place.
    for (int minute = 0; minute < 5; ++minute) {
        clock.set(clock.now() + Seconds(60));
        workspace->reloadPoints();
        workspace->redraw();
        QApplication::processEvents();
    }
    EXPECT_EQ(widgetCount(*workspace), widgets);

    EXPECT_EQ(workspace->widget(), content);
    EXPECT_EQ(bar->value(), pageScroll);
    ASSERT_TRUE(hourly);
    EXPECT_TRUE(hourly->isVisible());
    EXPECT_EQ(hourly->verticalScrollBar()->value(), hourlyScroll);
    ASSERT_TRUE(lanes);
    ASSERT_TRUE(lanesReadout);
    EXPECT_TRUE(lanes->currentReadout());
    EXPECT_EQ(lanesReadout->accessibleName(), lanesLine);
    ASSERT_TRUE(compare);
    EXPECT_TRUE(compare->currentReadout());
    auto* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE((!chipName.isEmpty() && focused->objectName() == chipName) || focused == chip.data());
}

// Another page chosen (the window hides this one) drops the view state; a hidden page does no
// work; coming back starts afresh. Minimising (a hide from the desktop) keeps everything.
TEST_F(WeatherWorkspaceTest, LeavingThePageDropsItsViewStateAndHiddenItDoesNoWork)
{
    const auto nws = applyWashingtonsForecast();
    auto workspace = page();
    auto buttons = workspace->widget()->findChildren<QToolButton*>();
    const auto disclosure = std::find_if(
        buttons.begin(), buttons.end(), [](QToolButton* b) { return b->text() == QStringLiteral("Hourly data"); });
    ASSERT_NE(disclosure, buttons.end());
    (*disclosure)->click();
    QApplication::processEvents();
    workspace->verticalScrollBar()->setValue(workspace->verticalScrollBar()->maximum() / 2);
    ASSERT_GT(workspace->verticalScrollBar()->value(), 0);

    workspace->hide();
    EXPECT_TRUE(workspace->points().empty());
    WidgetConstructions made(workspace.get());
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    QApplication::processEvents();
    EXPECT_EQ(made.count(), 0);
    EXPECT_TRUE(workspace->points().empty());

    workspace->show();
    QApplication::processEvents();
    EXPECT_FALSE(workspace->points().empty());
    EXPECT_EQ(workspace->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(workspace->widget()->findChildren<QTableWidget*>().empty()
        || !workspace->widget()->findChild<QTableWidget*>()->isVisible()); // the disclosure is closed again
}

// The 10-day outlook's dividers are as faint as the page's other separators, and each day's
// sources badge is outlined by a capsule: orange for one source, as the number is.
TEST_F(WeatherWorkspaceTest, TenDayOutlookDrawsFaintDividersAndOutlinedBadges)
{
    applyWashingtonsForecast();
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    const auto over = [](const QColor& top, const QColor& under) {
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
            float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
    };
    // Within a few steps: the badge's arcs are antialiased.
    const auto near = [](QColor a, QColor b, int tolerance = 12) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    };
    for (const auto& palette : { light, dark }) {
        QGuiApplication::setPalette(palette);
        auto workspace = page();
        const QColor window = palette.color(QPalette::Window);
        const auto drawn = [&](QWidget& widget) {
            QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(window);
            widget.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        InsightSection* outlook = nullptr;
        for (auto* section : workspace->widget()->findChildren<InsightSection*>())
            for (auto* label : section->findChildren<QLabel*>())
                if (label->text() == QStringLiteral("10-day outlook"))
                    outlook = section;
        ASSERT_TRUE(outlook);

        std::vector<QFrame*> dividers;
        for (auto* frame : outlook->findChildren<QFrame*>())
            if (frame->frameShape() == QFrame::HLine && frame->isVisible())
                dividers.push_back(frame);
        ASSERT_GE(dividers.size(), 7u);
        const QColor faint = over(secondaryAt(0.25f), window);
        for (auto* divider : dividers) {
            const QImage image = drawn(*divider);
            QColor line = window;
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(image.width() / 2, y) != window)
                    line = image.pixelColor(image.width() / 2, y);
            EXPECT_TRUE(near(line, faint)) << line.name().toStdString() << " instead of " << faint.name().toStdString();
        }

        const auto badges = outlook->findChildren<QLabel*>(QStringLiteral("sourcesBadge"));
        ASSERT_GE(badges.size(), 7u);
        const QColor orange = systemColor(SystemColor::orange);
        for (auto* badge : badges) {
            ASSERT_EQ(badge->text(), QStringLiteral("1"));
            const QImage image = drawn(*badge);
            // The outline: its straight top and bottom strokes fully covered, its leading and
            // trailing arcs (where the padding leaves no text) antialiased.
            const int middle = image.height() / 2;
            const QColor expected = over(orange, window);
            for (const auto& [x, y] :
                { std::pair(image.width() / 2, 0), std::pair(image.width() / 2, image.height() - 1),
                    std::pair(0, middle), std::pair(image.width() - 1, middle) }) {
                const bool straight = y != middle;
                EXPECT_TRUE(near(image.pixelColor(x, y), expected, straight ? 12 : 60))
                    << x << "," << y << ": " << image.pixelColor(x, y).name().toStdString();
            }
            EXPECT_EQ(image.pixelColor(3, middle), window);
        }
    }
    QGuiApplication::setPalette(original);
}

TEST(WeatherWorkspaceColours, AirQualityBandsFollowALightDarkSwitch)
{
    using Band = AirQualitySection::Band;
    const std::pair<Band, std::function<QColor(Appearance)>> bands[] = {
        { Band::green, [](Appearance a) { return MeterChartStyle::green().resolve(a); } },
        { Band::yellow, [](Appearance a) { return MeterChartStyle::yellow().resolve(a); } },
        { Band::orange, [](Appearance a) { return systemColor(SystemColor::orange, a); } },
        { Band::red, [](Appearance a) { return systemColor(SystemColor::red, a); } },
    };
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    // Light, dark and light again: a colour kept from the first time would miss one of them.
    for (const auto& [palette, appearance] : { std::pair(light, Appearance::light), std::pair(dark, Appearance::dark),
             std::pair(light, Appearance::light) }) {
        QGuiApplication::setPalette(palette);
        for (const auto& [band, expected] : bands) {
            ASSERT_NE(expected(Appearance::light), expected(Appearance::dark)) << int(band);
            EXPECT_EQ(WeatherWorkspace::airQualityBandColor(band), expected(appearance)) << int(band);
        }
    }
    QGuiApplication::setPalette(original);
}

TEST_F(WeatherWorkspaceTest, TheMinuteTickMovesThePresent)
{
    applyWashingtonsForecast();
    auto workspace = page(700);
    const auto first = workspace->points().front().time;
    clock.set(clock.now() + Seconds(3600));
    workspace->reloadPoints();
    EXPECT_EQ(workspace->now(), clock.now());
    EXPECT_EQ(workspace->points().front().time, first + Seconds(3600));
}

// Each fetch pass brings a new fetch time, so the header's "Updated" caption and the sources' own
// captions change at every pass: they take the new texts in the widgets they have, and the page
// shows what a page made afresh shows.
TEST_F(WeatherWorkspaceTest, NewFetchTimesUpdateTheHeaderAndTheSourceListInPlace)
{
    auto nws = washingtonNWS();
    const Date first = nws.fetchedAt;
    clock.set(first + Seconds(2400));
    buildSettled(kWashington);
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    auto workspace = page();
    const int widgets = widgetCount(*workspace);
    std::vector<QPointer<QWidget>> before;
    for (auto* widget : workspace->findChildren<QWidget*>())
        before.emplace_back(widget);
    const auto shownTexts = [](QWidget& root) {
        std::vector<QString> texts;
        for (auto* label : root.findChildren<QLabel*>())
            if (label->isVisibleTo(&root) && !label->text().isEmpty())
                texts.push_back(label->text());
        std::ranges::sort(texts);
        return texts;
    };
    const auto captions = shownTexts(*workspace);

    WidgetConstructions made(workspace.get());
    for (int pass = 1; pass <= 100; ++pass) {
        nws.fetchedAt = first + Seconds(24 * pass);
        model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
        QApplication::processEvents();
    }
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(*workspace), widgets);
    EXPECT_TRUE(std::ranges::all_of(before, [](const QPointer<QWidget>& widget) { return !widget.isNull(); }))
        << "a widget was made again";
    const auto texts = shownTexts(*workspace);
    EXPECT_NE(texts, captions) << "the fetch times are shown";
    auto fresh = page();
    EXPECT_EQ(texts, shownTexts(*fresh));
}

namespace {

// The parts of the page that show the forecast's values apart from the header, the charts and the
// lists: each found by what it shows, so a part made again is found again.
struct PagePart {
    const char* name;
    std::function<std::vector<QWidget*>(QWidget&)> find;
};

InsightSection* sectionTitled(QWidget& root, const QString& title)
{
    for (auto* section : root.findChildren<InsightSection*>())
        for (auto* label : section->findChildren<QLabel*>())
            if (!label->text().isEmpty()) {
                if (label->text() == title)
                    return section;
                break;
            }
    return nullptr;
}

std::vector<QWidget*> titled(QWidget& root, const char* title)
{
    auto* section = sectionTitled(root, QString::fromUtf8(title));
    return section ? std::vector<QWidget*> { section } : std::vector<QWidget*> {};
}

std::vector<QWidget*> alertPanels(QWidget& root)
{
    std::vector<QWidget*> panels;
    for (auto* panel : root.findChildren<QWidget*>(QStringLiteral("alertPanel")))
        panels.push_back(panel);
    return panels;
}

std::vector<QWidget*> outlookCards(QWidget& root)
{
    std::vector<QWidget*> cards;
    for (auto* card : root.findChildren<InsightCard*>())
        cards.push_back(card);
    return cards;
}

const std::vector<PagePart>& valueParts()
{
    static const std::vector<PagePart> parts {
        { "alerts", alertPanels },
        { "outlook cards", outlookCards },
        { "good times", [](QWidget& root) { return titled(root, "Find a good time"); } },
        { "observed", [](QWidget& root) { return titled(root, "Observed vs forecast"); } },
        { "air quality", [](QWidget& root) { return titled(root, "Air quality"); } },
    };
    return parts;
}

// The comfort criterion's chip: the one titled with a temperature range. A winter day is never
// comfortable, so the tests switch it off to find good times.
QPushButton* comfortChip(QWidget& root)
{
    QPushButton* found = nullptr;
    for (auto* push : root.findChildren<QPushButton*>())
        if (push->objectName().startsWith(QStringLiteral("criterion.")) && push->text().contains(QChar(0xb0)))
            found = push;
    return found;
}

void switchOffComfort(QWidget& root)
{
    auto* chip = comfortChip(root);
    ASSERT_TRUE(chip);
    ASSERT_TRUE(chip->isChecked());
    chip->click();
    QApplication::processEvents();
    ASSERT_FALSE(comfortChip(root)->isChecked());
}

std::vector<QPointer<QWidget>> widgetsOf(const std::vector<QWidget*>& roots)
{
    std::vector<QPointer<QWidget>> widgets;
    for (auto* root : roots) {
        widgets.emplace_back(root);
        for (auto* child : root->findChildren<QWidget*>())
            widgets.emplace_back(child);
    }
    return widgets;
}

bool allAlive(const std::vector<QPointer<QWidget>>& widgets)
{
    return std::ranges::all_of(widgets, [](const QPointer<QWidget>& widget) { return !widget.isNull(); });
}

// The texts a part shows, sorted.
std::vector<QString> textsOf(const std::vector<QWidget*>& roots)
{
    std::vector<QString> texts;
    for (auto* root : roots)
        for (auto* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root) && !label->text().isEmpty())
                texts.push_back(label->text());
    std::ranges::sort(texts);
    return texts;
}

// A fetch pass `pass` of the Washington forecast with values a little off the served ones: every
// temperature and wind speed, the rain chances of a stretch, the alerts' wording.
SourceForecast movedForecast(SourceForecast forecast, int pass)
{
    forecast.fetchedAt += Seconds(30 * pass);
    const double warmer = 0.7 * (pass % 9);
    for (std::size_t i = 0; i < forecast.points.size(); ++i) {
        auto& point = forecast.points[i];
        point.temperature += warmer;
        if (point.windKph)
            *point.windKph += double(pass % 7);
        if (point.gustKph)
            *point.gustKph += double(pass % 7);
        if (i < 40 && point.rainChance)
            point.rainChance = double((pass * 7 + int(i)) % 60);
    }
    // At the start: the panel shows only the summary's first three lines.
    for (auto& alert : *forecast.alerts)
        alert.summary = "Update " + std::to_string(pass) + ". " + alert.summary;
    return forecast;
}

} // namespace

// A fetch with new values sets them in the alerts, the outlook cards, the good times and the
// observed and air-quality sections as they stand: each keeps its widgets, the focused criterion
// keeps the focus, an open explanation stays open and the page its scroll position.
TEST_F(WeatherWorkspaceTest, ChangedValuesUpdateTheValueSectionsInPlaceAndKeepTheUsersPlace)
{
    const auto nws = washingtonNWS();
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    auto observation = reaganNational(clock.now() - Seconds(600));
    observation.windKph = 11;
    const auto publish = [&](int pass) {
        auto observed = observation;
        observed.temperatureC = 4.4 + 0.6 * (pass % 8);
        clock.set(nws.fetchedAt + Seconds(60 + 30 * pass));
        observed.observedAt = clock.now() - Seconds(600);
        model->applyWeatherResult(
            { .forecasts = { movedForecast(nws, pass) }, .airportObservation = observed, .airportAttempted = true },
            kWashington);
    };
    publish(0);
    auto workspace = page();
    workspace->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
    auto* content = workspace->widget();
    switchOffComfort(*content);

    std::vector<std::vector<QPointer<QWidget>>> kept;
    std::vector<std::vector<QString>> shown;
    for (const auto& part : valueParts()) {
        const auto roots = part.find(*content);
        ASSERT_FALSE(roots.empty()) << part.name;
        kept.push_back(widgetsOf(roots));
        shown.push_back(textsOf(roots));
    }
    QPointer<QPushButton> chip = content->findChild<QPushButton*>(QStringLiteral("criterion.Dry"));
    ASSERT_TRUE(chip);
    chip->setFocus();
    ASSERT_TRUE(chip->hasFocus());
    QPointer<InsightInfoButton> info = sectionTitled(*content, QStringLiteral("Observed vs forecast"))->infoButton();
    ASSERT_TRUE(info);
    info->click();
    ASSERT_TRUE(info->isShown());
    auto* bar = workspace->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scroll = bar->value();
    ASSERT_GT(scroll, 0);
    const int widgets = widgetCount(*workspace);

    WidgetConstructions made(workspace.get());
    for (int pass = 1; pass <= 60; ++pass) {
        publish(pass);
        QApplication::processEvents();
    }
    EXPECT_EQ(made.count(), 0);
    EXPECT_EQ(widgetCount(*workspace), widgets);
    EXPECT_EQ(bar->value(), scroll);
    EXPECT_TRUE(info && info->isShown()) << "the explanation was closed";
    EXPECT_TRUE(chip && chip->hasFocus()) << "the focused criterion was replaced";

    // The last pass's values are shown, as a page made afresh shows them.
    auto fresh = page();
    switchOffComfort(*fresh->widget());
    for (std::size_t i = 0; i < valueParts().size(); ++i) {
        const auto& part = valueParts()[i];
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(allAlive(kept[i])) << "a widget was made again";
        const auto texts = textsOf(part.find(*content));
        if (std::string_view(part.name) != "air quality") {
            EXPECT_NE(texts, shown[i]) << "the new values are shown";
        }
        EXPECT_EQ(texts, textsOf(part.find(*fresh->widget())));
    }
}

// An alert that comes and ends, a wind card that goes and comes back, a good time that appears
// and an observation that grows old: only those cards and rows are added or dropped; the rest stay
// the same widgets and show what a page made afresh shows.
TEST_F(WeatherWorkspaceTest, AnotherShapeAddsOrDropsOnlyTheCardsAndRowsThatChanged)
{
    const auto nws = washingtonNWS();
    ASSERT_TRUE(nws.alerts);
    ASSERT_EQ(nws.alerts->size(), 2u);
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    auto observation = reaganNational(clock.now() - Seconds(600));
    auto oneAlert = nws;
    oneAlert.alerts->resize(1);
    auto calm = oneAlert; // no wind data: no wind card
    auto soaked = oneAlert; // rain all along: no dry window
    for (auto& point : calm.points)
        point.windKph = point.gustKph = std::nullopt;
    for (auto& point : soaked.points)
        point.rainChance = 100;
    const auto publish = [&](const SourceForecast& forecast, bool observed) {
        model->applyWeatherResult({ .forecasts = { forecast },
                                      .airportObservation = observed ? std::optional(observation) : std::nullopt,
                                      .airportAttempted = true },
            kWashington);
        QApplication::processEvents();
    };
    publish(oneAlert, true);
    auto workspace = page();
    workspace->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
    auto* content = workspace->widget();
    bool comfortOff = false;
    const auto sameAsFresh = [&](const char* when) {
        SCOPED_TRACE(when);
        auto fresh = page();
        if (comfortOff)
            switchOffComfort(*fresh->widget());
        for (const auto& part : valueParts())
            EXPECT_EQ(textsOf(part.find(*content)), textsOf(part.find(*fresh->widget()))) << part.name;
        // The page made afresh took the window's activation; the tested page takes it back.
        fresh.reset();
        workspace->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(workspace.get()));
    };

    // An alert comes and ends: the first one's panel stays throughout.
    ASSERT_EQ(alertPanels(*content).size(), 1u);
    QPointer<QWidget> firstAlert = alertPanels(*content).front();
    publish(nws, true);
    EXPECT_EQ(alertPanels(*content).size(), 2u);
    EXPECT_TRUE(firstAlert);
    sameAsFresh("two alerts");
    publish(oneAlert, true);
    EXPECT_EQ(alertPanels(*content), std::vector<QWidget*> { firstAlert.data() });

    // The wind card goes and comes back; the rain card stays.
    const auto cards = outlookCards(*content);
    const auto rainCard = std::ranges::find_if(cards,
        [](QWidget* card) { return static_cast<InsightCard*>(card)->questionLabel()->text().startsWith("RAIN"); });
    ASSERT_NE(rainCard, cards.end());
    QPointer<QWidget> rain = *rainCard;
    publish(calm, true);
    EXPECT_EQ(outlookCards(*content).size(), cards.size() - 1);
    EXPECT_TRUE(rain);
    sameAsFresh("no wind");
    publish(oneAlert, true);
    EXPECT_EQ(outlookCards(*content).size(), cards.size());
    EXPECT_TRUE(rain);

    // No dry window, then good times appear: the criteria stay, with the focus.
    switchOffComfort(*content);
    comfortOff = true;
    publish(soaked, true);
    QPointer<QPushButton> chip = content->findChild<QPushButton*>(QStringLiteral("criterion.Dry"));
    ASSERT_TRUE(chip);
    auto goodTimes = widgetsOf(titled(*content, "Find a good time"));
    EXPECT_TRUE(std::ranges::any_of(textsOf(titled(*content, "Find a good time")),
        [](const QString& text) { return text.startsWith(QStringLiteral("No match")); }));
    sameAsFresh("no match");
    chip->setFocus();
    publish(oneAlert, true);
    EXPECT_TRUE(allAlive(goodTimes)) << "the section was made again";
    EXPECT_TRUE(chip && chip->hasFocus());
    EXPECT_FALSE(std::ranges::any_of(textsOf(titled(*content, "Find a good time")),
        [](const QString& text) { return text.startsWith(QStringLiteral("No match")); }));
    sameAsFresh("good times");

    // The observation grows old and a new one comes, with the section's explanation open.
    QPointer<InsightInfoButton> info = sectionTitled(*content, QStringLiteral("Observed vs forecast"))->infoButton();
    info->click();
    ASSERT_TRUE(info->isShown());
    const int observedWidgets = widgetCount(*workspace);
    clock.set(clock.now() + Seconds(2 * 3600));
    publish(oneAlert, false);
    EXPECT_TRUE(info && info->isShown());
    const auto emptyText = QString::fromStdString(ObservedSection::emptyText(model->airportEnabled()));
    const auto observedTexts = textsOf(titled(*content, "Observed vs forecast"));
    EXPECT_NE(std::ranges::find(observedTexts, emptyText), observedTexts.end());
    observation.observedAt = clock.now() - Seconds(600);
    publish(oneAlert, true);
    EXPECT_TRUE(info && info->isShown());
    EXPECT_EQ(widgetCount(*workspace), observedWidgets);
    sameAsFresh("observed again");
}

namespace {

// Washington's forecast a minute after its fetch, 16:01 in New York, with its two alerts ending at
// the given times.
SourceForecast washingtonAlertsEnding(Date firstEnds, Date secondEnds)
{
    auto nws = washingtonNWS();
    (*nws.alerts)[0].expires = firstEnds;
    (*nws.alerts)[1].expires = secondEnds;
    return nws;
}

int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QColor paintedOver(QColor top, QColor under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
        float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

// The sources badge's outline by the day's source count: orange at 2 or fewer, the secondary
// colour at 0.4 above 2. Three sources cover the first two days, two the rest. Measured on the
// straight top and bottom strokes, where the one-pixel outline covers whole pixels, in the
// appearance the page was made in and again after a live switch to the other one.
TEST_F(WeatherWorkspaceTest, TenDayOutlookBadgesAreOutlinedBySourceCountLightAndDark)
{
    auto nws = washingtonNWS();
    auto met = nws;
    met.source = WeatherSource::metNorway;
    auto openMeteo = nws;
    openMeteo.source = WeatherSource::openMeteo;
    const Date twoDays = nws.fetchedAt + Seconds(48 * 3600);
    std::erase_if(openMeteo.points, [&](const ForecastPoint& point) { return point.time >= twoDays; });
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    model->applyWeatherResult({ .forecasts = { nws, met, openMeteo } }, kWashington);

    const QPalette original = QGuiApplication::palette();
    for (const auto& [made, switched] :
        { std::pair(Appearance::light, Appearance::dark), std::pair(Appearance::dark, Appearance::light) }) {
        QGuiApplication::setPalette(ChartPixels::palette(made));
        auto workspace = page();
        const auto badges = workspace->widget()->findChildren<QLabel*>(QStringLiteral("sourcesBadge"));
        for (const Appearance appearance : { made, switched }) {
            QGuiApplication::setPalette(ChartPixels::palette(appearance));
            QApplication::processEvents();
            const std::string look = appearance == Appearance::dark ? "dark" : "light";
            const QColor window = QGuiApplication::palette().color(QPalette::Window);
            const QColor few = paintedOver(systemColor(SystemColor::orange), window);
            const QColor many = paintedOver(secondaryAt(0.4f), window);
            ASSERT_GT(colourDistance(few, many), 100) << look;
            std::map<QString, int> counts;
            for (auto* badge : badges) {
                const QString sources = badge->text();
                ++counts[sources];
                ASSERT_TRUE(sources == QStringLiteral("2") || sources == QStringLiteral("3")) << sources.toStdString();
                const QColor expected = sources == QStringLiteral("3") ? many : few;
                const QImage image = ChartPixels::render(*badge, 1);
                ChartPixels::keep(image, "weather-outlook-badge " + sources.toStdString() + " " + look);
                for (const int y : { 0, image.height() - 1 }) {
                    const QColor drawn = image.pixelColor(image.width() / 2, y);
                    EXPECT_LE(colourDistance(drawn, expected), 24)
                        << look << " " << sources.toStdString() << " sources, row " << y << ": "
                        << drawn.name().toStdString() << " instead of " << expected.name().toStdString();
                }
            }
            EXPECT_GE(counts[QStringLiteral("3")], 2) << look;
            EXPECT_GE(counts[QStringLiteral("2")], 3) << look;
        }
    }
    QGuiApplication::setPalette(original);
}

// Each alert says until when by its day and time, and carries the filled orange warning triangle
// (not the outline of a text glyph), light and dark.
TEST_F(WeatherWorkspaceTest, AlertRowsNameTheDayAndCarryAFilledWarningMark)
{
    const Date fetched = washingtonNWS().fetchedAt; // 16:00 in New York
    applyWashingtonsForecast(washingtonAlertsEnding(fetched + Seconds(3360), fetched + Seconds(86400 + 3360)));
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        auto workspace = page();
        auto panels = workspace->widget()->findChildren<QWidget*>(QStringLiteral("alertPanel"));
        ASSERT_EQ(panels.size(), 2u);
        std::vector<QString> ends;
        for (auto* panel : panels)
            ends.push_back(panel->findChild<QLabel*>(QStringLiteral("alertUntil"))->text());
        EXPECT_EQ(ends,
            (std::vector<QString> { QStringLiteral("Until Today 16:56"), QStringLiteral("Until Tomorrow 16:56") }));

        const QColor orange = systemColor(SystemColor::orange);
        for (auto* panel : panels) {
            auto* mark = panel->findChild<QLabel*>(QStringLiteral("alertMark"));
            ASSERT_TRUE(mark);
            const QImage image = ChartPixels::render(*mark, 2);
            ChartPixels::keep(image, "weather-page-alert-mark " + look);
            // A filled triangle covers close to half of the box around its ink in orange; the
            // outline of a text glyph a small part of it.
            const QRect ink = ChartPixels::inkBounds(image, image.rect(), ChartPixels::background(appearance));
            ASSERT_FALSE(ink.isEmpty()) << look;
            int orangePixels = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    if (colourDistance(image.pixelColor(x, y), orange) <= 40)
                        ++orangePixels;
            const double share = double(orangePixels) / (ink.width() * ink.height());
            EXPECT_GT(share, 0.25) << look << " " << share;
            // Inside the triangle, left of the exclamation mark and above its base.
            const QPoint inside(ink.left() + ink.width() * 3 / 10, ink.top() + ink.height() * 8 / 10);
            EXPECT_LE(colourDistance(image.pixelColor(inside), orange), 40)
                << look << " " << image.pixelColor(inside).name().toStdString();
        }
    }
}

// The page beside the widest sidebar of the narrowest window, and beside the usual one: nothing
// scrolls sideways and every part lies within the visible width, light and dark, also once an hour
// of the lanes is selected and its read-out fills the line under them. The long alert titles wrap
// whole; a name too long for its place ends with "…".
TEST_F(WeatherWorkspaceTest, TheNarrowestPageFitsItsWidth)
{
    const auto nws = washingtonNWS();
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    auto observation = reaganNational(clock.now() - Seconds(600));
    observation.stationName = "Washington/Reagan National Airport, Arlington, Virginia, United States";
    model->applyWeatherResult(
        { .forecasts = { nws }, .airportObservation = observation, .airportAttempted = true }, kWashington);
    for (const int width : { 570, 620 })
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const std::string look = std::to_string(width) + (appearance == Appearance::dark ? " dark" : " light");
            SCOPED_TRACE(look);
            const ChartPixels::AppearanceScope scope(appearance);
            auto workspace = page(width);
            QApplication::processEvents();
            ChartPixels::keep(ChartPixels::render(*workspace, 1), "weather-page-narrow " + look);
            {
                SCOPED_TRACE("no hour selected");
                expectFitsItsWidth(*workspace);
            }
            if (HasFatalFailure())
                return;

            // An hour picked in the middle of the lanes: its read-out is the longest line of the page.
            auto* lanes = workspace->widget()->findChild<ForecastLanesView*>();
            ASSERT_TRUE(lanes);
            ChartView* plot = lanes->chartView();
            const QPointF at = plot->plotRect().center();
            QMouseEvent press(
                QEvent::MouseButtonPress, at, plot->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(plot, &press);
            QApplication::processEvents();
            const QString readout = lanes->readoutText();
            EXPECT_TRUE(readout.contains(QStringLiteral("Sources"))) << readout.toStdString();
            workspace->ensureWidgetVisible(lanes->readout(), 0, 300);
            ChartPixels::keep(ChartPixels::render(*workspace, 1), "weather-page-narrow hour " + look);
            SCOPED_TRACE("an hour selected");
            expectFitsItsWidth(*workspace);
        }
}

// The lines between the sources of "Compare sources" and between the good times are as faint as
// the program's other separators, not lines in the full text colour.
TEST_F(WeatherWorkspaceTest, SourceListAndGoodTimeDividersAreFaint)
{
    const Date fetched = washingtonNWS().fetchedAt;
    applyWashingtonsForecast(washingtonAlertsEnding(fetched + Seconds(3360), fetched + Seconds(7200)));
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        auto workspace = page();
        // A February week in Washington is never comfortable: every condition off lists times.
        for (auto* chip : workspace->widget()->findChildren<QPushButton*>())
            if (chip->objectName().startsWith(QStringLiteral("criterion.")) && chip->isChecked())
                chip->click();
        QApplication::processEvents();
        const QColor paper = ChartPixels::background(appearance);
        const QColor expected = paintedOver(secondaryAt(0.25f), paper);
        for (const char* title : { "Compare sources", "Find a good time" }) {
            auto* shown = sectionTitled(*workspace->widget(), QString::fromUtf8(title));
            ASSERT_TRUE(shown) << title;
            int measured = 0;
            for (auto* line : shown->findChildren<QFrame*>()) {
                if (line->frameShape() != QFrame::HLine || !line->isVisible())
                    continue;
                const QImage image = ChartPixels::render(*line, 2);
                const QColor ink = ChartPixels::strongestInk(image, image.rect(), paper);
                ASSERT_TRUE(ink.isValid()) << title;
                EXPECT_LE(colourDistance(ink, expected), 12) << look << " " << title << ": " << ink.name().toStdString()
                                                             << " instead of " << expected.name().toStdString();
                ++measured;
            }
            EXPECT_GE(measured, 1) << title;
        }
    }
}

// The capsules of the page as drawn, light and dark: the criteria chips (accent with a checkmark
// while on, the faint secondary while off, no border), the "Best" badge on its green tint, the
// outlook's faint tracks, and the alert summary cut to three lines with an ellipsis.
TEST_F(WeatherWorkspaceTest, ChipsBadgeTracksAndAlertSummaryAsDrawn)
{
    const Date fetched = washingtonNWS().fetchedAt;
    const auto nws = washingtonAlertsEnding(fetched + Seconds(3360), fetched + Seconds(7200));
    clock.set(fetched + Seconds(60));
    build(kWashington);
    model->applyWeatherResult({ .forecasts = { nws } }, kWashington);
    const auto near
        = [](QColor seen, QColor expected, int tolerance) { return colourDistance(seen, expected) <= tolerance; };
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        auto workspace = page();
        const QColor paper = ChartPixels::background(appearance);

        // "Daylight" starts on, "Low UV" off.
        auto* on = workspace->widget()->findChild<QPushButton*>(QStringLiteral("criterion.Daylight"));
        auto* off = workspace->widget()->findChild<QPushButton*>(QStringLiteral("criterion.Low UV"));
        ASSERT_TRUE(on && off);
        const int calloutLine = QFontMetrics(TextStyles::font(TextStyle::callout)).height();
        for (auto* chip : { on, off }) {
            const QImage image = ChartPixels::render(*chip, 2);
            ChartPixels::keep(image, "weather-page-chip " + chip->objectName().toStdString() + " " + look);
            const int middle = image.height() / 2;
            // On: the accent's hue, dark enough that its white label reads at 4.5:1.
            const QColor fill = chip == on ? image.pixelColor(6, middle) : paintedOver(secondaryAt(0.12f), paper);
            if (chip == on) {
                EXPECT_GE(contrastRatio(fill, QColor(Qt::white)), 4.5) << look << " " << fill.name().toStdString();
                EXPECT_NEAR(fill.hslHueF(), on->palette().color(QPalette::Highlight).hslHueF(), 0.03) << look;
            }
            EXPECT_TRUE(near(image.pixelColor(6, middle), fill, 10))
                << look << " " << image.pixelColor(6, middle).name().toStdString() << " for "
                << fill.name().toStdString();
            EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 1), fill, 10)) << look << " no border";
            EXPECT_TRUE(near(image.pixelColor(0, 0), paper, 6)) << look << " a capsule's corner";
            EXPECT_NEAR(chip->height(), calloutLine + 8, 2);
        }
        // The checkmark: ink in the label's colour in the first 7 points after the leading padding.
        const QImage onImage = ChartPixels::render(*on, 2);
        const QRect markArea(20, 0, 14, onImage.height());
        EXPECT_GT(ChartPixels::inkBounds(onImage, markArea, onImage.pixelColor(6, onImage.height() / 2), 80).width(), 4)
            << look;

        for (auto* chip : workspace->widget()->findChildren<QPushButton*>())
            if (chip->objectName().startsWith(QStringLiteral("criterion.")) && chip->isChecked())
                chip->click();
        QApplication::processEvents();
        QLabel* best = nullptr;
        for (auto* badge : workspace->widget()->findChildren<QLabel*>(QStringLiteral("bestBadge")))
            if (badge->isVisible())
                best = badge;
        ASSERT_TRUE(best) << look;
        const QImage badge = ChartPixels::render(*best, 2);
        ChartPixels::keep(badge, "weather-page-best " + look);
        QColor tint = MeterChartStyle::green();
        tint.setAlphaF(0.15f);
        EXPECT_TRUE(near(badge.pixelColor(4, badge.height() / 2), paintedOver(tint, paper), 10))
            << look << " " << badge.pixelColor(4, badge.height() / 2).name().toStdString();
        EXPECT_TRUE(near(badge.pixelColor(0, 0), paper, 6)) << look;

        // A track shows where no day's stretch covers it: the secondary colour at 12 % of its own
        // opacity.
        const QColor track = paintedOver(secondaryAt(0.12f), paper);
        int tracks = 0;
        for (auto* bar : workspace->widget()->findChildren<QWidget*>(QStringLiteral("outlookBar"))) {
            const QImage image = ChartPixels::render(*bar, 1);
            for (const int x : { 4, image.width() - 5 })
                tracks += near(image.pixelColor(x, image.height() / 2), track, 6) ? 1 : 0;
        }
        EXPECT_GE(tracks, 1) << look << " expected " << track.name().toStdString();

        // The long summary ends its third line with "…", drawn whole.
        bool cut = false;
        for (auto* summary : workspace->widget()->findChildren<QLabel*>(QStringLiteral("alertSummary"))) {
            const QString text = summary->text();
            EXPECT_LE(text.count(QLatin1Char('\n')), 2);
            if (!text.endsWith(QStringLiteral("\u2026")))
                continue;
            cut = true;
            EXPECT_EQ(text.count(QLatin1Char('\n')), 2) << text.toStdString();
            const QImage image = ChartPixels::render(*summary, 2);
            ChartPixels::keep(image, "weather-page-alert-summary " + look);
            const QColor panel = image.pixelColor(image.width() - 1, 0);
            const QRect ink = ChartPixels::inkBounds(image, image.rect(), panel, 60);
            EXPECT_GT(ink.height(),
                2 * 2 * summary->fontMetrics().lineSpacing() - 2 * summary->fontMetrics().lineSpacing() / 2);
            EXPECT_LT(ink.bottom(), image.height() - 1) << "the third line is not cut";
        }
        EXPECT_TRUE(cut) << look;
    }
}

// A window taller than the page leaves its spare height below the last section: the sections, their
// charts and cards stand as in a short window and nothing is drawn below them, in a narrow and a
// wide window, light and dark.
TEST_F(WeatherWorkspaceTest, ATallWindowLeavesItsSpareHeightBelowTheSections)
{
    applyWashingtonsForecast();
    for (const int width : { 620, 1180 })
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const std::string look = std::to_string(width) + (appearance == Appearance::dark ? " dark" : " light");
            SCOPED_TRACE(look);
            const ChartPixels::AppearanceScope scope(appearance);
            auto workspace = page(width);
            workspace->resize(width, 700);
            QApplication::processEvents();
            // The column's own height follows the window's: what stands in it is compared.
            QWidget& column = *workspace->widget()->layout()->itemAt(0)->widget();
            const auto placed = TallWindow::placements(column);
            const QImage shortPicture = ChartPixels::render(*workspace->widget(), 1);
            workspace->resize(width, 4000);
            QApplication::processEvents();
            ASSERT_GT(workspace->widget()->height(), shortPicture.height() + 200) << "the page fills the window";
            EXPECT_EQ(TallWindow::placements(column), placed);
            const QImage tall = ChartPixels::render(*workspace->widget(), 1);
            ChartPixels::keep(tall, "weather-page-tall " + look);
            EXPECT_EQ(TallWindow::pixelsBelowUnlikeWindow(shortPicture, tall), 0);
        }
}

// Assistive technology hears each picker by its hidden title.
TEST_F(WeatherWorkspaceTest, PickersAreHeardByTheirHiddenTitles)
{
    applyWashingtonsForecast();
    auto workspace = page();
    const struct {
        const char* section;
        const char* choice;
        const char* title;
    } pickers[] = {
        { "Find a good time", "choice.2", "Duration" },
        { "Compare sources", "choice.gust", "Variable" },
    };
    for (const auto& picker : pickers) {
        SCOPED_TRACE(picker.section);
        auto* section = sectionTitled(*workspace->widget(), QString::fromUtf8(picker.section));
        ASSERT_TRUE(section);
        auto* choice = section->findChild<QPushButton*>(QString::fromUtf8(picker.choice));
        ASSERT_TRUE(choice);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(choice->parentWidget());
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8(picker.title));
    }
}

// Assistive technology hears the source comparison by what it compares, among its many marks; its
// time axis reads the day and the hour as the system page's does ("Thu 12").
TEST_F(WeatherWorkspaceTest, TheSourceComparisonIsNamedByItsVariableAndMarkedByDayAndHour)
{
    applyWashingtonsForecast();
    auto workspace = page();
    auto* section = sectionTitled(*workspace->widget(), QStringLiteral("Compare sources"));
    ASSERT_TRUE(section);
    auto* chart = section->findChild<ChartView*>();
    ASSERT_TRUE(chart);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(chart);
    ASSERT_TRUE(heard);
    EXPECT_GT(heard->childCount(), 10);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Temperature by source"));
    const auto labels = chart->xTickLabels();
    ASSERT_GE(labels.size(), 5u);
    const QRegularExpression dayAndHour(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (00|12)$"));
    for (const auto& [label, second] : labels)
        EXPECT_TRUE(dayAndHour.match(QString::fromStdString(label)).hasMatch()) << label;

    auto* gusts = section->findChild<QPushButton*>(QStringLiteral("choice.gust"));
    ASSERT_TRUE(gusts);
    gusts->click();
    QApplication::processEvents();
    // The section is made anew for another variable.
    section = sectionTitled(*workspace->widget(), QStringLiteral("Compare sources"));
    ASSERT_TRUE(section);
    chart = section->findChild<ChartView*>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Name), QStringLiteral("Gusts by source"));
}

// The observed table sets the forecast's "—" for visibility back in the secondary colour, while
// the other forecasts are primary; with airport reports off, "Turn on" is drawn as a link.
TEST_F(WeatherWorkspaceTest, ObservedVisibilityDashIsSecondaryAndTurnOnIsALink)
{
    const auto nws = washingtonNWS();
    clock.set(nws.fetchedAt + Seconds(60));
    buildSettled(kWashington);
    model->applyWeatherResult({ .forecasts = { nws },
                                  .airportObservation = reaganNational(clock.now() - Seconds(600)),
                                  .airportAttempted = true },
        kWashington);
    // The section as a new page shows it, light and dark.
    const auto inEachLook = [&](const std::function<void(Appearance, const std::string&, QWidget&)>& check) {
        for (const auto appearance : { Appearance::light, Appearance::dark }) {
            const ChartPixels::AppearanceScope scope(appearance);
            auto workspace = page();
            auto* observed = sectionTitled(*workspace->widget(), QStringLiteral("Observed vs forecast"));
            ASSERT_TRUE(observed);
            check(appearance, appearance == Appearance::dark ? "dark" : "light", *observed);
        }
    };
    inEachLook([](Appearance appearance, const std::string& look, QWidget& observed) {
        const auto forecastCell = [&](const QString& row) -> QLabel* {
            for (auto* label : observed.findChildren<QLabel*>())
                if (label->text() == row && label->isVisible()) {
                    auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
                    int r = 0, c = 0, rows = 0, columns = 0;
                    grid->getItemPosition(grid->indexOf(label), &r, &c, &rows, &columns);
                    return qobject_cast<QLabel*>(grid->itemAtPosition(r, c + 2)->widget());
                }
            return nullptr;
        };
        const QColor paper = ChartPixels::background(appearance);
        for (const auto& [row, tone] : { std::pair(QStringLiteral("Visibility"), Tone::secondary),
                 std::pair(QStringLiteral("Temperature"), Tone::primary) }) {
            auto* cell = forecastCell(row);
            ASSERT_TRUE(cell) << row.toStdString();
            const QImage image = ChartPixels::render(*cell, 2);
            ChartPixels::keep(image, "weather-page-observed-forecast " + row.toStdString() + " " + look);
            const QColor ink = ChartPixels::strongestInk(image, image.rect(), paper);
            ASSERT_TRUE(ink.isValid()) << row.toStdString();
            EXPECT_LE(colourDistance(ink, paintedOver(TextStyles::color(tone), paper)), 24)
                << look << " " << row.toStdString() << ": " << ink.name().toStdString();
        }
    });

    model->setAirportEnabled(false);
    ASSERT_EQ(defaults->boolean("weather.airport.enabled"), false);
    inEachLook([](Appearance appearance, const std::string& look, QWidget& observed) {
        QPushButton* turnOn = nullptr;
        for (auto* button : observed.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Turn on"))
                turnOn = button;
        ASSERT_TRUE(turnOn);
        ASSERT_TRUE(turnOn->isVisible());
        EXPECT_EQ(turnOn->cursor().shape(), Qt::PointingHandCursor);
        const QImage image = ChartPixels::render(*turnOn, 2);
        ChartPixels::keep(image, "weather-page-turn-on " + look);
        const QColor link = QApplication::palette().color(QPalette::Link);
        const QColor ink = ChartPixels::strongestInk(image, image.rect(), ChartPixels::background(appearance));
        ASSERT_TRUE(ink.isValid());
        EXPECT_LE(colourDistance(ink, link), 40) << look << ": " << ink.name().toStdString();
    });
}

} // namespace weather_workspace_tests
} // namespace tallyvane
