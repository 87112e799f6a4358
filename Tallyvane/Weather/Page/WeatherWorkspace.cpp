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
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Page/ForecastCsv.h"
#include "Tallyvane/Weather/Page/ForecastLanesView.h"
#include "Tallyvane/Weather/Page/ObservedSection.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"
#include "Tallyvane/Weather/Page/WeatherDailyOutlook.h"
#include "Tallyvane/Weather/Page/WeatherPageFrame.h"
#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"
#include "Tallyvane/Weather/Page/WeatherPageSections.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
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

QLabel* label(const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary,
    QFont::Weight weight = QFont::Normal)
{
    auto* l = TextStyles::plainLabel(q(text), parent);
    TextStyles::apply(*l, style, tone, weight);
    return l;
}

// A capsule bar: a faint track over the whole width and, on it, a filled stretch.
class CapsuleBar : public QWidget {
public:
    using Fill = std::function<void(QPainter&, const QRectF& track)>;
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
        QColor track = TextStyles::color(Tone::secondary);
        track.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        const QRectF bounds = rect();
        painter.drawRoundedRect(bounds, 3, 3);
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
    auto* group = new QButtonGroup(box);
    for (const auto& [tag, title] : choices) {
        auto* button = new QPushButton(q(title), box);
        button->setObjectName(QStringLiteral("choice.") + q(tag));
        button->setCheckable(true);
        button->setChecked(tag == chosen);
        TextStyles::apply(*button, TextStyle::caption);
        group->addButton(button);
        row->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, box, [pick, tag = tag] { pick(tag); });
    }
    return box;
}

QWidget* linkButton(const std::string& text, const std::optional<std::string>& url, QWidget* parent)
{
    auto* button = new QPushButton(TextStyles::plainButtonText(q(text)), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    TextStyles::apply(*button, TextStyle::caption);
    TextStyles::applyColor(*button, systemColor(SystemColor::blue));
    const auto safe = WebLink::safe(url);
    button->setEnabled(safe.has_value());
    if (safe)
        QObject::connect(button, &QPushButton::clicked, button, [link = safe] { WebLink::open(link); });
    return button;
}

// What a section shows, written out: the section is made again only when this changes.
class SectionKey {
public:
    SectionKey& operator<<(std::string_view text)
    {
        m_text.append(text);
        m_text.push_back('\x1f');
        return *this;
    }
    SectionKey& operator<<(double value) { return *this << fmt::format("{}", value); }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// A title over a secondary line, 3 points apart, as the header shows the hour and the observation.
QVBoxLayout* titleOverLine(QLabel*& title, QLabel*& line)
{
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    title = label("", nullptr, TextStyle::title3);
    lines->addWidget(title);
    line = label("", nullptr, TextStyle::callout, Tone::secondary);
    lines->addWidget(line);
    return lines;
}

QWidget* wrap(QLayout* layout, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

} // namespace

WeatherWorkspace::WeatherWorkspace(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(services)
    , m_refresh(new WeatherPageRefresh(
          m_services.model, m_services.store,
          { AppModelField::settings, AppModelField::airportObservation, AppModelField::standaloneAirQuality,
              AppModelField::weatherBusy, AppModelField::weatherMessage },
          [this] { reloadPoints(); }, [this] { redraw(); }, this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_refresh, &WeatherPageRefresh::actionsChanged, this, &WeatherWorkspace::actionsChanged);

    const auto [page, columnWidget, column] = makeAnalysisPage();
    m_paused = new AnalysisState(
        QStringLiteral("Automatic updates paused \u00b7 saved forecast"), true, [this] { openWeatherSettings(); },
        columnWidget);
    column->addWidget(m_paused);
    for (auto& slot : m_slots) {
        slot.host = new QWidget(columnWidget);
        slot.column = new QVBoxLayout(slot.host);
        slot.column->setContentsMargins(0, 0, 0, 0);
        slot.column->setSpacing(14);
        slot.host->hide();
        column->addWidget(slot.host);
    }
    column->addStretch();
    setWidget(page);
    prepare();
}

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
    m_refresh->stop();
    // Hidden by the window (another page chosen), not by the desktop (minimised): the page is left.
    if (!event->spontaneous())
        forgetViewState();
}

void WeatherWorkspace::forgetViewState()
{
    m_left = true;
    m_points.clear();
    m_criteria = WeatherInsights::Criteria { true, true, true, true, false };
    m_hourlyExpanded = false;
    clearFrom(Section::notice);
    verticalScrollBar()->setValue(0);
}

void WeatherWorkspace::clearFrom(Section first)
{
    for (int section = int(first); section < int(Section::count); ++section)
        clear(Section(section));
    // The widgets the page updates in place went with their sections.
    m_lanes = nullptr;
    m_compareChart = nullptr;
    m_compareSummary = nullptr;
    m_compareList = nullptr;
    m_header = {};
    m_compareRows.clear();
    m_dayRows.clear();
    m_hourlyToggle = nullptr;
    m_hourlyTable = nullptr;
}

void WeatherWorkspace::clear(Section section)
{
    auto& slot = m_slots[std::size_t(section)];
    clearLayout(slot.column);
    slot.key.reset();
    slot.host->hide();
}

void WeatherWorkspace::fill(Section section, std::string key, const std::function<void(QVBoxLayout*)>& build)
{
    auto& slot = m_slots[std::size_t(section)];
    if (slot.key == key)
        return;
    // The control with the keyboard focus comes back focused when the new section has one of
    // the same name.
    QString focused;
    if (auto* widget = QApplication::focusWidget(); widget && slot.host->isAncestorOf(widget))
        focused = widget->objectName();
    clearLayout(slot.column);
    build(slot.column);
    slot.key = std::move(key);
    slot.host->setVisible(slot.column->count() > 0);
    if (!focused.isEmpty())
        if (auto* again = slot.host->findChild<QWidget*>(focused))
            again->setFocus(Qt::OtherFocusReason);
}

void WeatherWorkspace::storeNumber(const char* key, double value)
{
    m_services.defaults.set(key, { value });
}

void WeatherWorkspace::reloadPoints()
{
    m_now = m_services.clock.now();
    // Left, the page dropped its points; the memo still holds the blend they came from.
    if (m_blend.update(m_services.model.state().forecasts, m_now, WeatherBlend::kMaximumHours) || m_points.empty())
        m_points = m_blend.points();
}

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
    return m_refresh->actions([this] { exportCSV(); }, !m_points.empty());
}

void WeatherWorkspace::exportCSV()
{
    AnalysisExport::saveCSV(ForecastCsv::kFileName, ForecastCsv::rows(m_points), AnalysisExport::desktopPanels(this));
}

void WeatherWorkspace::openWeatherSettings()
{
    m_services.model.openSettings("weather");
}

int WeatherWorkspace::layoutWidth() const
{
    return viewport()->width();
}

void WeatherWorkspace::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const int width = layoutWidth();
    const int widthClass = int(width >= 760) + int(width >= 820) + int(width >= 900);
    if (widthClass != m_builtWidthClass)
        redraw();
}

