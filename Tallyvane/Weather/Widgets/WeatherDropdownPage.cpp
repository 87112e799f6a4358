/*
 * Builds the weather dropdown as a column of blocks from one snapshot of the model. A timer tick,
 * a changed set of fetch times or the first show takes a new snapshot; a click on a day or on the
 * show-all button only changes what is unfolded. Each of these then throws away the blocks, builds
 * them again and reports the new size to the host. The small widgets and helpers at the top hold
 * no forecast logic: texts, colours and bar positions come ready from the menu sections, and the
 * page only lays them out.
 */
#include "Tallyvane/Weather/Widgets/WeatherDropdownPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

namespace Sections = WeatherMenuSections;

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

// The label starts without a parent, so the caller has to put it in a layout that belongs to a
// widget, which then owns it. A null name leaves the object name unset.
QLabel* textLabel(const std::string& text, TextStyle style, Tone tone = Tone::primary,
    QFont::Weight weight = QFont::Normal, const char* name = nullptr)
{
    auto* label = TextStyles::plainLabel(qtext(text), nullptr);
    TextStyles::apply(*label, style, tone, weight);
    if (name)
        label->setObjectName(QString::fromUtf8(name));
    return label;
}

QLabel* figureLabel(const std::string& text, double pointSize, const char* name)
{
    auto* label = textLabel(text, TextStyle::body, Tone::primary, QFont::DemiBold, name);
    // The size is changed on the font the style has already given the label, so the demi-bold
    // weight stays and only the point size differs.
    auto font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    return label;
}

// The label is exactly side × side, so it takes the image drawn into the fitted square; a drawing
// that reaches below its square would be cut off here.
QLabel* iconLabel(WeatherCondition condition, int side, bool isDaylight, qreal ratio)
{
    auto* label = new QLabel;
    label->setFixedSize(side, side);
    label->setPixmap(QPixmap::fromImage(
        WeatherConditionIcon::image(condition, side, WeatherConditionIconStyle::rich(), isDaylight, ratio)));
    return label;
}

// Removes the style's default margins, so that blocks line up at the page's edges. With a null
// owner the layout has no widget yet and must be added to another layout, as the wind tile does
// with its speed row.
template <class Layout> Layout* bare(QWidget* owner, int spacing)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Serves both the chip row under the header and the details of an opened day, told apart by the
// object name.
QWidget* chipFlow(const std::vector<Sections::Chip>& chips, const char* name)
{
    auto* flow = new QWidget;
    flow->setObjectName(QString::fromUtf8(name));
    auto* layout = new MenuFlowLayout(flow, 5);
    for (const auto& chip : chips) {
        auto* widget = new MenuChip(qtext(chip.text), chip.tone);
        if (!chip.help.empty())
            widget->setToolTip(TextStyles::plainToolTip(qtext(chip.help)));
        layout->addWidget(widget);
    }
    return flow;
}

