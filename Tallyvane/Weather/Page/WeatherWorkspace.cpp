/*
 * Draws the weather page as a column of section slots, rebuilding as little as it can. Data takes
 * one path: reloadPoints fixes the present and blends the forecasts into m_points, then redraw
 * makes a context and visits the sections from top to bottom. In a section, fill builds the
 * widgets when the slot's key has changed, and an update step then writes the current values into
 * them, so the build has to come first. Controls store a choice and queue a redraw instead of
 * touching the sections themselves. Leaving the page drops points and widgets, and the next
 * showing builds them again.
 */
#include "Tallyvane/Weather/Page/WeatherWorkspace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/LineCappedLabel.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/Kit/OutlinedBadge.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Page/CriterionChip.h"
#include "Tallyvane/Weather/Page/ForecastCsv.h"
#include "Tallyvane/Weather/Page/ForecastLanesView.h"
#include "Tallyvane/Weather/Page/ObservedSection.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"
#include "Tallyvane/Weather/Page/WeatherDailyOutlook.h"
#include "Tallyvane/Weather/Page/WeatherPageFrame.h"
#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"
#include "Tallyvane/Weather/Page/WeatherPageSections.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"
#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Sets a kept label's text; the same text leaves it (and its layout) alone.
void showText(QLabel* shown, const std::string& text)
{
    if (const QString value = q(text); shown->text() != value)
        shown->setText(value);
}

void showText(ElidedLabel* shown, const std::string& text)
{
    if (const QString value = q(text); shown->fullText() != value)
        shown->setFullText(value);
}

QLabel* label(const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary,
    QFont::Weight weight = QFont::Normal)
{
    auto* l = TextStyles::plainLabel(q(text), parent);
    TextStyles::apply(*l, style, tone, weight);
    return l;
}

// A source's dot in the comparison list, in its colour as the appearance of each painting has it.
class SourceDot : public QWidget {
public:
    explicit SourceDot(WeatherSource source)
        : m_source(source)
    {
        // No parent is given: the layout the dot is added to hands it to the widget that layout
        // belongs to.
        setFixedSize(8, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WeatherCompareChart::sourceColor(m_source));
        // The circle fills the lower 8 of the 12 units of height, so a dot aligned to the top of
        // its entry sits a little lower, level with the first line of text rather than with its
        // upper edge.
        painter.drawEllipse(QRectF(0, 4, 8, 8));
    }

private:
    WeatherSource m_source;
};

// A capsule bar: a faint track over the whole width and, on it, a filled stretch.
class CapsuleBar : public QWidget {
public:
    using Fill = std::function<void(QPainter&, const QRectF& track)>;
    // The fill is called at every painting, and calling an empty std::function throws, so a bar
    // that has no value yet is given a function that draws nothing. Whatever the fill captures
    // must live as long as the bar keeps it; the callers capture by value.
    CapsuleBar(Fill fill, int minimumWidth, QWidget* parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
    {
        setMinimumWidth(minimumWidth);
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFill(Fill fill)
    {
        m_fill = std::move(fill);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondaryAt(0.12f));
        const QRectF bounds = rect();
        painter.drawRoundedRect(bounds, 3, 3);
        // The painter arrives with antialiasing on and no pen, so the fill needs to set a brush
        // and draw. It runs after the track and therefore lies over it.
        m_fill(painter, bounds);
    }

private:
    Fill m_fill;
};

// A segmented picker: one checkable button per choice.
QWidget* segmented(const std::vector<std::pair<std::string, std::string>>& choices, const std::string& chosen,
    std::function<void(const std::string&)> pick, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The group is exclusive by default: checking one button, by a click or from code, unchecks
    // the one before. A `chosen` that matches no tag leaves every button unchecked until the
    // caller checks one.
    auto* group = new QButtonGroup(box);
    for (const auto& [tag, title] : choices) {
        auto* button = new QPushButton(q(title), box);
        // The name carries the tag for two lookups: fill uses it to give the focus back after a
        // rebuild, and goodTimeContent uses it to find the button of the stored duration.
        button->setObjectName(QStringLiteral("choice.") + q(tag));
        button->setCheckable(true);
        button->setChecked(tag == chosen);
        TextStyles::apply(*button, TextStyle::caption);
        // Down to its title and a little room: the style's least button width, several times
        // over, would make a picker of many choices wider than a narrow page.
        button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 16);
        group->addButton(button);
        row->addWidget(button);
        // `clicked` comes from the user's action and not from setChecked, so a redraw that checks
        // a button does not store a choice again. The tag and the callback are copied because the
        // handler outlives the `choices` argument.
        QObject::connect(button, &QPushButton::clicked, box, [pick, tag = tag] { pick(tag); });
    }
    return box;
}

