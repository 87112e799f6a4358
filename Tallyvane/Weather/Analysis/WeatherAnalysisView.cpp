#include "Tallyvane/Weather/Analysis/WeatherAnalysisView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/MeterWindowLabels.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Analysis/AnalysisAirAndAlerts.h"
#include "Tallyvane/Weather/Analysis/AnalysisDailyList.h"
#include "Tallyvane/Weather/Analysis/AnalysisForecastCsv.h"
#include "Tallyvane/Weather/Analysis/AnalysisHourlyTable.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Analysis/AnalysisSourceComparison.h"
#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"
#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/WeatherCondition.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

namespace {

QString fromText(const std::string& text)
{
    return QString::fromStdString(text);
}

QLabel* textLabel(
    const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary)
{
    auto* made = TextStyles::plainLabel(fromText(text), parent);
    TextStyles::apply(*made, style, tone);
    made->setWordWrap(true);
    return made;
}

QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* box = new QWidget(parent);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

QFont tableFont()
{
    QFont font = TextStyles::font(TextStyle::body);
    font.setPointSizeF(font.pointSizeF() * 12 / 13);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

WeatherAnalysisView::WeatherAnalysisView(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_refresh(new WeatherPageRefresh(
          m_services.model, m_services.store,
          { AppModelField::settings, AppModelField::standaloneAirQuality, AppModelField::weatherBusy,
              AppModelField::weatherMessage },
          [this] { reloadPoints(); }, [this] { redraw(); }, this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_refresh, &WeatherPageRefresh::actionsChanged, this, &WeatherAnalysisView::actionsChanged);
    const auto& defaults = m_services.defaults;
    m_hours = AnalysisPoints::normalisedHours(defaults.number(kHoursKey).value_or(AnalysisPoints::kDefaultHours));
    m_page = AnalysisPoints::normalisedPage(defaults.text(kPageKey).value_or("forecast"));
    m_compare = defaults.boolean(kCompareKey).value_or(false);
    m_metric = AnalysisPoints::normalisedMetric(defaults.text(kMetricKey).value_or("temperature"));
    m_atmosphere = defaults.boolean(kAtmosphereKey).value_or(false);
    reloadPoints();
    redraw();
}

void WeatherAnalysisView::normaliseStoredChoices()
{
    auto& defaults = m_services.defaults;
    if (const auto stored = defaults.number(kHoursKey); stored && *stored != AnalysisPoints::normalisedHours(*stored))
        defaults.set(kHoursKey, { double(AnalysisPoints::kDefaultHours) });
    if (const auto stored = defaults.text(kPageKey); stored && *stored != AnalysisPoints::normalisedPage(*stored))
        defaults.set(kPageKey, { std::string("forecast") });
    if (const auto stored = defaults.text(kMetricKey); stored && *stored != AnalysisPoints::normalisedMetric(*stored))
        defaults.set(kMetricKey, { std::string("temperature") });
}

void WeatherAnalysisView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    normaliseStoredChoices();
    reloadPoints();
    redraw();
    m_refresh->start();
}

void WeatherAnalysisView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_refresh->stop();
}

void WeatherAnalysisView::reloadPoints()
{
    m_now = m_services.clock.now();
    m_all = WeatherBlend::combine(m_services.model.state().forecasts, m_now, AnalysisPoints::kBlendHours);
}

std::vector<CombinedPoint> WeatherAnalysisView::visiblePoints() const
{
    return AnalysisPoints::visible(m_all, m_services.clock.now(), m_hours);
}

std::optional<CombinedPoint> WeatherAnalysisView::inspectedPoint() const
{
    return AnalysisPoints::inspected(visiblePoints(), m_inspect);
}

std::pair<Date, Date> WeatherAnalysisView::timeDomain() const
{
    return AnalysisPoints::timeDomain(visiblePoints(), m_services.clock.now());
}

WeatherSettings WeatherAnalysisView::settings() const
{
    return m_services.store.settings();
}

Calendar WeatherAnalysisView::calendar() const
{
    return m_services.calendar.value_or(Calendar::current());
}

ClockText::HourCycle WeatherAnalysisView::hourCycle() const
{
    return m_services.hourCycle.value_or(ClockText::localeHourCycle());
}

MeterPageActions WeatherAnalysisView::actions()
{
    return m_refresh->actions([this] { exportCSV(); }, !visiblePoints().empty());
}

void WeatherAnalysisView::exportCSV()
{
    const auto visible = visiblePoints();
    if (visible.empty())
        return;
    AnalysisExport::saveCSV(AnalysisForecastCsv::kFileName, AnalysisForecastCsv::rows(visible),
        m_services.panels.value_or(AnalysisExport::desktopPanels(this)));
}

void WeatherAnalysisView::openWeatherSettings()
{
    m_services.model.openSettings("weather");
}

void WeatherAnalysisView::setHours(int hours)
{
    const int chosen = AnalysisPoints::normalisedHours(hours);
    m_services.defaults.set(kHoursKey, { double(chosen) });
    if (chosen != m_hours)
        m_inspect.reset();
    m_hours = chosen;
    redraw();
}

void WeatherAnalysisView::setPage(const std::string& page)
{
    m_page = AnalysisPoints::normalisedPage(page);
    m_services.defaults.set(kPageKey, { m_page });
    redraw();
}

void WeatherAnalysisView::setInspect(std::optional<Date> inspect)
{
    m_inspect = inspect;
    for (const auto& follow : m_followers)
        follow();
}

void WeatherAnalysisView::setAtmosphere(bool atmosphere)
{
    m_atmosphere = atmosphere;
    m_services.defaults.set(kAtmosphereKey, { atmosphere });
    redraw();
}

void WeatherAnalysisView::setCompare(bool compare)
{
    m_compare = compare;
    m_services.defaults.set(kCompareKey, { compare });
    redraw();
}

void WeatherAnalysisView::setMetric(const std::string& metric)
{
    m_metric = AnalysisPoints::normalisedMetric(metric);
    m_services.defaults.set(kMetricKey, { m_metric });
    redraw();
}

void WeatherAnalysisView::toggleDay(Date date)
{
    if (!m_expandedDays.erase(date))
        m_expandedDays.insert(date);
    redraw();
}

void WeatherAnalysisView::followInspection(std::function<void()> follow)
{
    follow();
    m_followers.push_back(std::move(follow));
}

ChartView* WeatherAnalysisView::inspectingChart(std::function<ChartContent(std::optional<Date>)> build, int height,
    const std::string& accessibleName, QWidget* parent)
{
    auto* chart = new ChartView(parent);
    chart->setCalendar(calendar());
    chart->setHourCycle(hourCycle());
    chart->setFixedHeight(height);
    chart->setAccessibleName(fromText(accessibleName));
    chart->installEventFilter(this);
    m_charts.push_back(chart);
    followInspection([this, chart, build = std::move(build)] { chart->setContent(build(m_inspect)); });
    return chart;
}

bool WeatherAnalysisView::eventFilter(QObject* watched, QEvent* event)
{
    auto* chart = qobject_cast<ChartView*>(watched);
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool drag
        = event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons().testFlag(Qt::LeftButton);
    if (chart && (press || drag)) {
        const QRectF plot = chart->plotRect();
        const double x = static_cast<QMouseEvent*>(event)->position().x();
        if (plot.width() > 0 && x >= plot.left() && x <= plot.right()) {
            const auto [low, high] = chart->xRange();
            setInspect(dateFromUnixSeconds(low + (x - plot.left()) / plot.width() * (high - low)));
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void WeatherAnalysisView::redraw()
{
    m_charts.clear();
    m_followers.clear();
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    auto* page = new QWidget;
    auto* blocks = new QVBoxLayout(page);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->addWidget(textLabel("Forecast", page, TextStyle::caption, Tone::secondary));
    auto* range = new SegmentedPicker(QStringLiteral("Forecast range"),
        { { "24", "24h" }, { "48", "48h" }, { "72", "72h" }, { "240", "10 days" } }, page);
    range->setMaximumWidth(360);
    range->setCurrent(std::to_string(m_hours));
    connect(range, &SegmentedPicker::picked, this, [this](const std::string& value) { setHours(std::stoi(value)); });
    header->addWidget(range);
    header->addStretch(1);
    blocks->addLayout(header);

    const auto& state = m_services.model.state();
    const auto visible = visiblePoints();
    if (!state.settings.weather.collect)
        blocks->addWidget(new AnalysisState(
            QStringLiteral("Automatic updates paused \u00b7 saved forecast"), true, [this] { openWeatherSettings(); },
            page));
    if (!visible.empty())
        blocks->addWidget(new AnalysisSection({}, conditionsSection(visible.front(), page), std::nullopt, true, page));
    else
        blocks->addWidget(new AnalysisState(
            state.weatherBusy ? QStringLiteral("Gathering forecast\u2026") : fromText(state.weatherMessage),
            !state.weatherBusy, [this] { openWeatherSettings(); }, page));

    auto* pages = new SegmentedPicker(QStringLiteral("Weather view"),
        { { "forecast", "Forecast" }, { "sources", "Compare sources" }, { "data", "Hourly data" } }, page);
    pages->setCurrent(m_page);
    connect(pages, &SegmentedPicker::picked, this, [this](const std::string& value) { setPage(value); });
    blocks->addWidget(pages, 0, Qt::AlignLeft);

    if (!visible.empty()) {
        if (m_page == "sources")
            blocks->addWidget(new AnalysisSection(
                QStringLiteral("Compare predictions"), sourceComparisonPage(visible, page), std::nullopt, true, page));
        else if (m_page == "data")
            blocks->addWidget(hourlyTables(visible, page));
        else
            blocks->addWidget(forecastPage(visible, page));
    }
    blocks->addWidget(
        new AnalysisSection(QStringLiteral("Alerts and daylight"), alertsAndDaylight(page), std::nullopt, true, page));
    blocks->addStretch(1);
    // A control of the former page may be the one whose signal asked for this redraw: the page
    // goes once that signal has returned.
    if (auto* former = takeWidget())
        former->deleteLater();
    setWidget(page);
    verticalScrollBar()->setValue(scroll);

    m_refresh->drew(actions());
}

QWidget* WeatherAnalysisView::conditionsSection(const CombinedPoint& point, QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 8, &content);
    const auto units = settings();
    const auto figures = AnalysisPoints::conditionFigures(point, units);
    const auto condition = weatherConditionFromText(point.condition);
    const auto consensus = m_services.store.forecast();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto* first = new QWidget(box);
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(8);
    auto* icon = new QLabel(first);
    icon->setPixmap(QPixmap::fromImage(WeatherConditionIcon::image(condition, 30, WeatherConditionIconStyle::rich(),
        WeatherConditionIcon::currentSky(consensus, m_now).isDaylight, devicePixelRatioF())));
    firstRow->addWidget(icon);
    firstRow->addWidget(new AnalysisMetric(fromText(std::string(title(condition))), fromText(figures.temperature)));
    const std::vector<QWidget*> cells { first,
        new AnalysisMetric(QStringLiteral("Feels like"), fromText(figures.feelsLike)),
        new AnalysisMetric(QStringLiteral("Rain \u00b7 next hour"), fromText(figures.rainChance)),
        new AnalysisMetric(QStringLiteral("Wind"), fromText(figures.wind)) };
    const int columns = std::max(1, (viewport()->width() - 60) / (120 + 12));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i]->setMinimumWidth(120);
        grid->addWidget(cells[i], int(i) / columns, int(i) % columns, Qt::AlignLeft);
    }
    content->addLayout(grid);
    const auto update = consensus
        ? std::optional(MeterWindowLabels::readingTime(consensus->generatedAt, calendar(), hourCycle()))
        : std::nullopt;
    content->addWidget(
        textLabel(AnalysisPoints::agreementLine(point, update), box, TextStyle::caption, Tone::secondary));
    return box;
}

QWidget* WeatherAnalysisView::forecastPage(const std::vector<CombinedPoint>& visible, QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 14, &content);
    const auto units = settings();
    const auto domain = AnalysisPoints::timeDomain(visible, m_services.clock.now());