// One alert in force: a red panel that opens the alert's page when it has a safe one.
class AlertRow : public RoundedPanel {
public:
    // The checked link is worked out once, here, and decides everything about clicking: without it
    // the row gets neither the hand cursor nor the chevron, while title, expiry and tool tip stay
    // the same.
    explicit AlertRow(const PublicWeatherAlert& alert, const WeatherContext& ctx)
        : RoundedPanel({ 9,
            [] {
                QColor fill = systemColor(SystemColor::red);
                fill.setAlphaF(0.12f);
                return fill;
            },
            [] {
                QColor edge = systemColor(SystemColor::red);
                edge.setAlphaF(0.28f);
                return edge;
            },
            1 })
        , m_link(WebLink::safe(alert.url))
    {
        setObjectName(QStringLiteral("alertRow"));
        setToolTip(TextStyles::plainToolTip(qtext(alert.summary)));
        if (m_link)
            setCursor(Qt::PointingHandCursor);
        auto* row = bare<QHBoxLayout>(this, 9);
        row->setContentsMargins(9, 9, 9, 9);
        row->setAlignment(Qt::AlignTop);
        auto* mark = new QLabel;
        mark->setPixmap(QPixmap::fromImage(Symbols::tinted(
            "exclamationmark.triangle.fill", QSizeF(16, 16), devicePixelRatioF(), systemColor(SystemColor::red))));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QWidget;
        auto* column = bare<QVBoxLayout>(texts, 1);
        auto* title = textLabel(alert.title, TextStyle::callout, Tone::primary, QFont::DemiBold, "alertTitle");
        title->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(textLabel(
            "Until " + ctx.shortTime(alert.expires), TextStyle::caption, Tone::secondary, QFont::Normal, "alertUntil"));
        // The texts take all the spare width, which keeps the chevron at the right edge and gives
        // the wrapped title room.
        row->addWidget(texts, 1);
        if (m_link) {
            auto* chevron = new QLabel;
            chevron->setPixmap(QPixmap::fromImage(Symbols::tinted(
                "chevron.right", QSizeF(10, 10), devicePixelRatioF(), TextStyles::color(Tone::secondary))));
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acting on release inside the row lets a user press, drag off and let go without opening
        // anything.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            WebLink::open(m_link);
    }

private:
    std::optional<std::string> m_link;
};

// The day's temperatures on the scale of the whole list, with today's temperature as a marker.
class DayRangeBar : public QWidget {
public:
    explicit DayRangeBar(Sections::DayRange range)
        : m_range(range)
    {
        setObjectName(QStringLiteral("dayRange"));
        setFixedHeight(10);
        setMinimumWidth(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Paints back to front: the full-width track, the day's part of it, then the marker where
    // there is one. At the fixed height of 10 the 5-high bars start at 2.5 and the 8-high marker
    // at 1, so all are centred on the same line.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double top = (height() - 5) / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(primaryAt(0.10f));
        painter.drawRoundedRect(QRectF(0, top, w, 5), 2.5, 2.5);
        const auto bar = Sections::dayBar(m_range, w);
        // The gradient runs between the bar's own ends rather than the widget's, so the start and
        // end colours sit exactly at the day's low and high.
        QLinearGradient gradient(bar.left, 0, bar.left + bar.width, 0);
        gradient.setColorAt(0, bar.startColor);
        gradient.setColorAt(1, bar.endColor);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(bar.left, top, bar.width, 5), 2.5, 2.5);
        if (bar.markerLeft) {
            // The outline in the window's colour sets the white marker off from the bar. Half of
            // its width of 2 lies outside the circle, so the marker covers 0 to 10, the whole
            // height of the widget.
            painter.setPen(QPen(palette().color(QPalette::Window), 2));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(*bar.markerLeft, (height() - 8) / 2.0, 8, 8));
        }
    }

private:
    Sections::DayRange m_range;
};

// A whole row that takes clicks.
class ClickableRow : public QWidget {
public:
    // The action may rebuild the page and so discard this very row while its event is still
    // running. That works because the page deletes old blocks later, not at once.
    explicit ClickableRow(std::function<void()> action)
        : m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // An empty function is skipped, since calling one would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

// The strip's scroll area: a plain wheel turn moves it sideways, as it has no vertical extent.
class SidewaysScroll : public QScrollArea {
protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // A sideways turn wins over a vertical one when an event carries both. A usual wheel notch
        // of 120 moves the strip by 60 pixels, towards the start when positive; the scroll bar
        // itself keeps the value within its range.
        const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
        // Accepting the event, even at either end of the strip, keeps it from passing on to a
        // parent that might scroll as well.
        event->accept();
    }
};