// What a section shows, written out: the section is made again only when this changes.
class SectionKey {
public:
    SectionKey& operator<<(std::string_view text)
    {
        // The separator after each part keeps different parts from running into the same key: "ab"
        // then "c" and "a" then "bc" would both be "abc" without it.
        m_text.append(text);
        m_text.push_back('\x1f');
        return *this;
    }
    SectionKey& operator<<(double value) { return *this << fmt::format("{}", value); }
    // Moves the text out, so a key object is good for one use.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// A title over a secondary line, 3 points apart, as the header shows the hour and the observation.
QVBoxLayout* titleOverLine(QLabel*& title, QLabel* line)
{
    // The title is made here and handed back through the reference, while the line comes from the
    // caller, because one place needs a plain label and the other an eliding one. Neither has a
    // parent until the returned layout is installed in a widget, so the caller must place the
    // layout.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    title = label("", nullptr, TextStyle::title3);
    lines->addWidget(title);
    TextStyles::apply(*line, TextStyle::callout, Tone::secondary);
    lines->addWidget(line);
    return lines;
}

QWidget* wrap(QLayout* layout, QWidget* parent)
{
    // Setting the layout also makes its widgets children of the new one, which is how labels
    // created without a parent get their owner. The margins are cleared so that wrapping adds no
    // space around the content.
    auto* widget = new QWidget(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

// A widget holding a grid of rows 7 points apart, `across` apart side by side.
QWidget* gridWidget(QGridLayout*& grid, int across, QWidget* parent)
{
    grid = new QGridLayout;
    grid->setHorizontalSpacing(across);
    grid->setVerticalSpacing(7);
    return wrap(grid, parent);
}

} // namespace

// One active warning: a tinted panel with the mark, the title, the start of the summary and its end.
class WeatherPageAlertPanel : public RoundedPanel {
public:
    WeatherPageAlertPanel()
        : RoundedPanel({ .radius = 10,
            .fill =
                [] {
                    QColor fill = systemColor(SystemColor::orange);
                    fill.setAlphaF(0.10f);
                    return fill;
                },
            .border = {},
            .borderWidth = 0 })
    {
        auto* row = new QHBoxLayout(this);
        row->setSpacing(10);
        row->setContentsMargins(12, 12, 12, 12);
        setObjectName(QStringLiteral("alertPanel"));
        auto* mark = DashboardParts::symbolLabel(
            "exclamationmark.triangle.fill", 13, [] { return systemColor(SystemColor::orange); }, this);
        mark->setObjectName(QStringLiteral("alertMark"));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        // The title wraps whole: it names the warning and how long it runs.
        m_title = label("", this, TextStyle::body, Tone::primary, QFont::DemiBold);
        m_title->setObjectName(QStringLiteral("alertTitle"));
        m_title->setWordWrap(true);
        lines->addWidget(m_title);
        // At most three lines of the summary, from its start.
        m_summary = new LineCappedLabel(3, this);
        m_summary->setObjectName(QStringLiteral("alertSummary"));
        TextStyles::apply(*m_summary, TextStyle::callout, Tone::secondary);
        lines->addWidget(m_summary);
        m_until = label("", this, TextStyle::caption, Tone::secondary);
        m_until->setObjectName(QStringLiteral("alertUntil"));
        lines->addWidget(m_until);
        row->addLayout(lines, 1);
    }
    // The same warning read again (sources give it a new id at every fetch).
    bool shows(const PublicWeatherAlert& alert) const
    {
        // The title and the start time together are the identity by which alertList matches panels
        // to warnings. The end and the summary are left out, so a warning whose end is moved keeps
        // its panel and has its texts updated.
        return alert.title == m_shownTitle && alert.effective == m_effective;
    }
    void setAlert(const PublicWeatherAlert& alert, const WeatherContext& ctx)
    {
        // These two are what `shows` compares, so they are stored at every call, also when the
        // panel is kept. The remaining texts are set each time because the end's wording depends
        // on the day and the hour format in the context.
        m_shownTitle = alert.title;
        m_effective = alert.effective;
        showText(m_title, alert.title);
        m_summary->setFullText(q(alert.summary));
        showText(m_until, "Until " + ctx.dayTimeLabel(alert.expires));
    }

private:
    QLabel* m_title;
    LineCappedLabel* m_summary;
    QLabel* m_until;
    std::string m_shownTitle;
    Date m_effective {};
};

// The fields listed are those that call for a redraw of data already blended. The forecasts are
// missing from the list on purpose: WeatherPageRefresh handles them itself, with a reload first.
// The two callbacks run on this object, which is also the parent of m_refresh, so they go when the
// page goes.
WeatherWorkspace::WeatherWorkspace(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(services)
    , m_refresh(new WeatherPageRefresh(
          m_services.model, m_services.store,
          { AppModelField::settings, AppModelField::airportObservation, AppModelField::standaloneAirQuality,
              AppModelField::weatherBusy, AppModelField::weatherMessage, AppModelField::weatherRefreshFailed },
          [this] { reloadPoints(); }, [this] { redraw(); }, this))
{
    makeScrollingPage(*this);
    connect(m_refresh, &WeatherPageRefresh::actionsChanged, this, &WeatherWorkspace::actionsChanged);

    const auto [page, columnWidget, column] = makeAnalysisPage();
    // This banner stands outside the section slots, so clearFrom leaves it alone and redraw shows
    // or hides it by the collection setting.
    m_paused = new AnalysisState(
        QStringLiteral("Automatic updates paused \u00b7 saved forecast"), true, [this] { openWeatherSettings(); },
        columnWidget);
    column->addWidget(m_paused);
    // One slot for each section, added in the order of the enumeration. That order is therefore
    // the order on the page, and it is what lets clearFrom mean "this section and everything below
    // it". The hosts begin hidden so that an empty section takes up no spacing.
    for (auto& slot : m_slots) {
        slot.host = new QWidget(columnWidget);
        slot.column = new QVBoxLayout(slot.host);
        slot.column->setContentsMargins(0, 0, 0, 0);
        slot.column->setSpacing(14);
        slot.host->hide();
        column->addWidget(slot.host);
    }
    // A window taller than the page leaves its spare height below the last section; with a
    // stretch of 0, the sections would share it and grow.
    column->addStretch(1);
    setWidget(page);
    // Comes last, as it draws at once into the slots and the banner made above. The first
    // showEvent relies on this drawing and makes none of its own.
    prepare();
}

// Writes the choices back in the form they are read, so the stored value and the control agree: a
// stored chart range of 100 reads as 48 and is replaced by 48. A missing value differs from any
// number, so it is written too. The points are then reloaded before the drawing that needs them.
void WeatherWorkspace::prepare()
{
    auto& defaults = m_services.defaults;
    const int chart = WeatherPageFrame::chartHours(defaults.number(WeatherPageFrame::kChartHoursKey));
    if (defaults.number(WeatherPageFrame::kChartHoursKey) != double(chart))
        storeNumber(WeatherPageFrame::kChartHoursKey, chart);
    const int window = WeatherPageFrame::windowHours(defaults.number(WeatherPageFrame::kWindowHoursKey));
    if (defaults.number(WeatherPageFrame::kWindowHoursKey) != double(window))
        storeNumber(WeatherPageFrame::kWindowHoursKey, window);
    reloadPoints();
    redraw();
}

// There are three ways in. The first showing finds the page drawn by the constructor and just
// starts the refresh; after the page was left, prepare rebuilds all of it; after a hiding that
// kept the page, as when the window was minimised, a reload and a redraw catch up with the time
// gone by.
void WeatherWorkspace::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Coming back to the page brings its present and its blend up to date at once; after the
    // page was left, everything starts afresh.
    if (m_left) {
        m_left = false;
        prepare();
    } else if (m_shownBefore) {
        reloadPoints();
        redraw();
    }
    m_shownBefore = true;
    m_refresh->start();
}

void WeatherWorkspace::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    // Stopped before the points are dropped, so that neither a minute tick nor a change of the
    // model rebuilds the sections of a page that is not on screen.
    m_refresh->stop();
    // Hidden by the window (another page chosen), not by the desktop (minimised): the page is left.
    if (!event->spontaneous())
        forgetViewState();
}

// Returns what lives on the page itself to its beginning: the criteria, the hourly table's
// expansion and the scroll position. The chart range, the window length and the compared variable
// are kept in the defaults and survive. m_left sends the next showEvent through prepare.
void WeatherWorkspace::forgetViewState()
{
    m_left = true;
    m_points.clear();
    // The values are given by position, so this line and the declaration order in Criteria have to
    // change together.
    m_criteria = WeatherInsights::Criteria { true, true, true, true, false };
    m_hourlyExpanded = false;
    clearFrom(Section::notice);
    verticalScrollBar()->setValue(0);
}

// The sections from `first` on are cleared, but the pointers below are reset whatever `first` is.
// A call must therefore begin no later than the first section that owns one of them, as the two
// callers do with the notice and the header; otherwise a section would stay on screen with its
// pointers gone.
void WeatherWorkspace::clearFrom(Section first)
{
    for (int section = int(first); section < int(Section::count); ++section)
        clear(Section(section));
    // The widgets the page updates in place went with their sections.
    m_lanes = nullptr;
    // These resets are also signals: updateCompareSummary returns early without a chart, and
    // forecastChart builds a new view when m_lanes is null.
    m_compareChart = nullptr;
    m_compareSummary = nullptr;
    m_compareList = nullptr;
    m_header = {};
    m_compareRows.clear();
    m_dayRows.clear();
    m_alertPanels.clear();
    m_outlookRow = nullptr;
    m_outlookCards.clear();
    m_goodTimes = {};
    m_observed = {};
    m_airQuality = {};
    m_hourlyToggle = nullptr;
    m_hourlyTable = nullptr;
}

void WeatherWorkspace::clear(Section section)
{
    auto& slot = m_slots[std::size_t(section)];
    clearLayout(slot.column);
    // Without this, the next fill with the same key would take the emptied section for an
    // up-to-date one and return. Sections with a constant key, such as "header", would never come
    // back.
    slot.key.reset();
    slot.host->hide();
}

// Rebuilds a section when its key differs from the one it was built with; an empty key, as after
// clear, differs from any. When the key is the same, `build` is not called, so values that are not
// part of the key have to be written by an update step afterwards.
void WeatherWorkspace::fill(Section section, std::string key, const std::function<void(QVBoxLayout*)>& build)
{
    auto& slot = m_slots[std::size_t(section)];
    if (slot.key == key)
        return;
    // The control with the keyboard focus comes back focused when the new section has one of
    // the same name.
    QString focused;
    // Read before the layout is cleared, since the focused control goes with it. Matching by
    // object name is what allows a different widget to take its place, so controls that should
    // keep the focus need a stable name.
    if (auto* widget = QApplication::focusWidget(); widget && slot.host->isAncestorOf(widget))
        focused = widget->objectName();
    clearLayout(slot.column);
    build(slot.column);
    slot.key = std::move(key);
    // A build that adds nothing leaves its host hidden. The alerts rely on this and show their
    // host themselves once they have panels.
    slot.host->setVisible(slot.column->count() > 0);
    if (!focused.isEmpty())
        if (auto* again = slot.host->findChild<QWidget*>(focused))
            again->setFocus(Qt::OtherFocusReason);
}

// Stores and nothing more: a control that calls this queues the redraw itself.
void WeatherWorkspace::storeNumber(const char* key, double value)
{
    m_services.defaults.set(key, { value });
}

void WeatherWorkspace::reloadPoints()
{
    // The page's one reading of the time. The drawing works from m_now, so its sections agree on
    // the present, and a redraw caused by a resize or a click keeps the present of the last reload
    // instead of moving it on.
    m_now = m_services.clock.now();
    // Left, the page dropped its points; the memo still holds the blend they came from.
    if (m_blend.update(m_services.model.state().forecasts, m_now, WeatherBlend::kMaximumHours) || m_points.empty())
        m_points = m_blend.points();
}

// Made anew for every drawing, because units, place and present may each have changed since the
// last. The units come from the store and the place from the model. A calendar or an hour cycle
// given with the services replaces the context's own default; without one the default stays.
WeatherContext WeatherWorkspace::context() const
{
    const auto settings = m_services.store.settings();
    WeatherContext context;
    context.temperatureUnit = settings.temperatureUnit;
    context.windUnit = settings.windSpeedUnit;
    context.place = m_services.model.state().settings.place;
    if (m_services.calendar)
        context.calendar = *m_services.calendar;
    if (m_services.hourCycle)
        context.hourCycle = *m_services.hourCycle;
    context.now = m_now;
    return context;
}

MeterPageActions WeatherWorkspace::actions()
{
    // Exporting is offered while there are points. The points come and go with reloads and with
    // leaving the page, so redraw asks again at its end and passes the result to drew.
    return m_refresh->actions([this] { exportCSV(); }, !m_points.empty());
}

void WeatherWorkspace::exportCSV()
{
    // Exports the whole blend in m_points, not the shorter range the chart may be showing.
    AnalysisExport::saveCSV(ForecastCsv::kFileName, ForecastCsv::rows(m_points), AnalysisExport::desktopPanels(this));
}

void WeatherWorkspace::openWeatherSettings()
{
    m_services.model.openSettings("weather");
}

int WeatherWorkspace::layoutWidth() const
{
    // The viewport is measured rather than the page, because a vertical scroll bar can take a part
    // of the page's width that the sections then do not have.
    return viewport()->width();
}

void WeatherWorkspace::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const int width = layoutWidth();
    // Counts the breakpoints reached: 750 gives 0, 800 gives 1, 830 gives 2 and 900 gives 3. The
    // layout depends on the width through these three limits, so resizing within one class needs
    // no redraw. A section that gets a new limit needs it added here and in redraw, or it will not
    // follow the width.
    const int widthClass = int(width >= 760) + int(width >= 820) + int(width >= 900);
    if (widthClass != m_builtWidthClass)
        redraw();
}