void WeatherWorkspace::redraw()
{
    const int width = layoutWidth();
    m_builtWidthClass = int(width >= 760) + int(width >= 820) + int(width >= 900);
    const auto& state = m_services.model.state();
    const WeatherContext ctx = context();
    m_paused->setVisible(!state.settings.weather.collect);
    if (m_points.empty()) {
        const bool busy = state.weatherBusy;
        const QString text = busy ? QStringLiteral("Gathering forecast\u2026") : q(state.weatherMessage);
        fill(Section::notice, (SectionKey() << text.toStdString() << double(busy)).take(), [&](QVBoxLayout* column) {
            column->addWidget(new AnalysisState(text, !busy, [this] { openWeatherSettings(); }));
        });
        clearFrom(Section::header);
    } else {
        clear(Section::notice);
        const auto observation = WeatherPageFrame::recentObservation(state.airportObservation, m_now);
        fill(Section::header, "header", [&](QVBoxLayout* column) { addHeader(column); });
        updateHeader(ctx, observation);
        {
            SectionKey key;
            for (const auto& alert : WeatherPageFrame::activeAlerts(state.forecasts, m_now))
                key << alert.title << alert.summary << WeatherPageFrame::alertUntil(alert, ctx);
            fill(Section::alerts, key.take(), [&](QVBoxLayout* column) { addAlerts(column, ctx); });
        }
        {
            SectionKey key;
            key << double(width >= 760);
            for (const auto& card : OutlookCards::cards(m_points, ctx))
                key << card.question << card.headline << card.detail << double(int(card.tone));
            fill(Section::outlook, key.take(), [&](QVBoxLayout* column) { addOutlookCards(column, ctx, width); });
        }
        updateForecast(ctx);
        {
            const int hours
                = WeatherPageFrame::windowHours(m_services.defaults.number(WeatherPageFrame::kWindowHoursKey));
            const auto windows = GoodTimeSection::windows(m_points, ctx, hours, m_criteria);
            const auto best = GoodTimeSection::best(windows);
            SectionKey key;
            key << double(hours) << double(m_criteria.daylight) << double(m_criteria.dry)
                << double(m_criteria.lightWind) << double(m_criteria.comfortable) << double(m_criteria.lowUV)
                << GoodTimeSection::comfortTitle(ctx) << GoodTimeSection::explanation(ctx)
                << (best ? unixSeconds(best->start()) : -1.0);
            for (const auto& window : windows)
                key << GoodTimeSection::timeRange(window, ctx) << GoodTimeSection::summary(window, ctx);
            fill(Section::goodTimes, key.take(), [&](QVBoxLayout* column) { addGoodTimes(column, ctx); });
        }
        {
            SectionKey key;
            key << double(width >= 820);
            const auto point
                = observation ? ObservedSection::matchingPoint(m_points, observation->observedAt) : std::nullopt;
            if (observation && point) {
                key << ObservedSection::subtitle(*observation, ctx);
                for (const auto& cells : ObservedSection::table(*observation, *point, ctx))
                    for (const auto& cell : cells)
                        key << cell;
            } else {
                key << ObservedSection::emptyText(m_services.model.airportEnabled());
            }
            const auto reading = m_services.model.airQuality();
            if (const auto subtitle = AirQualitySection::subtitle(reading, ctx))
                key << *subtitle;
            if (reading && reading->reportedUSAirQuality) {
                const auto& index = *reading->reportedUSAirQuality;
                key << double(index.value) << index.category() << AirQualitySection::providerLabel(index)
                    << index.providerURL();
                for (const auto& pollutant : AirQualitySection::pollutants(*reading))
                    key << pollutant.name << pollutant.text << pollutant.fill << double(pollutant.over);
            }
            fill(Section::observed, key.take(),
                [&](QVBoxLayout* column) { addObservedAndAirQuality(column, ctx, width); });
        }
        updateCompare(ctx, width);
        updateDailyOutlook(ctx);
        updateHourly(ctx);
    }
    m_refresh->drew(actions());
}