// Each day row has its own layout, so columns line up down the list only because every row gives
// its labels the same widths.
QLabel* fixedWidth(QLabel* label, int width, Qt::Alignment alignment)
{
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// Only wires things up: the timer is not started and no snapshot is taken until the page is shown.
// The build at the end therefore gives the empty state and the footer.
WeatherDropdownPage::WeatherDropdownPage(
    AppModel& model, WeatherStore& store, StatusDropdownHooks hooks, Options options, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_model(model)
    , m_store(store)
    , m_hooks(std::move(hooks))
    , m_options(options)
{
    setObjectName(QStringLiteral("weatherDropdown"));
    // The timer is a member as well as a child. Members are destroyed before the QObject base, and
    // the timer then leaves its parent's list, so it is not deleted twice.
    m_tick.setParent(this); // a stall report names its owner
    m_tick.setInterval(kTickMilliseconds);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &WeatherDropdownPage::refreshSnapshot);
    // A finished fetch is picked up at once when its fetch times differ from the ones last seen.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        // Without a first snapshot there is nothing to bring up to date, so changes before the
        // first show are left to the show itself. Comparing times avoids a rebuild when the
        // forecasts field is reported but no fetch time differs.
        if (field == AppModelField::forecasts && m_snap && fetchTimes() != m_seenFetchTimes)
            refreshSnapshot();
    });
    rebuild();
}

// Only the first show takes a snapshot. A later one starts with the blocks already built, and the
// next tick or changed fetch renews them.
void WeatherDropdownPage::showEvent(QShowEvent* event)
{
    MenuDropdownPage::showEvent(event);
    if (!m_snap)
        refreshSnapshot();
    m_tick.start();
}

// Keeps the model's order, one entry per forecast, so comparing two lists also notices a source
// that was added or removed.
std::vector<Date> WeatherDropdownPage::fetchTimes() const
{
    std::vector<Date> times;
    for (const auto& forecast : m_model.state().forecasts)
        times.push_back(forecast.fetchedAt);
    return times;
}

// The order matters: the rebuild reads the new snapshot, and the host is told last, once the page
// has its new size. Unfolded days survive, as that state is kept outside the snapshot.
void WeatherDropdownPage::refreshSnapshot()
{
    const auto settings = m_store.settings();
    // Calendar and hour cycle come from the options when given, otherwise from the system, and are
    // looked up again each time, so a changed zone or locale shows at the next refresh.
    m_snap = WeatherMenuSnapshot::make({ .forecasts = m_model.state().forecasts,
        .settings = settings,
        .place = m_model.state().settings.place,
        .airQuality = m_model.airQuality(),
        .now = m_model.clock().now(),
        .calendar = m_options.calendar.value_or(Calendar::current()),
        .hourCycle = m_options.hourCycle.value_or(ClockText::localeHourCycle()) });
    // Recorded together with the snapshot, so that the change handler compares against the
    // forecasts now on screen.
    m_seenFetchTimes = fetchTimes();
    rebuild();
    resized();
}

void WeatherDropdownPage::toggleAllDays()
{
    m_showAllDays = !m_showAllDays;
    rebuild();
    resized();
}

void WeatherDropdownPage::toggleDay(Date day)
{
    // At most one day is open: clicking the open day closes it, and clicking another moves the
    // details there. The date is kept rather than the row number, so the choice does not shift
    // when the list does.
    m_openDay = m_openDay == day ? std::nullopt : std::optional<Date>(day);
    rebuild();
    resized();
}

// Call it after a rebuild, which adjusts the page's size; earlier, the host would measure the old
// content.
void WeatherDropdownPage::resized()
{
    if (m_hooks.contentResized)
        m_hooks.contentResized();
}