// The one place that brings the sections up to date; it can run at any time, with or without
// points. It records the width class first, so that resizeEvent compares with what was really
// built. Without points there is a notice and everything from the header down is cleared, which is
// why the section functions may count on at least one point.
void WeatherWorkspace::redraw()
{
    const int width = layoutWidth();
    m_builtWidthClass = int(width >= 760) + int(width >= 820) + int(width >= 900);
    const auto& state = m_services.model.state();
    const WeatherContext ctx = context();
    m_paused->setVisible(!state.settings.weather.collect);
    const auto notice = [&](const QString& text, bool warning) {
        // Text and tone are both in the key, so the same notice stays as it is over repeated
        // redraws, while the same text with the other tone is built again.
        fill(Section::notice, (SectionKey() << text.toStdString() << double(warning)).take(), [&](QVBoxLayout* column) {
            column->addWidget(new AnalysisState(text, warning, [this] { openWeatherSettings(); }));
        });
    };
    if (m_points.empty()) {
        const bool busy = state.weatherBusy;
        // While a fetch runs, the notice is neutral and says so; otherwise the model's message
        // appears as a warning.
        notice(busy ? QStringLiteral("Gathering forecast\u2026") : q(state.weatherMessage), !busy);
        clearFrom(Section::header);
    } else {
        // A refresh that brought nothing says so above the saved forecast, which keeps its age.
        if (state.weatherRefreshFailed && !state.weatherBusy)
            notice(q(state.weatherMessage), true);
        else
            clear(Section::notice);
        const auto observation = WeatherPageFrame::recentObservation(state.airportObservation, m_now);
        // The constant key builds the header once and again only after a clear. updateHeader then
        // fills in labels that are certain to exist; the other pairs of fill and update below
        // follow the same order.
        fill(Section::header, "header", [&](QVBoxLayout* column) { addHeader(column); });
        updateHeader(ctx, observation);
        alertList(ctx);
        outlookCards(ctx, width);
        forecastChart(ctx);
        goodTimeContent(ctx);
        // The key names the arrangement, so crossing 820 in either direction builds both panels
        // again. The two content calls after it must follow, as a new build starts with empty
        // labels.
        fill(Section::observed, width >= 820 ? "wide" : "narrow",
            [&](QVBoxLayout* column) { addObservedAndAirQuality(column, width); });
        observedContent(ctx, observation);
        airQualityContent(ctx);
        updateCompare(ctx, width);
        updateDailyOutlook(ctx);
        updateHourly(ctx);
    }
    // Comes after the sections: it marks the units just drawn as current and announces the
    // commands' state if it changed. Left out, the store's next announcement would be measured
    // against outdated units.
    m_refresh->drew(actions());
}

void WeatherWorkspace::forecastChart(const WeatherContext& ctx)
{
    const int hours = WeatherPageFrame::chartHours(m_services.defaults.number(WeatherPageFrame::kChartHoursKey));
    WeatherForecastChart chart { WeatherPageFrame::chartPoints(m_points, m_now, hours), ctx,
        WeatherPageFrame::recentObservation(m_services.model.state().airportObservation, m_now), std::nullopt };
    const auto key = std::to_string(hours);
    // With the same range, the existing view takes the new data. This has to be decided before
    // fill, which would return on the equal key and leave the old data in place. Going from 48 to
    // 240 changes the key and builds the section again, since its title and picker state depend on
    // the range.
    if (m_lanes && m_slots[std::size_t(Section::forecast)].key == key) {
        m_lanes->setChart(std::move(chart));
        return;
    }
    fill(Section::forecast, key, [&](QVBoxLayout* column) { addForecast(column, std::move(chart), hours); });
}

void WeatherWorkspace::updateCompare(const WeatherContext& ctx, int width)
{
    using namespace WeatherCompareChart;
    const auto stored = m_services.defaults.text(WeatherPageFrame::kCompareVariableKey).value_or("temperature");
    // Set before fill, because the picker built there reads it to check its button.
    m_compareStored = stored;
    m_compareVariable = variableFromRawValue(stored).value_or(Variable::temperature);
    const auto forecasts = WeatherPageFrame::currentForecasts(m_services.model.state().forecasts, m_now);
    // Items and plotted values are kept as members, not locals: when the pointer moves over the
    // chart, the summary is worded again from them without a redraw.
    m_compareItems = items(forecasts, m_compareVariable, ctx, m_now);
    m_comparePlotted = plotted(forecasts, m_compareItems);
    fill(Section::compare, (SectionKey() << double(width >= 900) << stored).take(),
        [&](QVBoxLayout* column) { addCompare(column, width); });
    // The chart stays across new sources and minutes, so the read-out under the pointer does too;
    // the list of sources keeps its rows while the same sources are listed.
    updateCompareList(forecasts, ctx);
    // The chart's formats and content are set on every pass, since the section's key covers just
    // the width class and the variable. The summary comes last because it reads the chart's
    // current read-out, which the new content may have moved.
    m_compareChart->setCalendar(ctx.calendar);
    m_compareChart->setHourCycle(ctx.hourCycle);
    m_compareChart->setContent(content(m_compareItems, m_comparePlotted, m_compareVariable, ctx));
    m_compareChart->setAccessibleName(QString::fromStdString(chartName(m_compareVariable)));
    updateCompareSummary(ctx);
}

void WeatherWorkspace::updateCompareList(const std::vector<SourceForecast>& forecasts, const WeatherContext& ctx)
{
    using namespace WeatherCompareChart;
    // Compares number, order and source, so two sources that change places also lead to a new
    // list. After the section is built m_compareRows is empty, which makes any forecasts differ
    // and fills the new list.
    const bool sameSources = std::ranges::equal(forecasts, m_compareRows,
        [](const SourceForecast& forecast, const CompareRow& row) { return forecast.source == row.source; });
    if (!sameSources) {
        fillCompareList(forecasts, ctx);
        return;
    }
    // Reached with equal lengths, so the row at an index belongs to the forecast at that index.
    // Texts are set only when they differ, sparing the labels a new layout every minute.
    for (std::size_t i = 0; i < forecasts.size(); ++i) {
        const auto caption = q(sourceCaption(forecasts[i], ctx, m_now));
        if (m_compareRows[i].caption->text() != caption)
            m_compareRows[i].caption->setText(caption);
        const auto fields = q(fieldList(forecasts[i]));
        if (m_compareRows[i].fields->text() != fields)
            m_compareRows[i].fields->setText(fields);
    }
}