void WeatherWorkspace::updateForecast(const WeatherContext& ctx)
{
    const int hours = WeatherPageFrame::chartHours(m_services.defaults.number(WeatherPageFrame::kChartHoursKey));
    WeatherForecastChart chart { WeatherPageFrame::chartPoints(m_points, m_now, hours), ctx,
        WeatherPageFrame::recentObservation(m_services.model.state().airportObservation, m_now), std::nullopt };
    const auto key = std::to_string(hours);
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
    m_compareVariable = variableFromRawValue(stored).value_or(Variable::temperature);
    const auto forecasts = WeatherPageFrame::currentForecasts(m_services.model.state().forecasts, m_now);
    m_compareItems = items(forecasts, m_compareVariable, ctx, m_now);
    m_comparePlotted = plotted(forecasts, m_compareItems);
    fill(Section::compare, (SectionKey() << double(width >= 900) << stored).take(),
        [&](QVBoxLayout* column) { addCompare(column, width); });
    // The chart stays across new sources and minutes, so the read-out under the pointer does too;
    // the list of sources keeps its rows while the same sources are listed.
    updateCompareList(forecasts, ctx);
    m_compareChart->setCalendar(ctx.calendar);
    m_compareChart->setHourCycle(ctx.hourCycle);
    m_compareChart->setContent(content(m_compareItems, m_comparePlotted, m_compareVariable, m_now));
    updateCompareSummary(ctx);
}