// Replaces all blocks from the current snapshot and unfolding state. It takes no new snapshot and
// does not tell the host, so callers follow it with resized() when the height may have changed.
void WeatherDropdownPage::rebuild()
{
    // A click on a section may be what rebuilds: the old widgets go once their events are done.
    while (auto* item = blocks()->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding them the old blocks would stay
            // visible among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // Taking an item out of a layout hands it to the caller. Deleting it frees only the
        // layout's entry, not the widget.
        delete item;
    }
    // Painting is held back until all blocks are in place, so no half-built page is drawn.
    setUpdatesEnabled(false);
    // The sections below read m_snap without checking it, and the next hours take the first point,
    // so both conditions must hold before any of them runs.
    if (m_snap && !m_snap->points.empty()) {
        addAlerts();
        addHeader();
        addChips();
        addTiles();
        addNextHours();
        addDays();
    } else {
        addEmptyState();
    }
    addFooter();
    // Blocks added to a page on screen would only show at the next turn, and the height asked
    // for below would leave them out.
    for (int i = 0; i < blocks()->count(); ++i)
        if (auto* widget = blocks()->itemAt(i)->widget())
            widget->setVisible(true);
    setUpdatesEnabled(true);
    // Comes after the blocks are made visible, because layouts leave hidden widgets out of the
    // size.
    adjustSize();
}

void WeatherDropdownPage::addEmptyState()
{
    const auto& state = m_model.state();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    auto* column = bare<QVBoxLayout>(box, 6);
    // The missing place is tested first: while none is chosen, the title says so even if a fetch
    // is running.
    const char* title = !state.settings.place ? "No place chosen"
        : state.weatherBusy                   ? "Loading forecast\u2026"
                                              : "No forecast yet";
    column->addWidget(textLabel(title, TextStyle::headline, Tone::primary, QFont::DemiBold, "emptyTitle"));
    // The store's error, when there is one, takes the place of the reassuring line but leaves the
    // title alone.
    auto* line = textLabel(m_store.errorMessage().value_or("Forecasts arrive automatically."), TextStyle::caption,
        Tone::secondary, QFont::Normal, "emptyLine");
    line->setWordWrap(true);
    column->addWidget(line);
    addBlock(box);
}

void WeatherDropdownPage::addAlerts()
{
    for (const auto& alert : m_snap->alerts)
        addBlock(new AlertRow(alert, m_snap->ctx));
}

void WeatherDropdownPage::addHeader()
{
    const auto header = Sections::header(*m_snap);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("headerRow"));
    auto* row = bare<QHBoxLayout>(box, 6);
    row->addWidget(iconLabel(header.condition, 58, header.isDaylight, devicePixelRatioF()));
    row->addWidget(figureLabel(header.temperature, 44, "currentTemperature"));
    // The stretch takes the spare width, pushing place, condition and high/low to the right edge.
    row->addStretch(1);
    auto* texts = new QWidget;
    auto* column = bare<QVBoxLayout>(texts, 1);
    column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(
        textLabel(header.place, TextStyle::callout, Tone::primary, QFont::DemiBold, "placeName"), 0, Qt::AlignRight);
    column->addWidget(
        textLabel(header.conditionTitle, TextStyle::caption, Tone::secondary, QFont::Normal, "conditionTitle"), 0,
        Qt::AlignRight);
    if (header.highLow)
        column->addWidget(textLabel(*header.highLow, TextStyle::caption, Tone::secondary, QFont::Normal, "highLow"), 0,
            Qt::AlignRight);
    row->addWidget(texts);
    addBlock(box);
}

void WeatherDropdownPage::addChips()
{
    // The place is read from the model's present settings, not from the snapshot, which holds the
    // rest of what the chips show.
    addBlock(chipFlow(Sections::chips(*m_snap, m_model.state().settings.place), "chipRow"));
}