// Has two callers: updateCompare passes the context it already holds, while the chart's signal
// passes none and one is made here. With no read-out the summary gets no selected time; with one,
// the chart's x value is taken as Unix seconds.
void WeatherWorkspace::updateCompareSummary(const std::optional<WeatherContext>& known)
{
    if (!m_compareChart || !m_compareSummary)
        return;
    const auto readout = m_compareChart->currentReadout();
    const auto selection = readout ? std::optional(dateFromUnixSeconds(readout->x)) : std::nullopt;
    const auto text = q(WeatherCompareChart::summary(
        m_compareItems, m_comparePlotted, m_compareVariable, known ? *known : context(), m_now, selection));
    if (m_compareSummary->text() != text)
        m_compareSummary->setText(text);
}

void WeatherWorkspace::addHeader(QVBoxLayout* column)
{
    // Makes the header's labels without texts; updateHeader and currentConditions supply them at
    // each redraw, so new data needs no new widgets here.
    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    m_header.caption = label("", nullptr, TextStyle::caption, Tone::secondary);
    header->addWidget(m_header.caption);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    m_header.icon = new ConditionIconLabel(44);
    row->addItem(new ReachingIconItem(m_header.icon, Qt::AlignVCenter));
    // The host ends at the row: the room below keeps a storm's bolt whole.
    row->setContentsMargins(0, 0, 0, m_header.icon->reach());
    m_header.temperature = label("", nullptr);
    m_header.temperature->setFont(PointFont::font(44, QFont::Light));
    row->addWidget(m_header.temperature);
    m_header.details = TextStyles::plainLabel(QString(), nullptr);
    row->addLayout(titleOverLine(m_header.title, m_header.details));
    // The observation's badge, shown while a recent one is held.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(40);
    m_header.divider = divider;
    row->addWidget(divider);
    // A station's name can be long: on a narrow page its line gives way, cut with "…".
    m_header.badgeLine = new ElidedLabel(Qt::ElideRight);
    m_header.badge = wrap(titleOverLine(m_header.badgeTitle, m_header.badgeLine), nullptr);
    row->addWidget(m_header.badge);
    // Takes the spare width at the end of the row, so that icon, temperature and texts stay
    // together at the left.
    row->addStretch();
    header->addLayout(row);
    column->addLayout(header);
}

void WeatherWorkspace::updateHeader(const WeatherContext& ctx, const std::optional<AirportObservation>& observation)
{
    const auto& forecasts = m_services.model.state().forecasts;
    showText(m_header.caption, WeatherPageFrame::caption(forecasts, ctx));
    m_header.caption->setToolTip(TextStyles::plainToolTip(q(WeatherPageFrame::captionTooltip(forecasts, m_now))));
    currentConditions(ctx, observation);
}

void WeatherWorkspace::currentConditions(
    const WeatherContext& ctx, const std::optional<AirportObservation>& observation)
{
    // The first point stands for the present. Taking it needs a list that is not empty, which
    // redraw makes sure of before it calls the header's update.
    const CombinedPoint& point = m_points.front();
    // Decided at the page's present, not at the point's own hour, so the icon can change from day
    // to night within an hour at the next minute's redraw.
    const bool daylight = ctx.isDaylight(m_now);
    m_header.icon->set(weatherConditionFromText(point.condition), daylight, devicePixelRatioF());
    showText(m_header.temperature, ctx.temperatureText(point.temperature));
    showText(m_header.title, std::string(title(weatherConditionFromText(point.condition))));
    showText(m_header.details, WeatherPageFrame::currentDetails(point, ctx));
    // Divider and badge come and go together. Without an observation their labels keep the old
    // texts, but hidden, and they are written again before they next appear with one.
    m_header.divider->setVisible(observation.has_value());
    m_header.badge->setVisible(observation.has_value());
    if (observation) {
        const auto badge = ObservedSection::observedBadge(*observation, ctx);
        showText(m_header.badgeTitle, badge[0]);
        showText(m_header.badgeLine, badge[1]);
    }
}

void WeatherWorkspace::alertList(const WeatherContext& ctx)
{
    auto& slot = m_slots[std::size_t(Section::alerts)];
    // This build adds no widget. It runs after the slot was cleared and empties the panel list, so
    // that keepWidgets is not handed panels that went with the old layout.
    fill(Section::alerts, "alerts", [this](QVBoxLayout*) { m_alertPanels.clear(); });
    // A panel stays with its warning (the same title and start) while the warning is active.
    m_alertPanels = keepWidgets(
        std::move(m_alertPanels), WeatherPageFrame::activeAlerts(m_services.model.state().forecasts, m_now),
        [](const WeatherPageAlertPanel& panel, const PublicWeatherAlert& alert) { return panel.shows(alert); },
        [&](PublicWeatherAlert alert) {
            auto* panel = new WeatherPageAlertPanel;
            panel->setAlert(alert, ctx);
            return panel;
        },
        [&](WeatherPageAlertPanel& panel, PublicWeatherAlert alert) { panel.setAlert(alert, ctx); });
    // Warnings can disappear from the middle or arrive at the front, so the kept panels are put in
    // the order of the new list after matching. The host's visibility follows here because fill
    // saw an empty column and hid it.
    placeInOrder(*slot.column, { m_alertPanels.begin(), m_alertPanels.end() });
    slot.host->setVisible(!m_alertPanels.empty());
}

void WeatherWorkspace::outlookCards(const WeatherContext& ctx, int width)
{
    // The key is the direction of the row, so crossing 760 makes a new layout. The old cards were
    // cleared with the old one, and the list has to be emptied before new cards are matched
    // against it.
    fill(Section::outlook, width >= 760 ? "row" : "column", [&](QVBoxLayout* column) {
        m_outlookCards.clear();
        m_outlookRow = width >= 760 ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
        m_outlookRow->setSpacing(width >= 760 ? 12 : 10);
        column->addLayout(m_outlookRow);
    });
    // Cards are matched by their question. The rain and wind answers use the same question with
    // and without data, so such a card changes its text in place instead of being replaced.
    // Rewording a question in OutlookCards also changes this identity.
    m_outlookCards = keepWidgets(
        std::move(m_outlookCards), OutlookCards::cards(m_points, ctx),
        [](const InsightCard& card, const InsightAnswer& answer) { return card.answer().question == answer.question; },
        [](InsightAnswer answer) {
            // Each answer is one short line; kept whole, a card is never squeezed into cut-off lines.
            auto* card = new InsightCard(answer);
            card->detailLabel()->setWordWrap(false);
            card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
            return card;
        },
        [](InsightCard& card, InsightAnswer answer) { card.setAnswer(answer); });
    // Equal stretch factors share the width evenly among the cards. They belong to a widget's
    // place in the layout, so they are set when placeInOrder reports a change.
    if (placeInOrder(*m_outlookRow, { m_outlookCards.begin(), m_outlookCards.end() }))
        for (auto* card : m_outlookCards)
            m_outlookRow->setStretchFactor(card, 1);
}