void WeatherWorkspace::updateCompareList(const std::vector<SourceForecast>& forecasts, const WeatherContext& ctx)
{
    using namespace WeatherCompareChart;
    const bool sameSources = std::ranges::equal(forecasts, m_compareRows,
        [](const SourceForecast& forecast, const CompareRow& row) { return forecast.source == row.source; });
    if (!sameSources) {
        fillCompareList(forecasts, ctx);
        return;
    }
    for (std::size_t i = 0; i < forecasts.size(); ++i) {
        const auto caption = q(sourceCaption(forecasts[i], ctx, m_now));
        if (m_compareRows[i].caption->text() != caption)
            m_compareRows[i].caption->setText(caption);
        const auto fields = q(fieldList(forecasts[i]));
        if (m_compareRows[i].fields->text() != fields)
            m_compareRows[i].fields->setText(fields);
    }
}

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
    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    m_header.caption = label("", nullptr, TextStyle::caption, Tone::secondary);
    header->addWidget(m_header.caption);

    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    m_header.icon = new QLabel;
    row->addWidget(m_header.icon);
    m_header.temperature = label("", nullptr);
    QFont big = TextStyles::font(TextStyle::body, QFont::Light);
    big.setPointSizeF(33); // 44 points
    m_header.temperature->setFont(big);
    row->addWidget(m_header.temperature);
    row->addLayout(titleOverLine(m_header.title, m_header.details));
    // The observation's badge, shown while a recent one is held.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(40);
    m_header.divider = divider;
    row->addWidget(divider);
    m_header.badge = wrap(titleOverLine(m_header.badgeTitle, m_header.badgeLine), nullptr);
    row->addWidget(m_header.badge);
    row->addStretch();
    header->addLayout(row);
    column->addLayout(header);
    m_header.drawnIcon.reset();
}

void WeatherWorkspace::updateHeader(const WeatherContext& ctx, const std::optional<AirportObservation>& observation)
{
    const auto& forecasts = m_services.model.state().forecasts;
    showText(m_header.caption, WeatherPageFrame::caption(forecasts, ctx));
    m_header.caption->setToolTip(TextStyles::plainToolTip(q(WeatherPageFrame::captionTooltip(forecasts, m_now))));
    const CombinedPoint& point = m_points.front();
    const bool daylight = ctx.isDaylight(m_now);
    if (m_header.drawnIcon != std::pair(point.condition, daylight)) {
        m_header.drawnIcon = std::pair(point.condition, daylight);
        m_header.icon->setPixmap(
            QPixmap::fromImage(WeatherConditionIcon::image(weatherConditionFromText(point.condition), 44,
                WeatherConditionIconStyle::rich(), daylight, devicePixelRatioF())));
    }
    showText(m_header.temperature, ctx.temperatureText(point.temperature));
    showText(m_header.title, std::string(title(weatherConditionFromText(point.condition))));
    showText(m_header.details, WeatherPageFrame::currentDetails(point, ctx));
    m_header.divider->setVisible(observation.has_value());
    m_header.badge->setVisible(observation.has_value());
    if (observation) {
        const auto badge = ObservedSection::badge(*observation, ctx);
        showText(m_header.badgeTitle, badge[0]);
        showText(m_header.badgeLine, badge[1]);
    }
}

void WeatherWorkspace::addAlerts(QVBoxLayout* column, const WeatherContext& ctx)
{
    for (const auto& alert : WeatherPageFrame::activeAlerts(m_services.model.state().forecasts, m_now)) {
        QColor fill = systemColor(SystemColor::orange);
        fill.setAlphaF(0.10f);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* mark = label("\u26a0", nullptr, TextStyle::headline);
        TextStyles::applyColor(*mark, systemColor(SystemColor::orange));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        lines->addWidget(label(alert.title, nullptr, TextStyle::body, Tone::primary, QFont::DemiBold));
        // At most three lines of the summary, from its start.
        auto* summary = label(alert.summary, nullptr, TextStyle::callout, Tone::secondary);
        summary->setWordWrap(true);
        summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 3);
        lines->addWidget(summary);
        lines->addWidget(label(WeatherPageFrame::alertUntil(alert, ctx), nullptr, TextStyle::caption, Tone::secondary));
        row->addLayout(lines, 1);
        auto* panel
            = new RoundedPanel({ .radius = 10, .fill = [fill] { return fill; }, .border = {}, .borderWidth = 0 });
        row->setContentsMargins(12, 12, 12, 12);
        panel->setLayout(row);
        column->addWidget(panel);
    }
}