void WeatherDropdownPage::addTiles()
{
    const auto tiles = Sections::tiles(*m_snap);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tilesRow"));
    auto* row = bare<QHBoxLayout>(box, 8);
    const auto tile = [&](const char* title, QWidget* content) { row->addWidget(new MenuTile(title, content)); };
    tile("Feels like", figureLabel(tiles.feelsLike, 17, "feelsLike"));
    tile("Rain", figureLabel(tiles.rain, 17, "rainTile"));

    auto* wind = new QWidget;
    auto* windColumn = bare<QVBoxLayout>(wind, 1);
    // Made without an owner because the wind widget already has its column layout; adding the row
    // to that column below gives it its parent.
    auto* speedRow = bare<QHBoxLayout>(nullptr, 3);
    speedRow->addWidget(figureLabel(tiles.windSpeed, 17, "windSpeed"), 0, Qt::AlignBaseline);
    speedRow->addWidget(textLabel(tiles.windUnit, TextStyle::caption2, Tone::secondary, QFont::Normal, "windUnit"), 0,
        Qt::AlignBaseline);
    speedRow->addStretch(1);
    windColumn->addLayout(speedRow);
    // Without a gust figure the line is left out altogether rather than shown empty.
    if (tiles.gusts)
        windColumn->addWidget(textLabel(*tiles.gusts, TextStyle::caption2, Tone::secondary, QFont::Normal, "gusts"));
    tile("Wind", wind);
    addBlock(box);
}