void WeatherWorkspace::addForecast(QVBoxLayout* column, WeatherForecastChart chart, int hours)
{
    m_lanes = new ForecastLanesView(std::move(chart), m_solar);
    // The tags are the three ranges that chartHours accepts; another tag would be stored and then
    // read back as 48.
    auto* picker = segmented(
        { { "48", "48 hours" }, { "72", "3 days" }, { "240", "10 days" } }, std::to_string(hours),
        [this](const std::string& tag) {
            storeNumber(WeatherPageFrame::kChartHoursKey, std::stod(tag));
            // Deferred to the event loop: the new range makes redraw rebuild this section, and the
            // picker's button would be removed while its own click is still being handled.
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        nullptr);
    picker->setFixedWidth(260);
    picker->setAccessibleName(QStringLiteral("Forecast range"));
    column->addWidget(new InsightSection(q(WeatherPageFrame::chartTitle(hours)), std::nullopt,
        QString(WeatherPageFrame::kForecastInfo), m_lanes, picker));
}

namespace {

// The good-time criteria in the order of their chips; the comfort chip is titled by its range.
const std::array<std::pair<const char*, bool WeatherInsights::Criteria::*>, 5> kCriteria { {
    { "Daylight", &WeatherInsights::Criteria::daylight },
    { "Dry", &WeatherInsights::Criteria::dry },
    { "Light wind", &WeatherInsights::Criteria::lightWind },
    { nullptr, &WeatherInsights::Criteria::comfortable },
    { "Low UV", &WeatherInsights::Criteria::lowUV },
} };

// Adds rows at the end or drops the last ones until `rows` holds `count`; the others stay.
template <class Row, class Make, class Drop>
void keepRowCount(std::vector<Row>& rows, std::size_t count, Make make, Drop drop)
{
    // Works at the end of the list, so the rows before it keep their index and their widgets: from
    // 5 rows to 3, rows 4 and 3 go. Popping a row removes just its pointers, so `drop` has to
    // delete the widgets first. `make` receives the index the new row will have.
    while (rows.size() > count) {
        drop(rows.back());
        rows.pop_back();
    }
    while (rows.size() < count)
        rows.push_back(make(rows.size()));
}

} // namespace

void WeatherWorkspace::goodTimeSection(QVBoxLayout* column)
{
    // Starts from empty pointers, because the widgets of an earlier build are gone. The controls
    // and the "no match" label come first in the layout; the window rows are appended later, below
    // them, by goodTimeRow.
    m_goodTimes = {};
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_goodTimes.rows = layout;

    layout->addLayout(goodTimeControls(content));

    m_goodTimes.none = label(GoodTimeSection::kNoMatch, content, TextStyle::body, Tone::secondary);
    m_goodTimes.none->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(m_goodTimes.none);
    // The info text is left empty here: it names limits in the chosen units, and goodTimeContent
    // sets it at every redraw.
    m_goodTimes.section
        = new InsightSection(QStringLiteral("Find a good time"), QStringLiteral("Next 3 days"), QString(), content);
    column->addWidget(m_goodTimes.section);
}

QLayout* WeatherWorkspace::goodTimeControls(QWidget* content)
{
    // The chips go below the duration where the page is too narrow for both in one row.
    auto* controls = new MenuFlowLayout(nullptr, 14);
    std::vector<std::pair<std::string, std::string>> durations;
    // One to four hours, the same range windowHours accepts; extending one calls for extending the
    // other.
    for (int h = 1; h <= 4; ++h)
        durations.emplace_back(std::to_string(h), GoodTimeSection::durationTitle(h));
    // Built with nothing checked. This section keeps its widgets when the duration changes, so
    // goodTimeContent checks the right button at every redraw, the first one included.
    m_goodTimes.durations = segmented(
        durations, "",
        [this](const std::string& tag) {
            storeNumber(WeatherPageFrame::kWindowHoursKey, std::stod(tag));
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        content);
    m_goodTimes.durations->setFixedWidth(300);
    m_goodTimes.durations->setAccessibleName(QStringLiteral("Duration"));
    controls->addWidget(m_goodTimes.durations);
    controls->addWidget(criteriaChips(content));
    return controls;
}

QWidget* WeatherWorkspace::criteriaChips(QWidget* content)
{
    auto* chipRow = new QWidget(content);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (std::size_t i = 0; i < kCriteria.size(); ++i) {
        // Chip and criterion share the index; goodTimeContent walks kCriteria the same way to
        // title and check the chips.
        m_goodTimes.chips[i] = criterionChip(kCriteria[i].second, chipRow);
        chips->addWidget(m_goodTimes.chips[i]);
    }
    return chipRow;
}

QPushButton* WeatherWorkspace::criterionChip(bool WeatherInsights::Criteria::*criterion, QWidget* content)
{
    // Titled and checked at every redraw; a click only toggles the page's criterion.
    auto* chip = new CriterionChip(content);
    // The pointer to member lets one handler serve all five criteria. The choice is held in
    // m_criteria, not in the defaults, so it lasts until the page is left.
    connect(chip, &QPushButton::clicked, this, [this, criterion] {
        m_criteria.*criterion = !(m_criteria.*criterion);
        QTimer::singleShot(0, this, [this] { redraw(); });
    });
    return chip;
}

void WeatherWorkspace::goodTimeContent(const WeatherContext& ctx)
{
    fill(Section::goodTimes, "goodTimes", [this](QVBoxLayout* column) { goodTimeSection(column); });
    auto& shown = m_goodTimes;
    const int hours = WeatherPageFrame::windowHours(m_services.defaults.number(WeatherPageFrame::kWindowHoursKey));
    // Finds the button by the name segmented gave it and checks that one; the exclusive group
    // unchecks the previous button. No signal reaches the storing handler, as that listens to
    // clicks.
    if (auto* chosen = shown.durations->findChild<QPushButton*>(QStringLiteral("choice.") + q(std::to_string(hours)));
        chosen && !chosen->isChecked())
        chosen->setChecked(true);
    for (std::size_t i = 0; i < kCriteria.size(); ++i) {
        const auto& [fixed, member] = kCriteria[i];
        // A null name marks the comfort chip, whose title is a temperature range and so changes
        // with the unit. Its object name follows the title, which is why both are compared and set
        // at each redraw.
        const std::string title = fixed ? std::string(fixed) : GoodTimeSection::comfortTitle(ctx);
        const bool on = m_criteria.*member;
        auto* chip = shown.chips[i];
        if (const QString name = QStringLiteral("criterion.") + q(title); chip->objectName() != name)
            chip->setObjectName(name);
        if (const QString text = q(title); chip->text() != text)
            chip->setText(text);
        chip->setChecked(on);
    }
    shown.section->infoButton()->setExplanation(q(GoodTimeSection::explanation(ctx)));

    // The search runs again on every redraw, so a change of points, present, duration or criteria
    // needs no invalidation of its own.
    const auto windows = GoodTimeSection::windows(m_points, ctx, hours, m_criteria);
    const auto best = GoodTimeSection::best(windows);
    shown.none->setVisible(windows.empty());
    keepRowCount(
        shown.windows, windows.size(), [this](std::size_t) { return goodTimeRow(); },
        [](GoodTimeRow& row) {
            // The divider is a sibling of the row, not its child, so both have to be deleted.
            delete row.divider;
            delete row.row;
        });
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto& row = shown.windows[i];
        showText(row.range, GoodTimeSection::timeRange(windows[i], ctx));
        showText(row.summary, GoodTimeSection::windowSummary(windows[i], ctx));
        // The best window is recognised by its start, which tells it apart because the windows
        // listed are separate ones.
        row.badge->setVisible(best && best->start() == windows[i].start());
        // Dividers go between rows and not below the last: with 3 windows, rows 0 and 1 show
        // theirs. Being set each time, a row that was last gets its divider when another follows.
        row.divider->setVisible(i + 1 < windows.size());
    }
}

WeatherWorkspace::GoodTimeRow WeatherWorkspace::goodTimeRow()
{
    // The rows belong to the same content widget as the "no match" label, which is used here to
    // reach it; goodTimeSection must have run before.
    auto* content = m_goodTimes.none->parentWidget();
    GoodTimeRow row {};
    row.row = new QWidget(content);
    auto* line = new QHBoxLayout(row.row);
    line->setSpacing(14);
    line->setContentsMargins(0, 8, 0, 8);
    row.range = label("", row.row, TextStyle::body, Tone::primary, QFont::DemiBold);
    // A fixed width lines up the summaries of all rows, as every row is a layout of its own and
    // knows nothing of the others.
    row.range->setFixedWidth(200);
    line->addWidget(row.range);
    row.summary = label("", row.row, TextStyle::body, Tone::secondary);
    line->addWidget(row.summary);
    line->addStretch();
    auto* badge = new OutlinedBadge(row.row);
    badge->setObjectName(QStringLiteral("bestBadge"));
    badge->setText(QStringLiteral("Best"));
    TextStyles::apply(*badge, TextStyle::caption, Tone::primary, QFont::DemiBold);
    TextStyles::applyColor(*badge, MeterChartStyle::green());
    badge->setFill([] {
        QColor tint = MeterChartStyle::green();
        tint.setAlphaF(tint.alphaF() * 0.15f);
        return tint;
    });
    badge->setContentsMargins(8, 2, 8, 2);
    // The capsule keeps the badge's own height, not the row's.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row.badge = badge;
    line->addWidget(badge, 0, Qt::AlignVCenter);
    // Shown now, not at the layout's next turn, like the rows that were there.
    m_goodTimes.rows->addWidget(row.row);
    row.row->show();
    row.divider = DashboardParts::divider(content);
    m_goodTimes.rows->addWidget(row.divider);
    return row;
}

void WeatherWorkspace::observedSection()
{
    // Builds both forms of the section's body, a message with a button and a comparison table, and
    // observedContent shows one of them at a time. The finished section has no place yet:
    // addObservedAndAirQuality puts it into a layout.
    m_observed = {};
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* empty = new QHBoxLayout;
    m_observed.emptyText = label("", nullptr, TextStyle::body, Tone::secondary);
    empty->addWidget(m_observed.emptyText);
    auto* turnOn = new QPushButton(QStringLiteral("Turn on"));
    turnOn->setFlat(true);
    turnOn->setCursor(Qt::PointingHandCursor);
    TextStyles::applyColor(*turnOn, QPalette::Link);
    connect(turnOn, &QPushButton::clicked, this, [this] { openWeatherSettings(); });
    m_observed.turnOn = turnOn;
    empty->addWidget(turnOn);
    empty->addStretch();
    m_observed.empty = wrap(empty, content);
    layout->addWidget(m_observed.empty);

    m_observed.table = gridWidget(m_observed.grid, 16, content);
    const std::array<const char*, 3> headers { "Observed", "Forecast", "Difference" };
    // Headings take columns 1 to 3 of row 0; column 0 is for the names of the quantities and has
    // no heading.
    for (int c = 0; c < 3; ++c)
        m_observed.grid->addWidget(
            label(headers[std::size_t(c)], m_observed.table, TextStyle::caption, Tone::secondary), 0, c + 1);
    // Column 4 holds nothing. With the only stretch, it takes the spare width and keeps the four
    // real columns close together at the left.
    m_observed.grid->setColumnStretch(4, 1);
    layout->addWidget(m_observed.table);
    m_observed.section = new InsightSection(
        QStringLiteral("Observed vs forecast"), QString(), QString(ObservedSection::kInfo), content);
}

void WeatherWorkspace::observedContent(const WeatherContext& ctx, const std::optional<AirportObservation>& observation)
{
    auto& shown = m_observed;
    // A point can be found only where there is an observation, so testing `point` further down
    // covers both, and the observation may be dereferenced after it.
    const auto point = observation ? ObservedSection::matchingPoint(m_points, observation->observedAt) : std::nullopt;
    auto* subtitle = shown.section->subtitleLabel();
    if (observation)
        showText(subtitle, ObservedSection::subtitle(*observation, ctx));
    subtitle->setVisible(observation.has_value());
    shown.empty->setVisible(!point);
    shown.table->setVisible(point.has_value());
    if (!point) {
        // Either there is no recent observation or no point matches its time. The button is
        // offered only while airport observations are switched off, when the settings can help.
        // The table's old rows stay hidden and are rewritten when it is next shown.
        const bool enabled = m_services.model.airportEnabled();
        showText(shown.emptyText, ObservedSection::emptyText(enabled));
        shown.turnOn->setVisible(!enabled);
        return;
    }
    const auto table = ObservedSection::observationTable(*observation, *point, ctx);
    keepRowCount(
        shown.rows, table.size(),
        [&](std::size_t index) {
            // Moved down by one because row 0 of the grid holds the headings.
            const int r = int(index) + 1;
            std::array<QLabel*, 4> row {};
            row[0] = label("", shown.table);
            row[1] = label("", shown.table, TextStyle::body, Tone::primary, QFont::DemiBold);
            // Visibility has no forecast to compare with: its dash is set back.
            row[2] = label(
                "", shown.table, TextStyle::body, table[index][0] == "Visibility" ? Tone::secondary : Tone::primary);
            row[3] = label("", shown.table, TextStyle::body, Tone::secondary);
            for (int c = 0; c < 4; ++c) {
                shown.grid->addWidget(row[std::size_t(c)], r, c);
                row[std::size_t(c)]->show();
            }
            return row;
        },
        [](std::array<QLabel*, 4>& row) { qDeleteAll(row); });
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t c = 0; c < 4; ++c)
            showText(shown.rows[i][c], table[i][c]);
}