    QVBoxLayout* temperature = nullptr;
    auto* temperatureBox = column(box, 8, &temperature);
    temperature->addWidget(inspectingChart(
        [visible, domain, unit = units.temperatureUnit](
            std::optional<Date> inspect) { return AnalysisLanes::temperatureChart(visible, domain, inspect, unit); },
        190, AnalysisLanes::kTemperatureAccessibleName, temperatureBox));
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    auto* line = textLabel("\u2571 Temperature", temperatureBox, TextStyle::caption);
    TextStyles::applyColor(*line, MeterChartStyle::blue().resolve());
    auto* feels = textLabel("- - Feels like", temperatureBox, TextStyle::caption);
    TextStyles::applyColor(*feels, MeterChartStyle::orange().resolve());
    legend->addWidget(line);
    legend->addWidget(feels);
    legend->addWidget(textLabel("Shading: source range", temperatureBox, TextStyle::caption, Tone::secondary));
    legend->addStretch(1);
    temperature->addLayout(legend);
    auto* readout = textLabel({}, temperatureBox, TextStyle::caption);
    temperature->addWidget(readout);
    auto* inspector = new ReadingTimeInspector(temperatureBox);
    std::vector<Date> times;
    for (const auto& point : visible)
        times.push_back(point.time);
    inspector->setOnSelect([this](Date chosen) { setInspect(chosen); });
    temperature->addWidget(inspector);
    followInspection([this, readout, inspector, visible, times, units] {
        const auto point = AnalysisPoints::inspected(visible, m_inspect);
        readout->setVisible(bool(point));
        if (point)
            readout->setText(fromText(AnalysisLanes::readout(*point, units, calendar(), hourCycle())));
        inspector->setContent(times, m_inspect, "Forecast inspection time", false);
    });
    temperature->addWidget(
        textLabel(AnalysisLanes::kInspectionCaption, temperatureBox, TextStyle::caption, Tone::secondary));
    content->addWidget(
        new AnalysisSection(QStringLiteral("Temperature and feels like"), temperatureBox, std::nullopt, true, box));

