/*
 * Draws the weather analysis page: stored forecasts are blended into hourly points, cut to the
 * chosen range and shown as current conditions, one of three view parts, and alerts with daylight.
 * Setters save a choice and call redraw, which recomputes the shared members before the blocks
 * read them; placeViewPart rebuilds the middle part when its key changes. Moving the inspected
 * time skips redraw and reruns the followers, closures registered by the charts and read-outs of
 * the part on screen. Followers and member pointers refer to widgets of that part, so they are
 * dropped together with it.
 */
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
#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/ReadingNotes.h"
#include "Tallyvane/Charts/ReadingTimeInspector.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/KeptWidgets.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/Analysis/AirQualityAttribution.h"
#include "Tallyvane/Weather/Analysis/AnalysisAirAndAlerts.h"
#include "Tallyvane/Weather/Analysis/AnalysisDailyList.h"
#include "Tallyvane/Weather/Analysis/AnalysisForecastCsv.h"
#include "Tallyvane/Weather/Analysis/AnalysisHourlyTable.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Analysis/AnalysisSourceComparison.h"
#include "Tallyvane/Weather/Page/WeatherPageRefresh.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/WeatherCondition.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane {

namespace {

QString fromText(const std::string& text)
{
    return QString::fromStdString(text);
}

// Wrapping is on by default because most text here is a sentence that must fit a narrow page;
// one-line uses such as legend keys and read-out columns switch it off again afterwards.
QLabel* textLabel(
    const std::string& text, QWidget* parent, TextStyle style = TextStyle::body, Tone tone = Tone::primary)
{
    auto* made = TextStyles::plainLabel(fromText(text), parent);
    TextStyles::apply(*made, style, tone);
    made->setWordWrap(true);
    return made;
}

// The layout comes back through the out parameter and belongs to the returned box. Its margins are
// zero so that nested columns line up with the edges of the block around them.
QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* box = new QWidget(parent);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

// Sets a label's text only when it differs, so an unchanged line is not laid out again.
void setShownText(QLabel& label, const std::string& text)
{
    const QString shown = fromText(text);
    if (label.text() != shown)
        label.setText(shown);
}

// Takes a widget out of the page at once and deletes it once the event that led here returns
// (a control inside it may be what asked for the redraw).
void discard(QWidget* widget)
{
    if (!widget)
        return;
    // Hidden before it loses its parent, since a widget without a parent is a top-level window.
    // Losing the parent also keeps it out of later searches through that parent's children, which
    // airQualitySection relies on when it shows all direct children of its box.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// One source's line of the comparison read-out: its name at the leading edge, its value at the
// trailing one, so the values of all sources stand in one column.
class SourceReadoutLine : public QWidget {
public:
    explicit SourceReadoutLine(QWidget* parent)
        : QWidget(parent)
        , m_name(textLabel({}, this, TextStyle::caption))
        , m_value(textLabel({}, this, TextStyle::caption))
    {
        m_value->setObjectName(QStringLiteral("sourceReadoutValue"));
        // textLabel turns wrapping on; here a wrapped name or value would break the single line
        // that the two columns rest on.
        for (auto* part : { m_name, m_value })
            part->setWordWrap(false);
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_name);
        row->addStretch(1);
        row->addWidget(m_value);
    }

    void setRow(const AnalysisSourceComparison::ReadoutRow& row)
    {
        setShownText(*m_name, row.source);
        setShownText(*m_value, row.value);
    }

private:
    QLabel* m_name;
    QLabel* m_value;
};

// The source comparison's read-out: the inspected time, then a line per current source.
class SourceReadout : public QWidget {
public:
    explicit SourceReadout(QWidget* parent)
        : QWidget(parent)
        , m_time(textLabel({}, this, TextStyle::caption))
        , m_lines(new QVBoxLayout)
    {
        auto* content = new QVBoxLayout(this);
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(2);
        content->addWidget(m_time);
        m_lines->setSpacing(2);
        // Adding m_lines to the content layout gives it an owner and ties it to this widget; it
        // was created without a parent.
        content->addLayout(m_lines);
    }