QColor WeatherWorkspace::airQualityBandColor(AirQualitySection::Band band)
{
    // Resolved at every change of band, so a band shown after a light/dark switch takes the new colours.
    switch (band) {
    case AirQualitySection::Band::green:
        return MeterChartStyle::green();
    case AirQualitySection::Band::yellow:
        return MeterChartStyle::yellow();
    case AirQualitySection::Band::orange:
        return systemColor(SystemColor::orange);
    // Red leaves the switch for the shared return below, which also gives the function a result on
    // every path.
    case AirQualitySection::Band::red:
        break;
    }
    return systemColor(SystemColor::red);
}

void WeatherWorkspace::airQualitySection()
{
    // Starts from empty pointers and no remembered band, so airQualityContent colours the new
    // number even if the band is the same as before the build.
    m_airQuality = {};
    auto& shown = m_airQuality;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    shown.unavailable = label(AirQualitySection::kUnavailable, content, TextStyle::body, Tone::secondary);
    layout->addWidget(shown.unavailable);
    shown.headline = aqiHeadline(content);
    layout->addWidget(shown.headline);
    shown.pollutants = gridWidget(shown.grid, 10, content);
    layout->addWidget(shown.pollutants);
    auto* link = new QPushButton(content);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    TextStyles::apply(*link, TextStyle::caption);
    TextStyles::applyColor(*link, QPalette::Link);
    // The handler reads the link when clicked rather than capturing it, so the button made once
    // follows the provider of the latest reading.
    connect(link, &QPushButton::clicked, this, [this] { WebLink::open(m_airQuality.link); });
    shown.linkButton = link;
    layout->addWidget(link, 0, Qt::AlignLeft);
    shown.section
        = new InsightSection(QStringLiteral("Air quality"), QString(), QString(AirQualitySection::kInfo), content);
}

namespace {

// A pollutant's share of its threshold on the row's track: green below it, orange over it.
CapsuleBar::Fill pollutantBar(const AirQualitySection::Pollutant& pollutant)
{
    // Colour and share are copied into the function, which is called at later paintings, after the
    // pollutant it was made from is gone.
    const QColor fill = pollutant.over ? systemColor(SystemColor::orange) : QColor(MeterChartStyle::green());
    return [fill, share = pollutant.fill](QPainter& painter, const QRectF& track) {
        painter.setBrush(fill);
        // At least 2 wide, so that a trace is still visible: a share of 0.01 on a track of 100
        // would be 1 and is drawn as 2.
        painter.drawRoundedRect(
            QRectF(track.left(), track.top(), std::max(2.0, track.width() * share), track.height()), 3, 3);
    };
}

} // namespace

QWidget* WeatherWorkspace::aqiHeadline(QWidget* content)
{
    auto* headline = new QHBoxLayout;
    headline->setSpacing(14);
    m_airQuality.number = label("", nullptr);
    m_airQuality.number->setFont(PointFont::font(40, QFont::Light));
    headline->addWidget(m_airQuality.number);
    m_airQuality.category = label("", nullptr, TextStyle::body, Tone::primary, QFont::DemiBold);
    headline->addWidget(m_airQuality.category);
    headline->addStretch();
    return wrap(headline, content);
}

WeatherWorkspace::PollutantRow WeatherWorkspace::pollutantRow(int r)
{
    auto& shown = m_airQuality;
    PollutantRow row {};
    row.name = label("", shown.pollutants, TextStyle::caption);
    // Fixed widths for the name and the amount leave the rest to the bar, so the bars of all rows
    // begin and end at the same places and can be compared.
    row.name->setFixedWidth(52);
    shown.grid->addWidget(row.name, r, 0);
    // Draws nothing until airQualityContent sets the real fill, but has to exist because the bar
    // calls it at any painting.
    row.bar = new CapsuleBar([](QPainter&, const QRectF&) {}, 40, shown.pollutants);
    shown.grid->addWidget(row.bar, r, 1);
    row.amount = label("", shown.pollutants, TextStyle::caption, Tone::secondary);
    row.amount->setFixedWidth(84);
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown.grid->addWidget(row.amount, r, 2);
    for (QWidget* part : { static_cast<QWidget*>(row.name), row.bar, static_cast<QWidget*>(row.amount) })
        part->show();
    return row;
}