    auto* lanes = new QGridLayout;
    lanes->setSpacing(14);
    const int columns = std::max(1, (viewport()->width() - 40) / (270 + 14));
    int index = 0;
    for (const auto& lane : AnalysisLanes::lanes(units)) {
        auto* chart = inspectingChart(
            [lane, visible, domain, unit = units.temperatureUnit](
                std::optional<Date> inspect) { return AnalysisLanes::laneChart(lane, visible, domain, inspect, unit); },
            130, AnalysisLanes::laneAccessibleName(lane), box);
        lanes->addWidget(new AnalysisSection(QString::fromUtf8(lane.title), chart, std::nullopt, true, box),
            index / columns, index % columns);
        ++index;
    }
    content->addLayout(lanes);
    content->addWidget(
        new AnalysisSection(QStringLiteral("Air quality"), airQualitySection(box), std::nullopt, true, box));
    content->addWidget(new AnalysisSection(
        QStringLiteral("Daily forecast \u00b7 available intervals"), dailyList(box), std::nullopt, true, box));
    return box;
}

QWidget* WeatherAnalysisView::sourceComparisonPage(const std::vector<CombinedPoint>& visible, QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 10, &content);
    const auto units = settings();
    const auto metric = AnalysisSourceComparison::metric(m_metric);
    const auto now = m_services.clock.now();
    const auto current = AnalysisSourceComparison::current(m_services.model.state().forecasts, now);
    const auto domain = AnalysisPoints::timeDomain(visible, now);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(textLabel("Comparison metric", box, TextStyle::caption));
    auto* picker = new SegmentedPicker(QStringLiteral("Comparison metric"),
        { { "temperature", "Temperature" }, { "wind", "Wind" }, { "rain", "Rainfall" }, { "chance", "Rain chance" } },
        box);
    picker->setCurrent(std::string(AnalysisSourceComparison::storedValue(metric)));
    connect(picker, &SegmentedPicker::picked, this, [this](const std::string& value) { setMetric(value); });
    pickerRow->addWidget(picker);
    pickerRow->addStretch(1);
    content->addLayout(pickerRow);
    auto* combined = new QCheckBox(QStringLiteral("Include combined forecast"), box);
    combined->setChecked(m_compare);
    connect(combined, &QCheckBox::toggled, this, [this](bool on) { setCompare(on); });
    content->addWidget(combined);

    const bool compare = m_compare;
    content->addWidget(inspectingChart(
        [current, visible, domain, metric, units, compare, cal = calendar(), cycle = hourCycle()](
            std::optional<Date> inspect) {
            return AnalysisSourceComparison::content(
                { current, visible, domain, metric, units, compare, inspect, cal, cycle });
        },
        260, AnalysisSourceComparison::chartAccessibleName(AnalysisSourceComparison::unit(metric, units)), box));
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (const auto& forecast : current) {
        auto* name = textLabel("\u25cf " + std::string(displayName(forecast.source)), box, TextStyle::caption);
        TextStyles::applyColor(*name, AnalysisSourceComparison::sourceColor(forecast.source));
        name->setWordWrap(false);
        legend->addWidget(name);
    }
    if (compare)
        legend->addWidget(textLabel("\u00d7 Combined forecast", box, TextStyle::caption));
    legend->addStretch(1);
    content->addLayout(legend);
    auto* inspector = new ReadingTimeInspector(box);
    inspector->setOnSelect([this](Date chosen) { setInspect(chosen); });
    content->addWidget(inspector);
    auto* readout = new QLabel(box);
    TextStyles::apply(*readout, TextStyle::caption);
    readout->setTextFormat(Qt::PlainText);
    content->addWidget(readout);
    const auto times = AnalysisSourceComparison::times(current, domain);
    followInspection([this, inspector, readout, times, current, metric, units] {
        inspector->setContent(times, m_inspect, "Source comparison time", true);
        readout->setVisible(bool(m_inspect));
        if (!m_inspect)
            return;
        std::string text = MeterWindowLabels::readingTime(*m_inspect, calendar(), hourCycle());
        for (const auto& row : AnalysisSourceComparison::readout(current, *m_inspect, metric, units))
            text += "\n" + row.source + "    " + row.value;
        readout->setText(fromText(text));
    });
    content->addWidget(textLabel(AnalysisSourceComparison::kNote, box, TextStyle::caption, Tone::secondary));
    return box;
}