    void setRows(const std::string& time, const std::vector<AnalysisSourceComparison::ReadoutRow>& rows)
    {
        setShownText(*m_time, time);
        // Lines come or go only with the number of sources.
        m_shown = keepWidgets(
            std::move(m_shown), rows, [](const SourceReadoutLine&, const auto&) { return true; },
            [this](const auto&) { return new SourceReadoutLine(this); }, [](SourceReadoutLine&, const auto&) {});
        // The match test accepts any kept line, so lines are reused by position and not by source.
        // The loop after this therefore rewrites the name and the value of each line, and indexes
        // m_shown by row, which needs one line per row.
        placeInOrder(*m_lines, { m_shown.begin(), m_shown.end() });
        for (std::size_t i = 0; i < rows.size(); ++i)
            m_shown[i]->setRow(rows[i]);
    }

private:
    QLabel* m_time;
    QVBoxLayout* m_lines;
    std::vector<SourceReadoutLine*> m_shown;
};

QFont tableFont()
{
    QFont font = TextStyles::font(TextStyle::body);
    // Scales the body size by 12/13, so a 13-point body font gives a 12-point table. This needs a
    // font sized in points, as pointSizeF is -1 for one sized in pixels.
    font.setPointSizeF(font.pointSizeF() * 12 / 13);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

// The services parameter is moved into m_services first, and the later initialisers read the
// member, not the emptied parameter. Members are initialised in the order of their declaration, so
// m_services has to stay declared ahead of m_refresh and m_units.
WeatherAnalysisView::WeatherAnalysisView(Services services, QWidget* parent)
    : QScrollArea(parent)
    , m_services(std::move(services))
    , m_refresh(new WeatherPageRefresh(
          m_services.model, m_services.store,
          { AppModelField::settings, AppModelField::standaloneAirQuality, AppModelField::weatherBusy,
              AppModelField::weatherMessage },
          [this] { reloadPoints(); }, [this] { redraw(); }, this))
    , m_units(m_services.store.settings())
{
    makeScrollingPage(*this);
    connect(m_refresh, &WeatherPageRefresh::actionsChanged, this, &WeatherAnalysisView::actionsChanged);
    const auto& defaults = m_services.defaults;
    // A missing key falls back to the default, and a stored value passes through the same
    // normalising as a value set later, so the members start out with accepted choices whatever
    // the defaults store holds.
    m_hours = AnalysisPoints::normalisedHours(defaults.number(kHoursKey).value_or(AnalysisPoints::kDefaultHours));
    m_page = AnalysisPoints::normalisedPage(defaults.text(kPageKey).value_or("forecast"));
    m_compare = defaults.boolean(kCompareKey).value_or(false);
    m_metric = AnalysisPoints::normalisedMetric(defaults.text(kMetricKey).value_or("temperature"));
    m_atmosphere = defaults.boolean(kAtmosphereKey).value_or(false);
    // The page must exist before redraw, which uses the pickers, sections and widget() without
    // testing them, and the points must be loaded before redraw reads m_all.
    buildPage();
    reloadPoints();
    redraw();
}

// Repairs the store, not the members. A key is written when it holds a value that normalising
// would change, and what is written is the default. A key that was never set stays unset.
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
    // The page may have been hidden for a while with its refresh stopped, so the blend is made
    // again for the present time and drawn before the refresh starts again.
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

// Blends the model's forecasts over the full kBlendHours, whatever range is chosen, so a change of
// range needs a redraw and no new blend. m_now keeps the moment of the blend and is what the
// daylight test in updateConditions uses.
void WeatherAnalysisView::reloadPoints()
{
    m_now = m_services.clock.now();
    m_all = WeatherBlend::combine(m_services.model.state().forecasts, m_now, AnalysisPoints::kBlendHours);
}

// Cuts the blend at the clock's present time, not at m_now, so hours that have passed since the
// last reload can drop out of view without a new blend.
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

// A calendar given in the services wins over the system's; hourCycle follows the same pattern. The
// whole page asks these two methods, so dates and times are formatted alike throughout.
Calendar WeatherAnalysisView::calendar() const
{
    return m_services.calendar.value_or(Calendar::current());
}

ClockText::HourCycle WeatherAnalysisView::hourCycle() const
{
    return m_services.hourCycle.value_or(ClockText::localeHourCycle());
}

// The second argument tells the refresh whether there is anything to export. It is worked out at
// each call, which is why redraw hands over new actions when it ends.
MeterPageActions WeatherAnalysisView::actions()
{
    return m_refresh->actions([this] { exportCSV(); }, !visiblePoints().empty());
}

void WeatherAnalysisView::exportCSV()
{
    // Taken and tested again here because the clock may have moved past the last point since the
    // actions were handed out. With no points, no save panel is opened.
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

// Saves the normalised value and redraws even when the range stays the same. The inspected time is
// forgotten just when the range really changes, since it was picked on a different time axis.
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

// Moves the inspected time without a full redraw: charts and read-outs registered as followers
// redraw themselves, while tables, lists and sections stay untouched. This keeps dragging across a
// chart cheap. A follower must not switch the view part, as that would clear the list being walked
// here.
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

// Erase returns the number of dates removed: 1 closes an open day, and 0 means the day was closed,
// so it is inserted. The set belongs to the view and not to the rows, so open days outlast a
// rebuilt list.
void WeatherAnalysisView::toggleDay(Date date)
{
    if (!m_expandedDays.erase(date))
        m_expandedDays.insert(date);
    redraw();
}

// The hourly table with its legend, notes and column choice: on the data view and under each open
// day. New points set the cells of the table it has; another column set sets new columns.
class WeatherAnalysisView::HourlyTablePart : public QWidget {
public:
    HourlyTablePart(std::function<void(bool)> chooseAtmosphere, QWidget* parent)
        : QWidget(parent)
    {
        auto* content = new QVBoxLayout(this);
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(8);
        content->addWidget(textLabel(AnalysisHourlyTable::kLegend, this, TextStyle::caption, Tone::secondary));
        content->addWidget(new ReadingNotes(textLabel(AnalysisHourlyTable::kNote, this, TextStyle::caption),
            QStringLiteral("About these readings"), this));
        m_picker = new SegmentedPicker(
            QStringLiteral("Table columns"), { { "conditions", "Conditions" }, { "atmosphere", "Atmosphere" } }, this);
        m_picker->setMaximumWidth(230);
        // The part does not switch its own columns. The choice goes to the view's setAtmosphere,
        // whose redraw calls set on each table shown, so the tables under several open days change
        // together.
        connect(m_picker, &SegmentedPicker::picked, this,
            [choose = std::move(chooseAtmosphere)](const std::string& value) { choose(value == "atmosphere"); });
        content->addWidget(m_picker);
        // Its columns before its font, so the header takes the height it has for that font.
        m_table = new QTableWidget(0, int(AnalysisHourlyTable::columns(false).size()), this);
        m_table->setFont(tableFont());
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setSelectionMode(QAbstractItemView::NoSelection);
        m_table->setSortingEnabled(false);
        m_table->verticalHeader()->hide();
        m_table->verticalHeader()->setDefaultSectionSize(25);
        content->addWidget(m_table);
    }

    void set(const std::vector<CombinedPoint>& points, bool atmosphere, const WeatherSettings& units,
        const Calendar& calendar, ClockText::HourCycle cycle)
    {
        m_picker->setCurrent(atmosphere ? "atmosphere" : "conditions");
        const auto& columns = AnalysisHourlyTable::columns(atmosphere);
        // m_atmosphere is empty until the first call, so the first call always sets the headers.
        // Later calls with the same column set leave headers and widths alone, and a column width
        // dragged by the user lasts until the other set is chosen.
        if (m_atmosphere != atmosphere) {
            m_atmosphere = atmosphere;
            m_table->setColumnCount(int(columns.size()));
            for (std::size_t c = 0; c < columns.size(); ++c) {
                m_table->setHorizontalHeaderItem(int(c), new QTableWidgetItem(QString::fromUtf8(columns[c].header)));
                m_table->setColumnWidth(int(c), columns[c].idealWidth);
            }
        }
        // Shrinking drops the surplus rows with their items; growing adds rows without items,
        // which the null test further down fills in.
        if (m_table->rowCount() != int(points.size()))
            m_table->setRowCount(int(points.size()));
        for (std::size_t r = 0; r < points.size(); ++r) {
            // Cells are compared as text, and an equal one is left alone. After a change of
            // columns the old items stay in place and take the new column's text here.
            const auto cells = AnalysisHourlyTable::cells(points[r], atmosphere, units, calendar, cycle);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const QString text = fromText(cells[c]);
                if (auto* item = m_table->item(int(r), int(c)); !item)
                    m_table->setItem(int(r), int(c), new QTableWidgetItem(text));
                else if (item->text() != text)
                    item->setText(text);
            }
        }
        // The height follows the number of rows, so it is set again on each call.
        m_table->setFixedHeight(AnalysisHourlyTable::height(points.size()));
    }

private:
    SegmentedPicker* m_picker;
    QTableWidget* m_table;
    std::optional<bool> m_atmosphere;
};

// One day of the daily list: its disclosure, icon and figures, the day's hourly table while it is
// open, and the divider below.
class WeatherAnalysisView::DayRow : public QWidget {
public:
    DayRow(WeatherAnalysisView& view, QWidget* parent)
        : QWidget(parent)
        , m_view(view)
    {
        // Item 0 is the line with the figures and item 1 the divider. dayDetail depends on this
        // when it inserts the hourly table at index 1, between the two.
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(6);
        m_column->addWidget(dayRowLabel());
        m_column->addWidget(DashboardParts::divider(this));
    }

    // Gives the row a day, possibly another one than before, since dailyList reuses rows by
    // position. Each text, the icon, the open state and the table are therefore set anew from the
    // day passed in.
    void set(const ForecastDaySummary& day)
    {
        const auto cal = m_view.calendar();
        const auto texts = AnalysisDailyList::texts(day, m_view.m_units, cal);
        const bool expanded = m_view.m_expandedDays.count(day.date) > 0;
        // Must come before setExpanded, whose signal handler looks up m_date. Suppose the row
        // showed an open Monday and now gets a closed Tuesday: with the old date still in place,
        // setting the state to closed would look like a click on Monday, close it and start a
        // second redraw inside this one.
        m_date = day.date;
        if (const QString date = fromText(texts.date); m_toggle->text() != date)
            m_toggle->setTitles(date, date);
        m_toggle->setExpanded(expanded);
        // The true is the daylight argument: a whole day is shown with the daytime icon, while the
        // current conditions work out day or night.
        m_icon->set(weatherConditionFromText(day.representative.condition), true, devicePixelRatioF());
        setShownText(*m_range, texts.range);
        setShownText(*m_rain, texts.peakRain);
        setShownText(*m_points, texts.points);
        dayDetail(day, expanded, cal);
    }

protected:
    // The date column follows the font the row is drawn in, which may change after it was made
    // (a desktop font change, a page that sets its own).
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // A font change can arrive while the row is still being built. m_dateCell is set after
        // m_toggle, so once it is non-null both pointers used by fitDateCell are valid.
        if (event->type() == QEvent::FontChange && m_dateCell)
            fitDateCell();
    }

private:
    // The disclosure with the date, the icon and the day's figures on one line.
    QWidget* dayRowLabel()
    {
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        // The date leads its column after an arrow that shows the day opens and whether it is open.
        auto* dateCell = new QWidget(line);
        auto* dateLine = new QHBoxLayout(dateCell);
        dateLine->setContentsMargins(0, 0, 0, 0);
        m_toggle = new DisclosureButton(QString(), dateCell);
        m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_toggle->setArrowType(Qt::RightArrow);
        m_dateCell = dateCell;
        fitDateCell();
        // The view's open days decide; a state set here to match them asks for nothing.
        connect(m_toggle, &DisclosureButton::expandedChanged, this, [this](bool expanded) {
            // A click on a closed day gives expanded true while the set does not hold the date, so
            // toggleDay inserts it and redraws. When that redraw sets the state of this row, set
            // and state agree, the condition fails and the loop ends.
            m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
            if (m_date && (m_view.m_expandedDays.count(*m_date) > 0) != expanded)
                m_view.toggleDay(*m_date);
        });
        dateLine->addWidget(m_toggle);
        dateLine->addStretch(1);
        // The cell takes the room beyond the row's other parts first, up to its whole frame.
        row->addWidget(dateCell, 1000);
        m_icon = new ConditionIconLabel(23, line);
        row->addItem(new ReachingIconItem(m_icon, Qt::AlignVCenter));
        // Room for a storm's bolt under the icon: the row would cut it off.
        row->setContentsMargins(0, 0, 0, m_icon->reach());
        m_range = textLabel({}, line, TextStyle::callout);
        row->addWidget(m_range);
        row->addStretch(1);
        m_rain = textLabel({}, line, TextStyle::callout);
        row->addWidget(m_rain);
        m_points = textLabel({}, line, TextStyle::callout, Tone::secondary);
        row->addWidget(m_points);
        return line;
    }

    // The day's hourly tables below its line while the day is open.
    void dayDetail(const ForecastDaySummary& day, bool expanded, const Calendar& cal)
    {
        // The table exists just while the day is open, so closed days cost no cells. Closing may
        // be asked for by a control of this row, hence discard and not an immediate delete.
        if (expanded && !m_detail) {
            m_detail = m_view.hourlyTables(this);
            m_detail->setMinimumHeight(190);
            m_column->insertWidget(1, m_detail);
            // A widget made under a parent that is already visible starts out hidden, and a layout
            // gives hidden widgets no room.
            m_detail->show();
        } else if (!expanded && m_detail) {
            discard(m_detail);
            m_detail = nullptr;
        }
        // Filled from the whole blend and not from the visible range, so an open day lists its
        // hours even where a 24-hour range would cut them off.
        if (m_detail)
            m_detail->set(AnalysisDailyList::pointsOfDay(m_view.m_all, day.date, cal), m_view.m_atmosphere,
                m_view.m_units, cal, m_view.hourCycle());
    }

    // The label's 110 points, or the widest date label of the year when the font needs more, and
    // the arrow before it: no day's label is cut short, and where the page has room every row's
    // columns line up. A narrow page takes the blank end of the frame first, down to the widest
    // label, so the row fits without sideways scrolling.
    void fitDateCell()
    {
        const QFontMetrics metrics = m_toggle->fontMetrics();
        // Returns the widest text in the current font, the first one if several tie, and an empty
        // string for an empty list.
        const auto widest = [&](auto&& texts) {
            QString found;
            for (const QString& text : texts)
                if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(found))
                    found = text;
            return found;
        };
        // Weekdays and month days are measured apart and the two winners joined: 7 plus 372 texts,
        // not the 2604 combinations. Each month is given 31 days, so a few texts name dates that
        // do not exist; that can make the sample wider but never too narrow for a real date.
        QStringList days;
        for (int weekday = 1; weekday <= 7; ++weekday)
            days << QString::fromStdString(ClockText::weekday(LocalDateTime { .weekday = weekday }) + ", ");
        QStringList monthDays;
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                monthDays << QString::fromStdString(ClockText::monthDay(LocalDateTime { .month = month, .day = day }));
        const QString sample = widest(days) + widest(monthDays);
        const QString shown = m_toggle->text();
        // The button is given the sample for a moment so that its size hint includes the arrow and
        // its own padding, then gets its real text back.
        m_toggle->setText(sample);
        const int whole = m_toggle->sizeHint().width();
        m_toggle->setText(shown);
        m_dateCell->setMinimumWidth(whole);
        // Example: a sample 90 wide whose button needs 115 gives a minimum of 115 and a maximum of
        // 115 + 20 = 135. With a sample of 125 the addition is 0, and minimum and maximum are both
        // the button's width.
        m_dateCell->setMaximumWidth(whole + std::max(0, 110 - metrics.horizontalAdvance(sample)));
        // The label takes its new width now, in a cell whose own width may stay as it was.
        m_dateCell->layout()->activate();
    }