void WeatherWorkspace::airQualityContent(const WeatherContext& ctx)
{
    auto& shown = m_airQuality;
    const auto reading = m_services.model.airQuality();
    // The subtitle is settled before the check for an index, as it depends on its own result and
    // not on whether the index is known.
    const auto subtitle = AirQualitySection::airQualitySubtitle(reading, ctx);
    if (subtitle)
        showText(shown.section->subtitleLabel(), *subtitle);
    shown.section->subtitleLabel()->setVisible(subtitle.has_value());
    // Takes both a reading and a US index in it. Without them just the message shows, and the
    // early return below keeps the index from being read.
    const bool known = reading && reading->reportedUSAirQuality;
    shown.unavailable->setVisible(!known);
    for (auto* part : { shown.headline, shown.pollutants, static_cast<QWidget*>(shown.linkButton) })
        part->setVisible(known);
    if (!known)
        return;
    const auto& index = *reading->reportedUSAirQuality;
    showText(shown.number, std::to_string(index.value));
    // The colour is applied when the band changes and not at every redraw. It is passed as a
    // function rather than as a value, and the band is captured by value, so it does not depend on
    // this call's variables.
    if (const auto band = AirQualitySection::band(index.value); shown.band != band) {
        shown.band = band;
        TextStyles::applyColor(*shown.number, [band] { return airQualityBandColor(band); });
    }
    showText(shown.category, std::string(index.category()));
    const auto pollutants = AirQualitySection::pollutants(*reading);
    keepRowCount(
        shown.rows, pollutants.size(), [this](std::size_t r) { return pollutantRow(int(r)); },
        [](PollutantRow& row) {
            delete row.name;
            delete row.bar;
            delete row.amount;
        });
    for (std::size_t r = 0; r < pollutants.size(); ++r) {
        const auto& pollutant = pollutants[r];
        auto& row = shown.rows[r];
        showText(row.name, pollutant.name);
        showText(row.amount, pollutant.text);
        static_cast<CapsuleBar*>(row.bar)->setFill(pollutantBar(pollutant));
    }
    // The button is enabled only if a link comes back; otherwise it still names the provider but
    // cannot be clicked.
    shown.link = WebLink::safe(std::string(index.providerURL()));
    shown.linkButton->setText(
        TextStyles::plainButtonText(q("Air quality data by " + AirQualitySection::providerLabel(index))));
    shown.linkButton->setEnabled(shown.link.has_value());
}

void WeatherWorkspace::addObservedAndAirQuality(QVBoxLayout* column, int width)
{
    // Both sections are made before either is placed, since the two arrangements use the same
    // widgets and differ only in the layout that receives them.
    observedSection();
    airQualitySection();
    if (width >= 820) {
        column->addLayout(pairedPanels());
    } else {
        column->addWidget(m_observed.section);
        column->addWidget(m_airQuality.section);
    }
}

QHBoxLayout* WeatherWorkspace::pairedPanels()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    // Equal stretch gives the panels the same width; the top alignment leaves each at its own
    // height instead of stretching the shorter one to match.
    row->addWidget(m_observed.section, 1, Qt::AlignTop);
    row->addWidget(m_airQuality.section, 1, Qt::AlignTop);
    return row;
}

void WeatherWorkspace::addCompare(QVBoxLayout* column, int width)
{
    // The content is made first because on a narrow page the picker goes into its layout. The cast
    // there holds because compareContent wraps a box layout, which below 900 is vertical, so index
    // 0 is above the chart.
    QWidget* content = compareContent(width);
    QWidget* picker = compareVariablePicker();
    // Beside the title where there is room for both; on a narrower page above the chart.
    if (width < 900)
        static_cast<QBoxLayout*>(content->layout())->insertWidget(0, picker, 0, Qt::AlignLeft);
    column->addWidget(new InsightSection(QStringLiteral("Compare sources"), std::nullopt,
        QString(WeatherPageFrame::kCompareInfo), content, width >= 900 ? picker : nullptr));
}