QWidget* WeatherAnalysisView::hourlyTables(const std::vector<CombinedPoint>& points, QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 8, &content);
    content->addWidget(textLabel(AnalysisHourlyTable::kLegend, box, TextStyle::caption, Tone::secondary));
    content->addWidget(new ReadingNotes(
        textLabel(AnalysisHourlyTable::kNote, box, TextStyle::caption), QStringLiteral("About these readings"), box));
    auto* picker = new SegmentedPicker(
        QStringLiteral("Table columns"), { { "conditions", "Conditions" }, { "atmosphere", "Atmosphere" } }, box);
    picker->setMaximumWidth(230);
    picker->setCurrent(m_atmosphere ? "atmosphere" : "conditions");
    connect(picker, &SegmentedPicker::picked, this,
        [this](const std::string& value) { setAtmosphere(value == "atmosphere"); });
    content->addWidget(picker);

    const auto& columns = AnalysisHourlyTable::columns(m_atmosphere);
    auto* table = new QTableWidget(int(points.size()), int(columns.size()), box);
    table->setFont(tableFont());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(25);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        table->setHorizontalHeaderItem(int(c), new QTableWidgetItem(QString::fromUtf8(columns[c].header)));
        table->setColumnWidth(int(c), columns[c].idealWidth);
    }
    const auto units = settings();
    const auto cal = calendar();
    const auto cycle = hourCycle();
    for (std::size_t r = 0; r < points.size(); ++r) {
        const auto cells = AnalysisHourlyTable::cells(points[r], m_atmosphere, units, cal, cycle);
        for (std::size_t c = 0; c < cells.size(); ++c)
            table->setItem(int(r), int(c), new QTableWidgetItem(fromText(cells[c])));
    }
    table->setFixedHeight(AnalysisHourlyTable::height(points.size()));
    content->addWidget(table);
    return box;
}