    WeatherAnalysisView& m_view;
    QVBoxLayout* m_column;
    QWidget* m_dateCell = nullptr;
    DisclosureButton* m_toggle;
    ConditionIconLabel* m_icon;
    QLabel* m_range;
    QLabel* m_rain;
    QLabel* m_points;
    HourlyTablePart* m_detail = nullptr;
    // Empty until the first set, so a signal that comes earlier toggles no day.
    std::optional<Date> m_date;
};

// Both users of the table, the data view and the day rows, get it here, so a column choice made in
// either one ends in setAtmosphere and holds for both.
WeatherAnalysisView::HourlyTablePart* WeatherAnalysisView::hourlyTables(QWidget* parent)
{
    return new HourlyTablePart([this](bool on) { setAtmosphere(on); }, parent);
}

// Chooses how many equal columns fit the page and puts the cells into them. With an inset of 56, a
// least width of 120 and spacing of 12, a page 600 wide leaves 544: (544 + 12) / (120 + 12) gives
// 4 columns, each (544 - 36) / 4 = 127 wide. The first call also puts the cells into the grid, so
// they have no place on the page before it.
void WeatherAnalysisView::GridCells::place(int pageWidth)
{
    const int spacing = grid->horizontalSpacing();
    const int room = pageWidth - inset;
    // The spacing is added to the room because n columns have n - 1 gaps. A page too narrow for
    // one column still gets one, at the least width, and then scrolls sideways.
    const int wanted = std::max(1, (room + spacing) / (least + spacing));
    const int width = std::max(least, (room - spacing * (wanted - 1)) / wanted);
    // Called on each redraw and each resize, so the usual case of an unchanged result ends here
    // without disturbing the layout.
    if (wanted == columns && width == columnWidth)
        return;
    // The columns the cells take are each a share of the whole count; with fewer cells than
    // columns, one more column takes what the empty ones would have had, so the cells keep the
    // width of a column instead of spreading over the row. (An empty grid column has no spacing.)
    const int taken = std::min(wanted, int(cells.size()));
    // Runs one column past the number of cells, because the spare column that takes the rest can
    // have that index. No call sets a column beyond it, so the loop also undoes what an earlier,
    // wider placing left behind. On a page 1000 wide, 7 columns of 124 fit; four cells take
    // columns 0 to 3 and column 4 stretches.
    for (int column = 0; column <= int(cells.size()); ++column) {
        grid->setColumnMinimumWidth(column, column < taken ? width : 0);
        const bool stretches = taken == wanted ? column < taken : column == taken;
        grid->setColumnStretch(column, stretches ? 1 : 0);
    }
    columnWidth = width;
    // The widgets around the grid take its new least width now, not one posted layout pass per
    // level later: the scroll area sizes the page on them before anything is drawn.
    for (auto* around = grid->parentWidget(); around; around = around->parentWidget())
        around->updateGeometry();
    // With the same count and another width, the new minimum widths are enough; the cells keep
    // their row and column.
    if (wanted == columns)
        return;
    columns = wanted;
    for (auto* cell : cells) {
        grid->removeWidget(cell);
        // A cell's preferred width would widen its column past the others'.
        QSizePolicy policy = cell->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        cell->setSizePolicy(policy);
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid->addWidget(cells[i], int(i) / columns, int(i) % columns, alignment);
}

void WeatherAnalysisView::GridCells::reflow(int pageWidth)
{
    // A positive column count comes from place, so a grid not yet placed, or one cleared with its
    // view part and left without a layout, is skipped here. This makes the call harmless for the
    // view parts that are not on screen.
    if (columns > 0)
        place(pageWidth);
}

bool WeatherAnalysisView::viewportEvent(QEvent* event)
{
    // The grids follow the width as it changes, not only when the page is drawn again: cells
    // placed for a wider page would hold the sections wide and scroll the page sideways.
    if (event->type() == QEvent::Resize) {
        // Done before the base class handles the resize, since that is where the scroll area sizes
        // the page from its minimum width.
        const int width = viewport()->width();
        m_conditionParts.cells.reflow(width);
        m_laneCells.reflow(width);
        m_air.cells.reflow(width);
    }
    return QScrollArea::viewportEvent(event);
}

// Runs the closure once at registration, so a new chart or read-out has content before it is first
// shown, then keeps it for redraw and setInspect. The closures hold plain pointers to widgets, so
// the list has to be cleared when those widgets are discarded.
void WeatherAnalysisView::followInspection(std::function<void()> follow)
{
    follow();
    m_followers.push_back(std::move(follow));
}

// The view filters the events of each chart made here, which is how a press on one chart moves the
// inspected time on all of them. The chart also joins m_charts, which placeViewPart clears with
// the part.
ChartView* WeatherAnalysisView::inspectingChart(int height, QWidget* parent)
{
    auto* chart = new ChartView(parent);
    chart->setCalendar(calendar());
    chart->setHourCycle(hourCycle());
    chart->setFixedHeight(height);
    chart->installEventFilter(this);
    m_charts.push_back(chart);
    return chart;
}

// Turns a press or a left-button drag on a chart into an inspected time. The event still goes on
// to the chart, because the base filter's answer is returned.
bool WeatherAnalysisView::eventFilter(QObject* watched, QEvent* event)
{
    auto* chart = qobject_cast<ChartView*>(watched);
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool drag
        = event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons().testFlag(Qt::LeftButton);
    if (chart && (press || drag)) {
        const QRectF plot = chart->plotRect();
        const double x = static_cast<QMouseEvent*>(event)->position().x();
        // The width test prevents a division by zero on a chart without a plot area. A drag beyond
        // either edge is ignored, so the last time inside the plot stays chosen.
        if (plot.width() > 0 && x >= plot.left() && x <= plot.right()) {
            const auto [low, high] = chart->xRange();
            // Linear from pixels to seconds: with the plot starting at 40 and 400 wide, x = 140
            // lies a quarter of the way along, so an axis covering 86400 seconds gives the time
            // 21600 seconds after its low end.
            setInspect(dateFromUnixSeconds(low + (x - plot.left()) / plot.width() * (high - low)));
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Builds the blocks that stay for the life of the page and leaves them empty; redraw fills them.
// The paused notice, the status block and the view part come and go, and placeBlock inserts them
// relative to the blocks made here.
void WeatherAnalysisView::buildPage()
{
    auto* page = new QWidget;
    m_blocks = new QVBoxLayout(page);
    m_blocks->setContentsMargins(16, 16, 16, 16);
    m_blocks->setSpacing(14);

    m_header = new QWidget(page);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(14); // the column's, as a row laid out in it had
    header->addWidget(textLabel("Forecast", m_header, TextStyle::caption, Tone::secondary));
    m_range = new SegmentedPicker(QStringLiteral("Forecast range"),
        { { "24", "24h" }, { "48", "48h" }, { "72", "72h" }, { "240", "10 days" } }, m_header);
    m_range->setMaximumWidth(360);
    m_range->allowNarrowButtons();
    // The picker's keys are the hours as decimal text, so 10 days is 240. They must stay plain
    // numbers, since stoi throws on other text, and must equal to_string(m_hours), by which redraw
    // marks the current button.
    connect(m_range, &SegmentedPicker::picked, this, [this](const std::string& value) { setHours(std::stoi(value)); });
    header->addWidget(m_range);
    header->addStretch(1);
    m_blocks->addWidget(m_header);

    buildConditions(page);
    m_blocks->addWidget(m_conditions);

    // These keys are compared as text in placeViewPart; a key that it does not know would leave
    // the page without a view part.
    m_pages = new SegmentedPicker(QStringLiteral("Weather view"),
        { { "forecast", "Forecast" }, { "sources", "Compare sources" }, { "data", "Hourly data" } }, page);
    connect(m_pages, &SegmentedPicker::picked, this, [this](const std::string& value) { setPage(value); });
    m_blocks->addWidget(m_pages, 0, Qt::AlignLeft);

    QVBoxLayout* alerts = nullptr;
    auto* alertsBox = column(page, 6, &alerts);
    // The alert rows have a layout of their own, so their number can change without moving the
    // daylight line and the note below them.
    m_alerts.list = new QVBoxLayout;
    m_alerts.list->setSpacing(6);
    alerts->addLayout(m_alerts.list);
    m_alerts.daylight = new QWidget(alertsBox);
    auto* sun = new QHBoxLayout(m_alerts.daylight);
    sun->setContentsMargins(0, 0, 0, 0);
    m_alerts.sunrise = textLabel({}, m_alerts.daylight, TextStyle::callout);
    m_alerts.sunset = textLabel({}, m_alerts.daylight, TextStyle::callout);
    sun->addWidget(m_alerts.sunrise);
    sun->addWidget(m_alerts.sunset);
    sun->addStretch(1);
    alerts->addWidget(m_alerts.daylight);
    m_alerts.note = textLabel({}, alertsBox, TextStyle::caption, Tone::secondary);
    alerts->addWidget(m_alerts.note);
    m_alertsSection = new AnalysisSection(QStringLiteral("Alerts and daylight"), alertsBox, std::nullopt, true, page);
    m_blocks->addWidget(m_alertsSection);
    m_blocks->addStretch(1);
    // Comes last, as Qt wants a scroll area's widget to have its layout before it is set. The
    // scroll area owns the page from here on, and widget() returns it to the methods that add
    // blocks later.
    setWidget(page);
}

void WeatherAnalysisView::buildConditions(QWidget* page)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(page, 8, &content);
    auto& parts = m_conditionParts;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto* first = new QWidget(box);
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setSpacing(8);
    parts.icon = new ConditionIconLabel(30, first);
    firstRow->addItem(new ReachingIconItem(parts.icon, Qt::AlignVCenter));
    // Room for a storm's bolt under the icon: the cell would cut it off.
    firstRow->setContentsMargins(0, 0, 0, parts.icon->reach());
    // Made without a parent; adding it to the row's layout puts it under the first cell.
    parts.temperature = new AnalysisMetric({}, {});
    firstRow->addWidget(parts.temperature);
    // Made in the section: the grid takes them once the page has points.
    parts.feelsLike = new AnalysisMetric(QStringLiteral("Feels like"), {}, {}, {}, box);
    parts.rain = new AnalysisMetric(QStringLiteral("Rain \u00b7 next hour"), {}, {}, {}, box);
    parts.wind = new AnalysisMetric(QStringLiteral("Wind"), {}, {}, {}, box);
    // The grid gets no cells here. They are listed with the inset of 56 and the least width of
    // 120, and the first call to place from updateConditions puts them in.
    parts.cells = { grid, { first, parts.feelsLike, parts.rain, parts.wind }, 56, 120, Qt::AlignLeft };
    for (auto* cell : parts.cells.cells)
        cell->setMinimumWidth(120);
    content->addLayout(grid);
    parts.agreement = textLabel({}, box, TextStyle::caption, Tone::secondary);
    content->addWidget(parts.agreement);
    m_conditions = new AnalysisSection({}, box, std::nullopt, true, page);
}

// Shows the first visible point as the current conditions. Called by updateStatus just when there
// is such a point, because it takes front() of the visible list.
void WeatherAnalysisView::updateConditions(const CombinedPoint& point)
{
    auto& parts = m_conditionParts;
    const auto figures = AnalysisPoints::conditionFigures(point, m_units);
    const auto condition = weatherConditionFromText(point.condition);
    const auto consensus = m_services.store.forecast();
    // The sky comes from the store's forecast and the time of the last blend, not from the point,
    // whose condition text says what the weather is but not whether it is day.
    const bool daylight = WeatherConditionIcon::currentSky(consensus, m_now).isDaylight;
    parts.icon->set(condition, daylight, devicePixelRatioF());
    parts.temperature->setFigures(fromText(std::string(title(condition))), fromText(figures.temperature));
    parts.feelsLike->setFigures(QStringLiteral("Feels like"), fromText(figures.feelsLike));
    parts.rain->setFigures(QStringLiteral("Rain \u00b7 next hour"), fromText(figures.rainChance));
    parts.wind->setFigures(QStringLiteral("Wind"), fromText(figures.wind));
    parts.cells.place(viewport()->width());
    // Without a stored forecast the agreement line is built with no update time.
    const auto update = consensus
        ? std::optional(ClockText::dateAndTime(calendar().local(consensus->generatedAt), hourCycle()))
        : std::nullopt;
    setShownText(*parts.agreement, AnalysisPoints::agreementLine(point, update));
}

void WeatherAnalysisView::placeBlock(QWidget* block, QWidget* after)
{
    // If the block to follow is not in the layout, indexOf returns -1 and the new block lands at
    // the top. Callers therefore name a block that stays on the page: the header, the conditions
    // or the view picker.
    m_blocks->insertWidget(m_blocks->indexOf(after) + 1, block);
    block->show();
    // The page's children in the order shown, which a screen reader follows.
    for (int i = 0; i < m_blocks->count(); ++i)
        if (auto* shown = m_blocks->itemAt(i)->widget())
            shown->raise();
}

// Keeps two independent notices: one while automatic collection is switched off, and one in place
// of the conditions while there is no visible point. Each is created once and its pointer cleared
// on removal, so repeated redraws neither stack up copies nor touch a discarded one.
void WeatherAnalysisView::updateStatus()
{
    const auto& state = m_services.model.state();
    if (state.settings.weather.collect) {
        discard(m_paused);
        m_paused = nullptr;
    } else if (!m_paused) {
        m_paused = new AnalysisState(
            QStringLiteral("Automatic updates paused \u00b7 saved forecast"), true, [this] { openWeatherSettings(); },
            widget());
        placeBlock(m_paused, m_header);
    }
    // The section is made visible before its grid is placed, and the status block takes its spot
    // on the page while it is hidden.
    m_conditions->setVisible(!m_visible.empty());
    if (!m_visible.empty()) {
        updateConditions(m_visible.front());
        discard(m_status);
        m_status = nullptr;
        return;
    }
    // A running refresh has priority over the model's message, which is shown once the model is no
    // longer busy.
    const QString text
        = state.weatherBusy ? QStringLiteral("Gathering forecast\u2026") : fromText(state.weatherMessage);
    if (!m_status) {
        m_status = new AnalysisState(
            text, !state.weatherBusy, [this] { openWeatherSettings(); }, widget());
        placeBlock(m_status, m_conditions);
    } else {
        m_status->setState(text, !state.weatherBusy);
    }
}

// Brings the page up to date with the members and the model, and is where the setters for range,
// page, columns, comparison and metric all end. It can be repeated freely: widgets are kept and
// refilled, and the view part is rebuilt only for another key.
void WeatherAnalysisView::redraw()
{
    // These four members are a snapshot that the sections and followers read without recomputing.
    // They have to be set before anything below runs, or a chart would mix new points with an old
    // axis or old units.
    m_units = settings();
    m_visible = visiblePoints();
    m_domain = AnalysisPoints::timeDomain(m_visible, m_services.clock.now());
    m_current
        = AnalysisSourceComparison::currentSourceForecasts(m_services.model.state().forecasts, m_services.clock.now());
    m_range->setCurrent(std::to_string(m_hours));
    m_pages->setCurrent(m_page);
    updateStatus();

    // With no visible points the key is empty, which removes the view part and leaves the status
    // block to explain the gap. m_page keeps the user's choice, so that part returns with the next
    // points.
    placeViewPart(m_visible.empty() ? std::string() : m_page);
    if (m_dataTables)
        m_dataTables->set(m_visible, m_atmosphere, m_units, calendar(), hourCycle());
    // The pointers tested here double as flags: placeViewPart clears them all and the builder of
    // the new part sets its own, so just the sections on screen are refreshed.
    if (m_dayColumn) {
        m_laneCells.place(viewport()->width());
        airQualitySection();
        dailyList();
    }
    if (m_metricPicker) {
        m_metricPicker->setCurrent(
            std::string(AnalysisSourceComparison::storedValue(AnalysisSourceComparison::metric(m_metric))));
        m_combined->setChecked(m_compare);
        updateSourceLegend();
    }
    // For a part built in this same redraw this is a second run, since followInspection already
    // ran each closure once. For a kept part it is what carries new points and units into the
    // charts.
    for (const auto& follow : m_followers)
        follow();
    alertsAndDaylight();
    // Last, so that the export action reflects the points just drawn.
    m_refresh->drew(actions());
}

// Swaps the middle of the page for another view. The inspected time and the open days are left
// alone, so they are still in force when the user comes back to a view.
void WeatherAnalysisView::placeViewPart(const std::string& key)
{
    if (key == m_viewKey)
        return;
    m_viewKey = key;
    // Everything that points into the old part is cleared before the part is discarded and before
    // a new one is built, as building registers new charts and followers in these same lists.
    m_charts.clear();
    m_followers.clear();
    m_dataTables = nullptr;
    // An empty grid record makes reflow do nothing, so a resize that arrives after the part is
    // gone does not reach a deleted layout; the same holds for m_air.
    m_laneCells = {};
    m_airColumn = nullptr;
    m_air = {};
    m_dayColumn = nullptr;
    m_days.clear();
    m_metricPicker = nullptr;
    m_combined = nullptr;
    m_sourceNames = nullptr;
    m_legendNames.clear();
    m_combinedName = nullptr;
    // A control of the former part may be the one whose signal asked for this redraw.
    discard(m_viewPart);
    m_viewPart = nullptr;
    auto* page = widget();
    if (key == "sources") {
        m_viewPart = new AnalysisSection(
            QStringLiteral("Compare predictions"), sourceComparisonPage(page), std::nullopt, true, page);
    } else if (key == "data") {
        m_dataTables = hourlyTables(page);
        m_viewPart = m_dataTables;
    } else if (key == "forecast") {
        m_viewPart = forecastPage(page);
    }
    if (m_viewPart)
        placeBlock(m_viewPart, m_pages);
}

// Builds the forecast view: temperature chart, lanes, air quality and daily list. The charts get
// their content from followers, while the air quality column and the day column stay empty until
// redraw calls airQualitySection and dailyList just after this returns.
QWidget* WeatherAnalysisView::forecastPage(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 14, &content);

    QVBoxLayout* temperature = nullptr;
    auto* temperatureBox = column(box, 8, &temperature);
    auto* chart = inspectingChart(190, temperatureBox);
    chart->setAccessibleName(fromText(AnalysisLanes::kTemperatureAccessibleName));
    temperature->addWidget(chart);
    // The closure reads the view's members each time it runs, so it needs no new registration when
    // points, units or the inspected time change. The chart pointer it holds is good until
    // placeViewPart clears the followers.
    followInspection([this, chart] {
        chart->setContent(AnalysisLanes::temperatureChart(
            m_visible, m_domain, m_inspect, m_units.temperatureUnit, calendar(), hourCycle()));
    });
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    auto* line = textLabel("\u2571 Temperature", temperatureBox, TextStyle::caption);
    TextStyles::applyColor(*line, MeterChartStyle::blue());
    auto* feels = textLabel("- - Feels like", temperatureBox, TextStyle::caption);
    TextStyles::applyColor(*feels, MeterChartStyle::orange());
    auto* shading = textLabel("Shading: source range", temperatureBox, TextStyle::caption, Tone::secondary);
    shading->setObjectName(QStringLiteral("shadingLegend"));
    // The keys are a few words each: a wrapped label would break one beside the free width.
    for (auto* key : { line, feels, shading }) {
        key->setWordWrap(false);
        legend->addWidget(key);
    }
    legend->addStretch(1);
    temperature->addLayout(legend);
    // The inspected hour, its picker and the caption sit closer together than the chart's parts.
    QVBoxLayout* inspection = nullptr;
    auto* inspectionBox = column(temperatureBox, 6, &inspection);
    auto* readout = textLabel({}, inspectionBox, TextStyle::caption);
    inspection->addWidget(readout);
    auto* inspector = new ReadingTimeInspector(inspectionBox);
    inspector->setOnSelect([this](Date chosen) { setInspect(chosen); });
    inspection->addWidget(inspector);
    followInspection([this, readout, inspector] {
        // There may be no point to inspect, as with an empty list; the read-out is hidden then and
        // its old text left as it was.
        const auto point = AnalysisPoints::inspected(m_visible, m_inspect);
        readout->setVisible(bool(point));
        if (point)
            setShownText(*readout, AnalysisLanes::readout(*point, m_units, calendar(), hourCycle()));
        std::vector<Date> times;
        times.reserve(m_visible.size());
        for (const auto& shown : m_visible)
            times.push_back(shown.time);
        inspector->setContent(times, m_inspect, "Forecast inspection time", false);
    });
    inspection->addWidget(
        textLabel(AnalysisLanes::kInspectionCaption, inspectionBox, TextStyle::caption, Tone::secondary));
    temperature->addWidget(inspectionBox);
    content->addWidget(
        new AnalysisSection(QStringLiteral("Temperature and feels like"), temperatureBox, std::nullopt, true, box));

    content->addLayout(forecastLanes(box));

    auto* air = new QWidget(box);
    m_airColumn = new QVBoxLayout(air);
    m_airColumn->setContentsMargins(0, 0, 0, 0);
    m_airColumn->setSpacing(8);
    content->addWidget(new AnalysisSection(QStringLiteral("Air quality"), air, std::nullopt, true, box));

    QVBoxLayout* daily = nullptr;
    auto* dailyBox = column(box, 6, &daily);
    daily->addWidget(textLabel(AnalysisDailyList::kCaption, dailyBox, TextStyle::caption, Tone::secondary));
    // Setting m_dayColumn also marks the forecast view as present, which is what redraw tests
    // before it fills the lanes, the air quality and the days.
    daily->addWidget(column(dailyBox, 6, &m_dayColumn));
    content->addWidget(new AnalysisSection(
        QStringLiteral("Daily forecast \u00b7 available intervals"), dailyBox, std::nullopt, true, box));
    return box;
}

QGridLayout* WeatherAnalysisView::forecastLanes(QWidget* box)
{
    auto* lanes = new QGridLayout;
    lanes->setSpacing(14);
    // The inset of 32 equals the page's two side margins of 16. With a least width of 270 and
    // spacing of 14, two lanes stand side by side from a page width of 586 (2 x 284 - 14 + 32);
    // below that each lane has a row of its own.
    m_laneCells = { lanes, {}, 32, 270 };
    for (std::size_t index = 0; index < AnalysisLanes::kLaneCount; ++index) {
        auto* laneChart = inspectingChart(130, box);
        // The lane is looked up by index on each run, not captured, because its description is
        // built from the units, which may have changed since the last run.
        followInspection([this, laneChart, index] {
            const auto lane = AnalysisLanes::lanes(m_units)[index];
            if (const QString name = fromText(AnalysisLanes::laneAccessibleName(lane));
                laneChart->accessibleName() != name)
                laneChart->setAccessibleName(name);
            laneChart->setContent(AnalysisLanes::laneChart(
                lane, m_visible, m_domain, m_inspect, m_units.temperatureUnit, calendar(), hourCycle()));
        });
        m_laneCells.cells.push_back(new AnalysisSection(
            QString::fromUtf8(AnalysisLanes::lanes(m_units)[index].title), laneChart, std::nullopt, true, box));
    }
    // Puts the sections into the grid now that the list of cells is complete. The call in redraw
    // that follows changes nothing unless the width has changed.
    m_laneCells.place(viewport()->width());
    return lanes;
}

// Builds the comparison view: metric picker, chart, legend, time inspector and read-out. A metric
// or combined-forecast choice goes through the setters and a redraw, while a new inspected time
// reaches the chart, the inspector and the read-out through their followers alone.
QWidget* WeatherAnalysisView::sourceComparisonPage(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* box = column(parent, 10, &content);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(textLabel("Comparison metric", box, TextStyle::caption));
    m_metricPicker = new SegmentedPicker(QStringLiteral("Comparison metric"),
        { { "temperature", "Temperature" }, { "wind", "Wind" }, { "rain", "Rainfall" }, { "chance", "Rain chance" } },
        box);
    connect(m_metricPicker, &SegmentedPicker::picked, this, [this](const std::string& value) { setMetric(value); });
    pickerRow->addWidget(m_metricPicker);
    pickerRow->addStretch(1);
    content->addLayout(pickerRow);
    m_combined = new QCheckBox(QStringLiteral("Include combined forecast"), box);
    m_combined->setChecked(m_compare);
    // toggled is also sent when code changes the box, as redraw does with setChecked. Comparing
    // with m_compare lets a click through and ignores that echo, which would otherwise save and
    // redraw again.
    connect(m_combined, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_compare)
            setCompare(on);
    });
    content->addWidget(m_combined);

    auto* chart = inspectingChart(260, box);
    content->addWidget(chart);
    // One closure serves three occasions: the follower run at registration and on each redraw, a
    // move of the inspected time, and a change of palette.
    const auto drawChart = [this, chart] {
        const auto metric = AnalysisSourceComparison::metric(m_metric);
        const QString name = fromText(
            AnalysisSourceComparison::chartAccessibleName(AnalysisSourceComparison::comparisonUnit(metric, m_units)));
        if (chart->accessibleName() != name)
            chart->setAccessibleName(name);
        chart->setContent(AnalysisSourceComparison::content(
            { m_current, m_visible, m_domain, metric, m_units, m_compare, m_inspect, calendar(), hourCycle() }));
    };
    followInspection(drawChart);
    // The blend's crosses take the text colour of the palette their content was built in.
    PaletteFollower::follow(*chart, PaletteFollower::Aspect::content, drawChart);
    m_legend = new QHBoxLayout;
    m_legend->setSpacing(14);
    m_sourceNames = new QHBoxLayout;
    m_sourceNames->setSpacing(14);
    m_legend->addLayout(m_sourceNames);
    m_combinedName = textLabel("\u00d7 Combined forecast", box, TextStyle::caption);
    m_legend->addWidget(m_combinedName);
    m_legend->addStretch(1);
    content->addLayout(m_legend);
    // Needs m_sourceNames and m_combinedName, both set just above, and fills the legend before the
    // part is first shown.
    updateSourceLegend();
    auto* inspector = new ReadingTimeInspector(box);
    inspector->setOnSelect([this](Date chosen) { setInspect(chosen); });
    content->addWidget(inspector);
    auto* readout = new SourceReadout(box);
    content->addWidget(readout);
    followInspection([this, inspector, readout] {
        inspector->setContent(
            AnalysisSourceComparison::times(m_current, m_domain), m_inspect, "Source comparison time", true);
        // This view shows the inspected time itself and not a nearest blended point, so without a
        // chosen time there is nothing to list. The early return leaves the old rows in place but
        // hidden.
        readout->setVisible(bool(m_inspect));
        if (!m_inspect)
            return;
        readout->setRows(ClockText::dateAndTime(calendar().local(*m_inspect), hourCycle()),
            AnalysisSourceComparison::readout(
                m_current, *m_inspect, AnalysisSourceComparison::metric(m_metric), m_units));
    });
    content->addWidget(textLabel(AnalysisSourceComparison::kNote, box, TextStyle::caption, Tone::secondary));
    return box;
}