void WeatherDropdownPage::addNextHours()
{
    // Needs at least one point, which rebuild() has checked. The reference points into the
    // snapshot, so that must not be replaced while this method runs.
    const auto& current = m_snap->points.front();
    std::vector<std::string> names;
    // The help text names the sources from the model's forecasts, one name for each, in their
    // order.
    for (const auto& forecast : m_model.state().forecasts)
        names.emplace_back(displayName(forecast.source));
    auto* agreement = new QWidget;
    auto* agreementRow = bare<QHBoxLayout>(agreement, 4);
    agreementRow->addWidget(textLabel(Sections::agreementText(current, m_snap->ctx), TextStyle::caption,
        Tone::secondary, QFont::Normal, "agreementText"));
    auto* info = new InsightInfoButton(qtext(Sections::agreementHelp(current, m_snap->ctx, names)));
    info->setObjectName(QStringLiteral("agreementInfo"));
    agreementRow->addWidget(info);
    addBlock(new MenuSectionHeader(QStringLiteral("Next 24 hours"), agreement));

    auto* strip = new QWidget;
    auto* cells = bare<QHBoxLayout>(strip, 0);
    const qreal ratio = devicePixelRatioF();
    for (const auto& cell : Sections::hourCells(*m_snap)) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("hourCell"));
        box->setFixedWidth(46);
        auto* column = bare<QVBoxLayout>(box, 2);
        column->setAlignment(Qt::AlignHCenter);
        // The present hour stands out by tone and weight alone; the cells are otherwise built
        // alike.
        auto* label = textLabel(cell.label, TextStyle::caption2, cell.isNow ? Tone::primary : Tone::secondary,
            cell.isNow ? QFont::DemiBold : QFont::Normal, "hourLabel");
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addWidget(iconLabel(cell.condition, 28, cell.isDaylight, ratio), 0, Qt::AlignHCenter);
        column->addWidget(
            textLabel(cell.temperature, TextStyle::callout, Tone::primary, QFont::DemiBold, "hourTemperature"), 0,
            Qt::AlignHCenter);
        auto* rain = textLabel(cell.rain, TextStyle::caption2, Tone::primary, QFont::DemiBold, "hourRain");
        // The blue goes on after the label's style, whose own tone would otherwise replace it.
        TextStyles::applyColor(*rain, MeterChartStyle::blue().resolve());
        column->addWidget(rain, 0, Qt::AlignHCenter);
        cells->addWidget(box);
    }
    auto* scroll = new SidewaysScroll;
    scroll->setObjectName(QStringLiteral("nextHours"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Hiding the bars does not disable them: the wheel handler still moves the strip through the
    // horizontal bar's value.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(strip);
    // The height is taken from the finished strip, so all cells must have been added by now; cells
    // added later could be cut off.
    scroll->setFixedHeight(strip->sizeHint().height());
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches the background filling of its widget on; set
    // earlier, it would be undone and the strip would cover the menu's background.
    strip->setAutoFillBackground(false);
    addBlock(scroll);
}

void WeatherDropdownPage::addDays()
{
    addBlock(new MenuSectionHeader(QStringLiteral("10 days"),
        textLabel("rain \u00b7 low \u00b7 high", TextStyle::caption, Tone::secondary, QFont::Normal, "daysLegend")));

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("dayList"));
    auto* column = bare<QVBoxLayout>(list, 0);
    const auto rows = Sections::dayRows(*m_snap, m_showAllDays);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& day = rows[i];
        // The date is captured by value, because the list of rows is gone by the time a click
        // arrives.
        auto* row = new ClickableRow([this, date = day.date] { toggleDay(date); });
        row->setObjectName(QStringLiteral("dayRow"));
        row->setFixedHeight(30);
        auto* items = bare<QHBoxLayout>(row, 6);
        items->addWidget(fixedWidth(
            textLabel(day.label, TextStyle::callout, Tone::primary, QFont::DemiBold, "dayLabel"), 44, Qt::AlignLeft));
        // A row stands for a whole day, so its icon has the daytime sky whatever the hour.
        items->addWidget(iconLabel(day.condition, 24, true, devicePixelRatioF()));
        auto* rain = fixedWidth(
            textLabel(day.rain, TextStyle::caption, Tone::primary, QFont::DemiBold, "dayRain"), 30, Qt::AlignRight);
        TextStyles::applyColor(*rain, MeterChartStyle::blue().resolve());
        items->addWidget(rain);
        items->addWidget(fixedWidth(
            textLabel(day.low, TextStyle::callout, Tone::secondary, QFont::Normal, "dayLow"), 30, Qt::AlignRight));
        // The bar alone stretches, taking what the fixed columns leave, so it has the same width
        // in each row and the temperatures can be compared down the list.
        items->addWidget(new DayRangeBar(day.range), 1);
        items->addWidget(fixedWidth(
            textLabel(day.high, TextStyle::callout, Tone::primary, QFont::DemiBold, "dayHigh"), 30, Qt::AlignRight));
        column->addWidget(row);
        if (m_openDay == day.date) {
            // Uses the row's index for the snapshot's days, so dayRows must keep their order and
            // leave out none before the last row shown.
            const auto& summary = m_snap->days[i];
            auto* details
                = chipFlow(Sections::dayDetails(*m_snap, summary, m_model.state().settings.place), "dayDetails");
            // The left margin of 50 is the day label's 44 plus the row's spacing of 6, so the
            // details start under the icon.
            details->layout()->setContentsMargins(50, 0, 0, 8);
            column->addWidget(details);
        }
    }
    // No title means no button, so the sections decide whether there is anything to unfold or
    // fold.
    if (const auto title = Sections::showAllTitle(*m_snap, m_showAllDays)) {
        auto* button = new QPushButton(qtext(*title));
        button->setObjectName(QStringLiteral("showAllDays"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        TextStyles::apply(*button, TextStyle::caption, Tone::secondary);
        connect(button, &QPushButton::clicked, this, &WeatherDropdownPage::toggleAllDays);
        column->addSpacing(4);
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    addBlock(list);
}

// Added in the empty state too, so the refresh action is at hand before any forecast exists; the
// update time is then left unset.
void WeatherDropdownPage::addFooter()
{
    auto* footer = new MenuFooter({ .updated = m_snap ? m_snap->fetched : std::nullopt,
                                      .refresh = [model = &m_model] { model->refreshWeather(); },
                                      .openTitle = QStringLiteral("Weather"),
                                      .open = m_hooks.openWindow },
        m_model.clock(), m_options.calendar.value_or(Calendar::current()),
        m_options.hourCycle.value_or(ClockText::localeHourCycle()));
    footer->setObjectName(QStringLiteral("footer"));
    addBlock(footer);
}

} // namespace tallyvane