QWidget* WeatherAnalysisView::airQualitySection(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 8, &content);
    const auto texts = AnalysisAirQuality::texts(m_services.model.airQuality(), calendar(), hourCycle());
    if (!texts) {
        content->addWidget(textLabel(AnalysisAirQuality::kUnavailable, box, TextStyle::caption, Tone::secondary));
        return box;
    }
    auto* tiles = new QGridLayout;
    tiles->setHorizontalSpacing(12);
    tiles->setVerticalSpacing(10);
    const int columns = std::max(1, (viewport()->width() - 60) / (150 + 12));
    for (std::size_t i = 0; i < texts->tiles.size(); ++i) {
        auto* tile = new AnalysisMetric(fromText(texts->tiles[i].first), fromText(texts->tiles[i].second));
        tile->setMinimumWidth(150);
        tiles->addWidget(tile, int(i) / columns, int(i) % columns, Qt::AlignLeft);
    }
    content->addLayout(tiles);
    content->addWidget(textLabel(texts->pollutants, box, TextStyle::caption));
    auto* attribution = new QHBoxLayout;
    attribution->setSpacing(4);
    auto* link = new QPushButton(TextStyles::plainButtonText(fromText(texts->linkText)), box);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    TextStyles::apply(*link, TextStyle::caption);
    TextStyles::applyColor(*link, systemColor(SystemColor::blue));
    connect(link, &QPushButton::clicked, link, [url = texts->linkURL] { WebLink::open(url); });
    attribution->addWidget(link);
    attribution->addWidget(textLabel(texts->times, box, TextStyle::caption, Tone::secondary));
    attribution->addStretch(1);
    content->addLayout(attribution);
    return box;
}