void WeatherAnalysisView::updateSourceLegend()
{
    auto* parent = m_combinedName->parentWidget();
    // A name per current source, in their order: names come or go only with their number.
    m_legendNames = keepWidgets(
        std::move(m_legendNames), m_current, [](const QLabel&, const SourceForecast&) { return true; },
        [parent](const SourceForecast&) {
            auto* name = textLabel({}, parent, TextStyle::caption);
            name->setWordWrap(false);
            return name;
        },
        [](QLabel&, const SourceForecast&) {});
    placeInOrder(*m_sourceNames, { m_legendNames.begin(), m_legendNames.end() });
    for (std::size_t i = 0; i < m_current.size(); ++i) {
        // Names are kept by position, so text and colour are set again for each index; a name that
        // stood for one source may now stand for another. The index also goes into legendText, so
        // the order must stay that of m_current.
        auto& name = *m_legendNames[i];
        const WeatherSource source = m_current[i].source;
        setShownText(name, AnalysisSourceComparison::legendText(i, source));
        // Asked again at a change of appearance: a source's colour has a light and a dark variant.
        TextStyles::applyColor(name, [source] { return AnalysisSourceComparison::sourceColor(source); });
    }
    m_combinedName->setVisible(m_compare);
}

// Works in two steps: the widgets are laid out again when the shape of the reading differs, then
// texts and figures are set on each call. An empty tileCount means no reading, which is a
// different shape from a reading with zero tiles.
void WeatherAnalysisView::airQualitySection()
{
    const auto texts = AnalysisAirQuality::texts(m_services.model.airQuality(), calendar(), hourCycle());
    const std::optional<std::size_t> tileCount = texts ? std::optional(texts->tiles.size()) : std::nullopt;
    auto* box = m_airColumn->parentWidget();
    // The count test is needed for a new view part: its m_air has no tile count, and neither has a
    // missing reading, so the comparison alone would see no difference and the sentence for that
    // case would not appear.
    if (m_airColumn->count() == 0 || tileCount != m_air.tileCount) {
        // Another shape (a reading came or went, another number of tiles): the section is laid out
        // again; it holds no state of the user's but the link's focus, which a new link cannot keep.
        while (auto* item = m_airColumn->takeAt(0)) {
            if (auto* shown = item->widget())
                discard(shown);
            else if (auto* nested = item->layout())
                while (auto* inner = nested->takeAt(0)) {
                    discard(inner->widget());
                    delete inner;
                }
            delete item;
        }
        // Drops the pointers to the discarded tiles, grid and labels at once, and records the
        // shape that the next call is compared with.
        m_air = { tileCount, {}, {}, nullptr, nullptr };
        if (!texts) {
            auto* sentence = textLabel(AnalysisAirQuality::kUnavailable, box, TextStyle::caption, Tone::secondary);
            m_airColumn->addWidget(sentence);
            sentence->show();
            return;
        }
        auto* tiles = new QGridLayout;
        tiles->setHorizontalSpacing(12);
        tiles->setVerticalSpacing(10);
        for (std::size_t i = 0; i < texts->tiles.size(); ++i) {
            auto* tile = new AnalysisMetric({}, {}, {}, {}, box);
            tile->setMinimumWidth(150);
            m_air.tiles.push_back(tile);
        }
        // Each tile fills its column; its figures stand at the column's leading edge.
        m_air.cells = { tiles, { m_air.tiles.begin(), m_air.tiles.end() }, 56, 150 };
        m_airColumn->addLayout(tiles);
        m_air.pollutants = textLabel({}, box, TextStyle::caption);
        m_airColumn->addWidget(m_air.pollutants);
        m_air.attribution = new AirQualityAttribution(box);
        m_airColumn->addWidget(m_air.attribution);
        // The new widgets were made under a box that may already be visible, so they need an
        // explicit show. The old ones lost their parent in discard and are not found here.
        for (auto* shown : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            shown->show();
    }
    if (!texts)
        return;
    // Indexing m_air.tiles this way is valid because the branch above rebuilds the list whenever
    // the number of tiles differs.
    for (std::size_t i = 0; i < texts->tiles.size(); ++i)
        m_air.tiles[i]->setFigures(fromText(texts->tiles[i].first), fromText(texts->tiles[i].second));
    m_air.cells.place(viewport()->width());
    setShownText(*m_air.pollutants, texts->pollutants);
    m_air.attribution->set(texts->linkText, texts->linkURL, texts->times);
}

// Lists the days of the whole blend and not just those within the chosen range. A new row is given
// its day as it is made; a kept row may be handed another day, for example once the first day has
// passed, and DayRow::set then replaces all it shows.
void WeatherAnalysisView::dailyList()
{
    // A row per day of the whole blend, in order: rows come or go at the end only with their number.
    m_days = keepWidgets(
        std::move(m_days), ForecastDaySummary::days(m_all, calendar()),
        [](const DayRow&, const ForecastDaySummary&) { return true; },
        [this](const ForecastDaySummary& day) {
            auto* row = new DayRow(*this, m_dayColumn->parentWidget());
            row->set(day);
            return row;
        },
        [](DayRow& row, const ForecastDaySummary& day) { row.set(day); });
    placeInOrder(*m_dayColumn, { m_days.begin(), m_days.end() });
}

// Fills the block below the view part, which stays on the page whether or not there are visible
// points. Its texts come from the store's forecast and the model's source forecasts, not from the
// blend.
void WeatherAnalysisView::alertsAndDaylight()
{
    const auto texts = AnalysisAlerts::texts(m_services.store.forecast(), m_services.model.state().forecasts,
        m_services.clock.now(), calendar(), hourCycle());
    auto* box = m_alerts.note->parentWidget();
    // The alerts in force, in order: a row per alert, made or dropped only with their number.
    auto rows = keepWidgets(
        std::vector<QWidget*>(m_alerts.rows.begin(), m_alerts.rows.end()), texts.alerts,
        [](const QWidget&, const AnalysisAlerts::Alert&) { return true; },
        [box](const AnalysisAlerts::Alert&) {
            QVBoxLayout* lines = nullptr;
            auto* row = column(box, 6, &lines);
            auto* title = textLabel({}, row, TextStyle::body);
            TextStyles::applyColor(*title, MeterChartStyle::orange());
            // The title must be item 0 and the summary item 1, and both must be labels: the loop
            // below fetches them by index and casts them without a check.
            lines->addWidget(title);
            lines->addWidget(textLabel({}, row, TextStyle::caption));
            return row;
        },
        [](QWidget&, const AnalysisAlerts::Alert&) {});
    m_alerts.rows.assign(rows.begin(), rows.end());
    placeInOrder(*m_alerts.list, rows);
    // The update step given to keepWidgets is empty, so new and kept rows alike get their texts
    // here, by position in the list of alerts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* lines = rows[i]->layout();
        setShownText(*static_cast<QLabel*>(lines->itemAt(0)->widget()), texts.alerts[i].title);
        setShownText(*static_cast<QLabel*>(lines->itemAt(1)->widget()), texts.alerts[i].summary);
    }
    // Without daylight times the whole line is hidden, and the two labels keep their former text
    // unseen.
    m_alerts.daylight->setVisible(bool(texts.daylight));
    if (texts.daylight) {
        setShownText(*m_alerts.sunrise, texts.daylight->first);
        setShownText(*m_alerts.sunset, texts.daylight->second);
    }
    setShownText(*m_alerts.note, texts.note);
}

} // namespace tallyvane