QWidget* WeatherWorkspace::compareContent(int width)
{
    auto* chartColumn = new QVBoxLayout;
    chartColumn->setSpacing(6);
    m_compareChart = new ChartView;
    m_compareChart->setFixedHeight(230);
    chartColumn->addWidget(m_compareChart);
    m_compareSummary = label("", nullptr, TextStyle::caption, Tone::secondary);
    chartColumn->addWidget(m_compareSummary);
    // The label is the context object, so the connection ends with it and the handler is not
    // called for a summary that was removed. It works between redraws, as the pointer moves.
    connect(m_compareChart, &ChartView::readoutChanged, m_compareSummary, [this] { updateCompareSummary(); });

    QBoxLayout* body = width >= 900 ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    body->setSpacing(width >= 900 ? 20 : 14);
    body->addLayout(chartColumn, 1);
    m_compareList = new QWidget;
    auto* list = new QVBoxLayout(m_compareList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // The new list has no entries, so the remembered rows must go too; otherwise updateCompareList
    // would find the same sources and write into labels of the old list.
    m_compareRows.clear();
    if (width >= 900)
        m_compareList->setFixedWidth(260);
    body->addWidget(m_compareList, 0, Qt::AlignTop);
    return wrap(body, nullptr);
}

QWidget* WeatherWorkspace::compareVariablePicker()
{
    using namespace WeatherCompareChart;
    std::vector<std::pair<std::string, std::string>> choices;
    // The tag is the raw value that updateCompare reads back from the defaults, so the stored text
    // does not depend on the wording of the titles.
    for (Variable v : kAllVariables)
        choices.emplace_back(std::string(rawValue(v)), std::string(title(v)));
    auto* picker = segmented(
        choices, m_compareStored,
        [this](const std::string& raw) {
            m_services.defaults.set(WeatherPageFrame::kCompareVariableKey, { raw });
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        nullptr);
    picker->setMaximumWidth(560);
    picker->setAccessibleName(QStringLiteral("Variable"));
    return picker;
}

void WeatherWorkspace::fillCompareList(const std::vector<SourceForecast>& forecasts, const WeatherContext& ctx)
{
    using namespace WeatherCompareChart;
    auto* list = static_cast<QVBoxLayout*>(m_compareList->layout());
    clearLayout(list);
    m_compareRows.clear();
    for (const auto& forecast : forecasts) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(8);
        entry->setContentsMargins(0, 6, 0, 6);
        entry->addWidget(new SourceDot(forecast.source), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(label(
            std::string(displayName(forecast.source)), nullptr, TextStyle::callout, Tone::primary, QFont::DemiBold));
        auto* caption = label(sourceCaption(forecast, ctx, m_now), nullptr, TextStyle::caption, Tone::secondary);
        lines->addWidget(caption);
        auto* fields = label(fieldList(forecast), nullptr, TextStyle::caption, Tone::secondary);
        fields->setWordWrap(true);
        lines->addWidget(fields);
        // Keeps the two labels whose texts change with time, and the source that identifies the
        // row; updateCompareList compares and updates through these. The name and the dot depend
        // on the source alone and need no pointer.
        m_compareRows.push_back({ forecast.source, caption, fields });
        entry->addLayout(lines, 1);
        list->addLayout(entry);
        list->addWidget(DashboardParts::divider(m_compareList));
    }
}

void WeatherWorkspace::addDailyOutlook(QVBoxLayout* column, std::size_t dayCount)
{
    m_dayRows.clear();
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    // Room under the last row for a storm's bolt, which reaches below its icon's square.
    grid->setContentsMargins(0, 0, 0, ConditionIconLabel::reach(20));
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(0);
    const std::array<const char*, 9> headers { "Day", "", "Low", "", "High", "Rain peak", "Gusts", "UV", "Sources" };
    // Figures line up at the right: the low temperature in column 2 and everything from the rain
    // peak on. The high in column 4 stays at the left, next to the bar it ends.
    const auto rightAligned = [](int c) { return c == 2 || c >= 5; };
    for (int c = 0; c < 9; ++c) {
        auto* h = label(headers[std::size_t(c)], content, TextStyle::caption, Tone::secondary);
        h->setContentsMargins(0, 0, 0, 6);
        grid->addWidget(h, 0, c, rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft);
    }
    // r counts grid rows, not days: row 0 has the headings, and each day takes a divider and a row
    // of cells. Day 0 has its divider in row 1 and its cells in row 2, day 1 in rows 3 and 4.
    int r = 1;
    for (std::size_t i = 0; i < dayCount; ++i) {
        grid->addWidget(DashboardParts::divider(content), r++, 0, 1, 9);
        // Takes r by reference, so the cells land in the row after the divider just added.
        const auto cell = [&](int c) {
            auto* l = label("", content);
            l->setContentsMargins(0, 6, 0, 6);
            grid->addWidget(l, r, c, rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft);
            return l;
        };
        DayRow row {};
        row.day = cell(0);
        row.icon = new ConditionIconLabel(20, content);
        grid->addItem(new ReachingIconItem(row.icon, Qt::AlignLeft | Qt::AlignVCenter), r, 1);
        row.low = cell(2);
        row.bar = new CapsuleBar([](QPainter&, const QRectF&) {}, 100, content);
        row.bar->setObjectName(QStringLiteral("outlookBar"));
        grid->addWidget(row.bar, r, 3);
        row.high = cell(4);
        row.rain = cell(5);
        row.gusts = cell(6);
        row.uv = cell(7);
        row.badge = new OutlinedBadge(content);
        row.badge->setObjectName(QStringLiteral("sourcesBadge"));
        TextStyles::apply(*row.badge, TextStyle::caption, Tone::secondary);
        row.badge->setContentsMargins(7, 1, 7, 1);
        // The capsule keeps the badge's own height, not the row's.
        row.badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        grid->addWidget(row.badge, r, 8, Qt::AlignRight | Qt::AlignVCenter);
        m_dayRows.push_back(row);
        ++r;
    }
    // Only the bar's column stretches, so a wider page makes the temperature bars longer and
    // leaves the other columns as they are.
    grid->setColumnStretch(3, 1);
    column->addWidget(new InsightSection(
        QStringLiteral("10-day outlook"), std::nullopt, QString(WeatherDailyOutlook::kInfo), content));
}

void WeatherWorkspace::updateDailyOutlook(const WeatherContext& ctx)
{
    // The rows are made when the number of days changes; every drawing sets their texts.
    const auto days = WeatherDailyOutlook::days(m_points, ctx.calendar);
    // One scale for all days: the bars show the days against each other, and a new extreme on one
    // day moves the bars of the rest. They are therefore all set again at each redraw.
    const double scaleLow = WeatherDailyOutlook::scaleLow(days), scaleHigh = WeatherDailyOutlook::scaleHigh(days);
    fill(Section::daily, std::to_string(days.size()),
        [&](QVBoxLayout* column) { addDailyOutlook(column, days.size()); });
    for (std::size_t i = 0; i < days.size() && i < m_dayRows.size(); ++i) {
        auto& shown = m_dayRows[i];
        const auto& day = days[i];
        const auto row = WeatherDailyOutlook::row(day, ctx);
        showText(shown.day, row.day);
        // The summary of a whole day takes the daytime icon, whatever the present hour is.
        shown.icon->set(weatherConditionFromText(row.condition), true, devicePixelRatioF());
        showText(shown.low, row.low);
        // The day and the scale are captured by value, because the function runs at later
        // paintings. The bar's position is worked out there from the track's actual width, so a
        // resize needs no new fill.
        static_cast<CapsuleBar*>(shown.bar)->setFill([day, scaleLow, scaleHigh](
                                                         QPainter& painter, const QRectF& track) {
            const auto bar = WeatherDailyOutlook::rangeBar(day, scaleLow, scaleHigh, track.width());
            // The gradient spans the bar and not the track, so even a short bar runs from full
            // blue at its low end to full orange at its high end.
            QLinearGradient gradient(track.left() + bar.offset, 0, track.left() + bar.offset + bar.width, 0);
            gradient.setColorAt(0, MeterChartStyle::blue());
            gradient.setColorAt(1, MeterChartStyle::orange());
            painter.setBrush(gradient);
            painter.drawRoundedRect(QRectF(track.left() + bar.offset, track.top(), bar.width, track.height()), 3, 3);
        });
        showText(shown.high, row.high);
        showText(shown.rain, row.rain);
        showText(shown.gusts, row.gusts);
        showText(shown.uv, row.uv);
        showText(shown.badge, std::to_string(row.sources));
        // Colours and outline are touched only when the flag changes. Both branches set the same
        // two things, so a badge that turned orange goes back completely when more sources cover
        // the day.
        if (shown.fewSources != row.fewSources) {
            shown.fewSources = row.fewSources;
            if (row.fewSources) {
                TextStyles::applyColor(*shown.badge, [] { return textColor(SystemColor::orange); });
                shown.badge->setOutline([] { return systemColor(SystemColor::orange); });
            } else {
                TextStyles::applyColor(*shown.badge, Tone::secondary);
                shown.badge->setOutline([] { return secondaryAt(0.4f); });
            }
        }
    }
}

QTableWidget* WeatherWorkspace::hourlyContent()
{
    auto* table = new QTableWidget(0, 10);
    table->setFixedHeight(360);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    QStringList headers;
    for (const char* header : WeatherHourlyTable::kHeaders)
        headers << QString::fromUtf8(header);
    table->setHorizontalHeaderLabels(headers);
    QFont font = PointFont::font(12);
    font.setStyleHint(QFont::Monospace);
    table->setFont(font);
    // Ten widths for ten columns: the table's column count, the headings, these widths and the
    // cells of WeatherHourlyTable::row have to agree. They add up to 680, and a narrower table
    // scrolls sideways.
    const std::array<int, 10> widths { 130, 100, 50, 50, 55, 60, 65, 65, 65, 40 };
    for (int c = 0; c < 10; ++c)
        table->setColumnWidth(c, widths[std::size_t(c)]);
    return table;
}

void WeatherWorkspace::updateHourly(const WeatherContext& ctx)
{
    fill(Section::hourly, "hourly", [&](QVBoxLayout* column) {
        column->setSpacing(8);
        m_hourlyToggle = new QToolButton;
        m_hourlyToggle->setObjectName(QStringLiteral("hourlyData"));
        m_hourlyToggle->setText(QStringLiteral("Hourly data"));
        m_hourlyToggle->setCheckable(true);
        m_hourlyToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_hourlyToggle->setAutoRaise(true);
        TextStyles::apply(*m_hourlyToggle, TextStyle::callout);
        connect(m_hourlyToggle, &QToolButton::clicked, this, [this] {
            // The page's own flag decides, not the button's checked state. The redraw writes it
            // back to the button, the arrow and the table, so the three cannot drift apart.
            m_hourlyExpanded = !m_hourlyExpanded;
            QTimer::singleShot(0, this, [this] { redraw(); });
        });
        column->addWidget(m_hourlyToggle, 0, Qt::AlignLeft);
        m_hourlyTable = hourlyContent();
        column->addWidget(m_hourlyTable);
    });
    m_hourlyToggle->setChecked(m_hourlyExpanded);
    m_hourlyToggle->setArrowType(m_hourlyExpanded ? Qt::DownArrow : Qt::RightArrow);
    m_hourlyTable->setVisible(m_hourlyExpanded);
    // A collapsed table is not filled, which spares up to 720 cells at every minute. Its cells may
    // be old by then, but expanding it goes through a redraw that writes them before it is seen.
    if (!m_hourlyExpanded)
        return;
    // The cells are set in place, so the table keeps its scroll position.
    const std::size_t count = std::min<std::size_t>(m_points.size(), 72);
    // Fewer rows than before drops the surplus items with them; new rows start without items.
    m_hourlyTable->setRowCount(int(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto cells = WeatherHourlyTable::row(m_points[i], ctx);
        for (int c = 0; c < 10; ++c) {
            const QString text = q(cells[std::size_t(c)]);
            // A cell never set has no item and returns null, so one is made and the table takes
            // ownership of it. Later redraws find it and change just its text.
            if (auto* item = m_hourlyTable->item(int(i), c))
                item->setText(text);
            else
                m_hourlyTable->setItem(int(i), c, new QTableWidgetItem(text));
        }
    }
}

} // namespace tallyvane