QWidget* WeatherAnalysisView::dailyList(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 6, &content);
    content->addWidget(textLabel(AnalysisDailyList::kCaption, box, TextStyle::caption, Tone::secondary));
    const auto cal = calendar();
    const auto units = settings();
    for (const auto& day : ForecastDaySummary::days(m_all, cal)) {
        const auto texts = AnalysisDailyList::texts(day, units, cal);
        auto* row = new QHBoxLayout;
        auto* toggle = new DisclosureButton(fromText(texts.date), box);
        toggle->setExpanded(m_expandedDays.count(day.date) > 0);
        toggle->setFixedWidth(130);
        connect(toggle, &DisclosureButton::expandedChanged, this, [this, date = day.date] { toggleDay(date); });
        row->addWidget(toggle);
        auto* icon = new QLabel(box);
        icon->setPixmap(
            QPixmap::fromImage(WeatherConditionIcon::image(weatherConditionFromText(day.representative.condition), 23,
                WeatherConditionIconStyle::rich(), true, devicePixelRatioF())));
        row->addWidget(icon);
        row->addWidget(textLabel(texts.range, box, TextStyle::callout));
        row->addStretch(1);
        row->addWidget(textLabel(texts.peakRain, box, TextStyle::callout));
        row->addWidget(textLabel(texts.points, box, TextStyle::callout, Tone::secondary));
        content->addLayout(row);
        if (toggle->isExpanded()) {
            auto* detail = hourlyTables(AnalysisDailyList::pointsOfDay(m_all, day.date, cal), box);
            detail->setMinimumHeight(190);
            content->addWidget(detail);
        }
        auto* divider = new QFrame(box);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        content->addWidget(divider);
    }
    return box;
}

QWidget* WeatherAnalysisView::alertsAndDaylight(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 6, &content);
    const auto texts = AnalysisAlerts::texts(m_services.store.forecast(), m_services.model.state().forecasts,
        m_services.clock.now(), calendar(), hourCycle());
    for (const auto& alert : texts.alerts) {
        auto* title = textLabel(alert.title, box);
        TextStyles::applyColor(*title, MeterChartStyle::orange().resolve());
        content->addWidget(title);
        content->addWidget(textLabel(alert.summary, box, TextStyle::caption));
    }
    if (texts.daylight) {
        auto* sun = new QHBoxLayout;
        sun->addWidget(textLabel(texts.daylight->first, box, TextStyle::callout));
        sun->addWidget(textLabel(texts.daylight->second, box, TextStyle::callout));
        sun->addStretch(1);
        content->addLayout(sun);
    }
    content->addWidget(textLabel(texts.note, box, TextStyle::caption, Tone::secondary));
    return box;
}

} // namespace tallyvane