void WeatherWorkspace::addOutlookCards(QVBoxLayout* column, const WeatherContext& ctx, int width)
{
    QBoxLayout* cards = width >= 760 ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    cards->setSpacing(width >= 760 ? 12 : 10);
    for (const auto& answer : OutlookCards::cards(m_points, ctx)) {
        // Each answer is one short line; kept whole, a card is never squeezed into cut-off lines.
        auto* card = new InsightCard(answer);
        card->detailLabel()->setWordWrap(false);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
}

void WeatherWorkspace::addForecast(QVBoxLayout* column, WeatherForecastChart chart, int hours)
{
    m_lanes = new ForecastLanesView(std::move(chart), m_solar);
    auto* picker = segmented(
        { { "48", "48 hours" }, { "72", "3 days" }, { "240", "10 days" } }, std::to_string(hours),
        [this](const std::string& tag) {
            storeNumber(WeatherPageFrame::kChartHoursKey, std::stod(tag));
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        nullptr);
    picker->setFixedWidth(260);
    picker->setAccessibleName(QStringLiteral("Forecast range"));
    column->addWidget(new InsightSection(q(WeatherPageFrame::chartTitle(hours)), std::nullopt,
        QString(WeatherPageFrame::kForecastInfo), m_lanes, picker));
}

void WeatherWorkspace::addGoodTimes(QVBoxLayout* column, const WeatherContext& ctx)
{
    const int hours = WeatherPageFrame::windowHours(m_services.defaults.number(WeatherPageFrame::kWindowHoursKey));
    const auto windows = GoodTimeSection::windows(m_points, ctx, hours, m_criteria);
    const auto best = GoodTimeSection::best(windows);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(14);
    std::vector<std::pair<std::string, std::string>> durations;
    for (int h = 1; h <= 4; ++h)
        durations.emplace_back(std::to_string(h), GoodTimeSection::durationTitle(h));
    auto* duration = segmented(
        durations, std::to_string(hours),
        [this](const std::string& tag) {
            storeNumber(WeatherPageFrame::kWindowHoursKey, std::stod(tag));
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        content);
    duration->setFixedWidth(300);
    controls->addWidget(duration);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const std::array<std::pair<std::string, bool WeatherInsights::Criteria::*>, 5> criteria { {
        { "Daylight", &WeatherInsights::Criteria::daylight },
        { "Dry", &WeatherInsights::Criteria::dry },
        { "Light wind", &WeatherInsights::Criteria::lightWind },
        { GoodTimeSection::comfortTitle(ctx), &WeatherInsights::Criteria::comfortable },
        { "Low UV", &WeatherInsights::Criteria::lowUV },
    } };
    for (const auto& [title, member] : criteria) {
        const bool on = m_criteria.*member;
        auto* chip = new QPushButton(q((on ? "\u2713 " : "") + title), content);
        chip->setObjectName(QStringLiteral("criterion.") + q(title));
        chip->setCheckable(true);
        chip->setChecked(on);
        TextStyles::apply(*chip, TextStyle::callout);
        connect(chip, &QPushButton::clicked, this, [this, member = member] {
            m_criteria.*member = !(m_criteria.*member);
            QTimer::singleShot(0, this, [this] { redraw(); });
        });
        chips->addWidget(chip);
    }
    controls->addLayout(chips);
    controls->addStretch();
    layout->addLayout(controls);

    if (windows.empty()) {
        auto* none = label(GoodTimeSection::kNoMatch, content, TextStyle::body, Tone::secondary);
        none->setContentsMargins(0, 6, 0, 6);
        layout->addWidget(none);
    }
    for (const auto& window : windows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->setContentsMargins(0, 8, 0, 8);
        auto* range
            = label(GoodTimeSection::timeRange(window, ctx), content, TextStyle::body, Tone::primary, QFont::DemiBold);
        range->setFixedWidth(200);
        row->addWidget(range);
        row->addWidget(label(GoodTimeSection::summary(window, ctx), content, TextStyle::body, Tone::secondary));
        row->addStretch();
        if (best && best->start() == window.start()) {
            auto* badge = label("Best", content, TextStyle::caption, Tone::primary, QFont::DemiBold);
            TextStyles::applyColor(*badge, MeterChartStyle::green());
            badge->setContentsMargins(8, 2, 8, 2);
            row->addWidget(badge);
        }
        layout->addLayout(row);
        if (window.start() != windows.back().start()) {
            auto* divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            layout->addWidget(divider);
        }
    }
    column->addWidget(new InsightSection(QStringLiteral("Find a good time"), QStringLiteral("Next 3 days"),
        q(GoodTimeSection::explanation(ctx)), content));
}

QWidget* WeatherWorkspace::observedSection(const WeatherContext& ctx)
{
    const auto& state = m_services.model.state();
    const auto observation = WeatherPageFrame::recentObservation(state.airportObservation, m_now);
    const auto point = observation ? ObservedSection::matchingPoint(m_points, observation->observedAt) : std::nullopt;
    auto* content = new QWidget;
    if (!observation || !point) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        const bool enabled = m_services.model.airportEnabled();
        row->addWidget(label(ObservedSection::emptyText(enabled), content, TextStyle::body, Tone::secondary));
        if (!enabled) {
            auto* turnOn = new QPushButton(QStringLiteral("Turn on"), content);
            turnOn->setFlat(true);
            connect(turnOn, &QPushButton::clicked, this, [this] { openWeatherSettings(); });
            row->addWidget(turnOn);
        }
        row->addStretch();
    } else {
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(7);
        const std::array<const char*, 3> headers { "Observed", "Forecast", "Difference" };
        for (int c = 0; c < 3; ++c)
            grid->addWidget(label(headers[std::size_t(c)], content, TextStyle::caption, Tone::secondary), 0, c + 1);
        int r = 1;
        for (const auto& cells : ObservedSection::table(*observation, *point, ctx)) {
            grid->addWidget(label(cells[0], content), r, 0);
            grid->addWidget(label(cells[1], content, TextStyle::body, Tone::primary, QFont::DemiBold), r, 1);
            grid->addWidget(label(cells[2], content), r, 2);
            grid->addWidget(label(cells[3], content, TextStyle::body, Tone::secondary), r, 3);
            ++r;
        }
        grid->setColumnStretch(4, 1);
    }
    return new InsightSection(QStringLiteral("Observed vs forecast"),
        observation ? std::optional(q(ObservedSection::subtitle(*observation, ctx))) : std::nullopt,
        QString(ObservedSection::kInfo), content);
}

QColor WeatherWorkspace::airQualityBandColor(AirQualitySection::Band band)
{
    // Resolved at every build, so a section made after a light/dark switch takes the new colours.
    switch (band) {
    case AirQualitySection::Band::green:
        return MeterChartStyle::green();
    case AirQualitySection::Band::yellow:
        return MeterChartStyle::yellow();
    case AirQualitySection::Band::orange:
        return systemColor(SystemColor::orange);
    case AirQualitySection::Band::red:
        break;
    }
    return systemColor(SystemColor::red);
}

QWidget* WeatherWorkspace::airQualitySection(const WeatherContext& ctx)
{
    const auto reading = m_services.model.airQuality();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!reading || !reading->reportedUSAirQuality) {
        layout->addWidget(label(AirQualitySection::kUnavailable, content, TextStyle::body, Tone::secondary));
    } else {
        const auto& index = *reading->reportedUSAirQuality;
        auto* headline = new QHBoxLayout;
        headline->setSpacing(14);
        auto* number = label(std::to_string(index.value), content);
        QFont big = TextStyles::font(TextStyle::body, QFont::Light);
        big.setPointSizeF(30); // 40 points
        number->setFont(big);
        TextStyles::applyColor(*number, airQualityBandColor(AirQualitySection::band(index.value)));
        headline->addWidget(number);
        headline->addWidget(
            label(std::string(index.category()), content, TextStyle::body, Tone::primary, QFont::DemiBold));
        headline->addStretch();
        layout->addLayout(headline);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(7);
        int r = 0;
        for (const auto& pollutant : AirQualitySection::pollutants(*reading)) {
            auto* name = label(pollutant.name, content, TextStyle::caption);
            name->setFixedWidth(52);
            grid->addWidget(name, r, 0);
            const QColor fill = pollutant.over ? systemColor(SystemColor::orange) : QColor(MeterChartStyle::green());
            grid->addWidget(new CapsuleBar(
                                [fill, share = pollutant.fill](QPainter& painter, const QRectF& track) {
                                    painter.setBrush(fill);
                                    painter.drawRoundedRect(QRectF(track.left(), track.top(),
                                                                std::max(2.0, track.width() * share), track.height()),
                                        3, 3);
                                },
                                40, content),
                r, 1);
            auto* amount = label(pollutant.text, content, TextStyle::caption, Tone::secondary);
            amount->setFixedWidth(84);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(amount, r, 2);
            ++r;
        }
        layout->addLayout(grid);
        layout->addWidget(linkButton("Air quality data by " + AirQualitySection::providerLabel(index),
                              std::string(index.providerURL()), content),
            0, Qt::AlignLeft);
    }
    const auto subtitle = AirQualitySection::subtitle(reading, ctx);
    return new InsightSection(QStringLiteral("Air quality"), subtitle ? std::optional(q(*subtitle)) : std::nullopt,
        QString(AirQualitySection::kInfo), content);
}

void WeatherWorkspace::addObservedAndAirQuality(QVBoxLayout* column, const WeatherContext& ctx, int width)
{
    if (width >= 820) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(observedSection(ctx), 1, Qt::AlignTop);
        row->addWidget(airQualitySection(ctx), 1, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addWidget(observedSection(ctx));
        column->addWidget(airQualitySection(ctx));
    }
}

void WeatherWorkspace::addCompare(QVBoxLayout* column, int width)
{
    using namespace WeatherCompareChart;
    auto* chartColumn = new QVBoxLayout;
    chartColumn->setSpacing(6);
    m_compareChart = new ChartView;
    m_compareChart->setFixedHeight(230);
    chartColumn->addWidget(m_compareChart);
    m_compareSummary = label("", nullptr, TextStyle::caption, Tone::secondary);
    chartColumn->addWidget(m_compareSummary);
    connect(m_compareChart, &ChartView::readoutChanged, m_compareSummary, [this] { updateCompareSummary(); });

    QBoxLayout* body = width >= 900 ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    body->setSpacing(width >= 900 ? 20 : 14);
    body->addLayout(chartColumn, 1);
    m_compareList = new QWidget;
    auto* list = new QVBoxLayout(m_compareList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    m_compareRows.clear();
    if (width >= 900)
        m_compareList->setFixedWidth(260);
    body->addWidget(m_compareList, 0, Qt::AlignTop);

    std::vector<std::pair<std::string, std::string>> choices;
    for (Variable v : kAllVariables)
        choices.emplace_back(std::string(rawValue(v)), std::string(title(v)));
    auto* picker = segmented(
        choices, std::string(rawValue(m_compareVariable)),
        [this](const std::string& raw) {
            m_services.defaults.set(WeatherPageFrame::kCompareVariableKey, { raw });
            QTimer::singleShot(0, this, [this] { redraw(); });
        },
        nullptr);
    picker->setMaximumWidth(560);
    column->addWidget(new InsightSection(QStringLiteral("Compare sources"), std::nullopt,
        QString(WeatherPageFrame::kCompareInfo), wrap(body, nullptr), picker));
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
        auto* dot = new QLabel;
        QPixmap circle(8, 8);
        circle.fill(Qt::transparent);
        {
            QPainter painter(&circle);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(sourceColor(forecast.source));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        dot->setPixmap(circle);
        dot->setContentsMargins(0, 4, 0, 0);
        entry->addWidget(dot, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(label(
            std::string(displayName(forecast.source)), nullptr, TextStyle::callout, Tone::primary, QFont::DemiBold));
        auto* caption = label(sourceCaption(forecast, ctx, m_now), nullptr, TextStyle::caption, Tone::secondary);
        lines->addWidget(caption);
        auto* fields = label(fieldList(forecast), nullptr, TextStyle::caption, Tone::secondary);
        fields->setWordWrap(true);
        lines->addWidget(fields);
        m_compareRows.push_back({ forecast.source, caption, fields });
        entry->addLayout(lines, 1);
        list->addLayout(entry);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        list->addWidget(divider);
    }
}

void WeatherWorkspace::addDailyOutlook(QVBoxLayout* column, std::size_t dayCount)
{
    m_dayRows.clear();
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(0);
    const std::array<const char*, 9> headers { "Day", "", "Low", "", "High", "Rain peak", "Gusts", "UV", "Sources" };
    const auto rightAligned = [](int c) { return c == 2 || c >= 5; };
    for (int c = 0; c < 9; ++c) {
        auto* h = label(headers[std::size_t(c)], content, TextStyle::caption, Tone::secondary);
        h->setContentsMargins(0, 0, 0, 6);
        grid->addWidget(h, 0, c, rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft);
    }
    int r = 1;
    for (std::size_t i = 0; i < dayCount; ++i) {
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        grid->addWidget(divider, r++, 0, 1, 9);
        const auto cell = [&](int c) {
            auto* l = label("", content);
            l->setContentsMargins(0, 6, 0, 6);
            grid->addWidget(l, r, c, rightAligned(c) ? Qt::AlignRight : Qt::AlignLeft);
            return l;
        };
        DayRow row {};
        row.day = cell(0);
        row.icon = new QLabel(content);
        grid->addWidget(row.icon, r, 1);
        row.low = cell(2);
        row.bar = new CapsuleBar([](QPainter&, const QRectF&) {}, 140, content);
        grid->addWidget(row.bar, r, 3);
        row.high = cell(4);
        row.rain = cell(5);
        row.gusts = cell(6);
        row.uv = cell(7);
        row.badge = label("", content, TextStyle::caption);
        row.badge->setContentsMargins(7, 1, 7, 1);
        grid->addWidget(row.badge, r, 8, Qt::AlignRight);
        m_dayRows.push_back(row);
        ++r;
    }
    grid->setColumnStretch(3, 1);
    column->addWidget(new InsightSection(
        QStringLiteral("10-day outlook"), std::nullopt, QString(WeatherDailyOutlook::kInfo), content));
}

void WeatherWorkspace::updateDailyOutlook(const WeatherContext& ctx)
{
    // The rows are made when the number of days changes; every drawing sets their texts.
    const auto days = WeatherDailyOutlook::days(m_points, ctx.calendar);
    const auto scale = WeatherDailyOutlook::scale(days);
    fill(Section::daily, std::to_string(days.size()),
        [&](QVBoxLayout* column) { addDailyOutlook(column, days.size()); });
    for (std::size_t i = 0; i < days.size() && i < m_dayRows.size(); ++i) {
        auto& shown = m_dayRows[i];
        const auto& day = days[i];
        const auto row = WeatherDailyOutlook::row(day, ctx);
        showText(shown.day, row.day);
        if (shown.drawnCondition != row.condition) {
            shown.drawnCondition = row.condition;
            shown.icon->setPixmap(
                QPixmap::fromImage(WeatherConditionIcon::image(weatherConditionFromText(row.condition), 20,
                    WeatherConditionIconStyle::rich(), true, devicePixelRatioF())));
        }
        showText(shown.low, row.low);
        static_cast<CapsuleBar*>(shown.bar)->setFill([day, scale](QPainter& painter, const QRectF& track) {
            const auto bar = WeatherDailyOutlook::rangeBar(day, scale, track.width());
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
        if (shown.fewSources != row.fewSources) {
            shown.fewSources = row.fewSources;
            TextStyles::apply(*shown.badge, TextStyle::caption, row.fewSources ? Tone::primary : Tone::secondary);
            if (row.fewSources)
                TextStyles::applyColor(*shown.badge, systemColor(SystemColor::orange));
        }
    }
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
            m_hourlyExpanded = !m_hourlyExpanded;
            QTimer::singleShot(0, this, [this] { redraw(); });
        });
        column->addWidget(m_hourlyToggle, 0, Qt::AlignLeft);
        m_hourlyTable = new QTableWidget(0, 10);
        m_hourlyTable->setFixedHeight(360);
        m_hourlyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_hourlyTable->setSelectionMode(QAbstractItemView::NoSelection);
        m_hourlyTable->verticalHeader()->hide();
        QStringList headers;
        for (const char* header : WeatherHourlyTable::kHeaders)
            headers << QString::fromUtf8(header);
        m_hourlyTable->setHorizontalHeaderLabels(headers);
        QFont font = TextStyles::font(TextStyle::body);
        font.setPointSizeF(9);
        font.setStyleHint(QFont::Monospace);
        m_hourlyTable->setFont(font);
        const std::array<int, 10> widths { 130, 100, 50, 50, 55, 60, 65, 65, 65, 40 };
        for (int c = 0; c < 10; ++c)
            m_hourlyTable->setColumnWidth(c, widths[std::size_t(c)]);
        column->addWidget(m_hourlyTable);
    });
    m_hourlyToggle->setChecked(m_hourlyExpanded);
    m_hourlyToggle->setArrowType(m_hourlyExpanded ? Qt::DownArrow : Qt::RightArrow);
    m_hourlyTable->setVisible(m_hourlyExpanded);
    if (!m_hourlyExpanded)
        return;
    // The cells are set in place, so the table keeps its scroll position.
    const std::size_t count = std::min<std::size_t>(m_points.size(), 72);
    m_hourlyTable->setRowCount(int(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto cells = WeatherHourlyTable::row(m_points[i], ctx);
        for (int c = 0; c < 10; ++c) {
            const QString text = q(cells[std::size_t(c)]);
            if (auto* item = m_hourlyTable->item(int(i), c))
                item->setText(text);
            else
                m_hourlyTable->setItem(int(i), c, new QTableWidgetItem(text));
        }
    }
}

} // namespace tallyvane
