/*
 * Keeps one row widget per shown day and reuses it across drawings. New values, a toggled day and
 * the show-more button each change a member first and then go through refresh(), which works out
 * the shared temperature range and the number of rows, trims or adds rows, and fills each one.
 * Open days are remembered by date, not by row, so a day stays open when a later forecast moves it
 * to another row. A row makes and removes its own details panel, yet the panel belongs to the
 * list's widget, so it has to be dropped before its row goes.
 */
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Kit/ReadingOrder.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

namespace tallyvane {

namespace {

// The day's span on the shared scale: a faint capsule track with the blue span over it.
class DayRangeBar : public QWidget {
public:
    explicit DayRangeBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(const DailyForecast& day, std::pair<double, double> range)
    {
        // Copies are kept because painting happens later, from the event loop, when the caller's
        // references may no longer be valid.
        m_day = day;
        m_range = range;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = TextStyles::color(Tone::primary);
        track.setAlphaF(0.06f);
        painter.setBrush(track);
        // The radius of 2 is half the fixed height of 4, which turns both ends into half circles.
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
        // The span is worked out from the current width at each paint, so a resized bar needs no
        // stored geometry to be updated.
        const auto bar = DailyListContent::bar(m_day, m_range, width());
        painter.setBrush(MeterChartStyle::blue().resolve());
        painter.drawRoundedRect(QRectF(bar.offset, 0, bar.width, height()), 2, 2);
    }

private:
    DailyForecast m_day;
    std::pair<double, double> m_range { 0, 1 };
};

// Fixed widths line the columns up from row to row, since each row has a layout of its own that
// knows nothing of the others.
QLabel* fixedLabel(double points, Tone tone, int width, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = PointFont::label({}, points, tone, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A day's row: a button over its name, condition, rain chance, low, span and high. It holds the
// panel of the day's details while the day is open; the panel sits under the row in the list.
class DailyRowButton : public QPushButton {
public:
    explicit DailyRowButton(QWidget* parent)
        : QPushButton(parent)
        , m_name(fixedLabel(12, Tone::primary, 43, Qt::AlignLeft, this))
        , m_icon(new ConditionIconLabel(26, this))
        , m_rain(fixedLabel(10, Tone::primary, 30, Qt::AlignHCenter, this))
        , m_low(fixedLabel(12, Tone::secondary, 28, Qt::AlignRight, this))
        , m_bar(new DayRangeBar(this))
        , m_high(fixedLabel(12, Tone::primary, 28, Qt::AlignRight, this))
    {
        // The row is read as one element under the name set() gives it, not label by label.
        AccessibleElement::combine(*this);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        // The items stand centred in a band at least 30 points high; under it, room for a storm's
        // bolt, which the button would cut off.
        row->setContentsMargins(0, 0, 0, m_icon->reach());
        // QPushButton takes its size hint from its own text and icon, not from a layout inside it,
        // so the height has to be set here. With the bottom margin of reach() taken off, 30 points
        // remain for the items.
        setMinimumHeight(30 + m_icon->reach());
        row->setSpacing(7);
        row->addWidget(m_name);
        row->addItem(new ReachingIconItem(m_icon, Qt::AlignVCenter));
        TextStyles::applyColor(*m_rain, MeterChartStyle::blue());
        row->addWidget(m_rain);
        row->addWidget(m_low);
        // The only stretching item: the four labels take 43 + 30 + 28 + 28 = 129 points and the
        // five gaps 35, so the bar gets the row's width less 164 and the icon's item.
        row->addWidget(m_bar, 1);
        row->addWidget(m_high);
    }

    // The day set last. A row can be given another day by a later drawing, so click handlers must
    // ask for this at the time of the click.
    Date date() const { return m_date; }

    void set(const DailyForecast& day, std::pair<double, double> range, const DailyListContent::Row& texts, bool open)
    {
        m_date = day.date;
        setAccessibleName(QString::fromStdString(texts.accessibleLabel));
        AccessibleElement::setExpanded(*this, open);
        m_name->setText(QString::fromStdString(texts.name));
        // A row stands for a whole day, so the daylight form of the icon is used whatever the
        // hour.
        m_icon->set(day.condition, true, devicePixelRatioF());
        m_rain->setText(QString::fromStdString(texts.rain));
        m_low->setText(QString::fromStdString(texts.low));
        m_bar->set(day, range);
        m_high->setText(QString::fromStdString(texts.high));
    }

    // Opens the details panel under the row in `list`, or closes it; the panel's lines take the
    // day's details in place.
    void setDetails(bool open, const std::vector<std::string>& details, QVBoxLayout& list)
    {
        if (!open) {
            dropDetails(list);
            return;
        }
        // The panel is made only on the change from closed to open; further drawings of an open
        // day reuse it.
        if (!m_details) {
            m_details = makeDetailsPanel(list.parentWidget());
            // The row must already be in the list, as its index places the panel. With rows A and
            // B and A open, the list holds A at 0, A's panel at 1 and B at 2, so B's panel goes in
            // at 3.
            list.insertWidget(list.indexOf(this) + 1, m_details);
            // Made after every row there is, it is read just after this one, where it is drawn.
            ReadingOrder::placeAfter(*m_details, this);
            m_details->show();
        }
        // Labels are matched to details by position, so spare ones go from the end: with three
        // labels and two details, the third is deleted and the first two get new texts.
        while (m_detailLines.size() > details.size()) {
            m_detailsBox->layout()->removeWidget(m_detailLines.back());
            delete m_detailLines.back();
            m_detailLines.pop_back();
        }
        for (std::size_t i = 0; i < details.size(); ++i) {
            // True just when one label is missing; adding one per pass keeps index i valid for the
            // setText() below.
            if (i == m_detailLines.size()) {
                m_detailLines.push_back(PointFont::label({}, 11, Tone::secondary, m_detailsBox));
                m_detailsBox->layout()->addWidget(m_detailLines.back());
                m_detailLines.back()->show();
            }
            m_detailLines[i]->setText(QString::fromStdString(details[i]));
        }
    }

    // Does nothing for a closed row, so callers need not check first.
    void dropDetails(QVBoxLayout& list)
    {
        if (!m_details)
            return;
        list.removeWidget(m_details);
        // Hidden at once because the deletion waits for the event loop, and a panel already out of
        // the layout would otherwise stay on screen until then.
        m_details->hide();
        m_details->deleteLater();
        // The box and the labels are descendants of the panel and die with it, so all references
        // are cleared together. The null pointer also makes the next opening build a new panel.
        m_details = nullptr;
        m_detailsBox = nullptr;
        m_detailLines.clear();
    }

private:
    // Returns the outer panel and, as a side effect, sets m_detailsBox, the inner widget whose
    // layout takes the lines. The box starts without a parent; adding it to the panel's layout
    // hands over its ownership.
    QWidget* makeDetailsPanel(QWidget* parent)
    {
        m_detailsBox = new QWidget;
        auto* lines = new QVBoxLayout(m_detailsBox);
        lines->setContentsMargins(8, 8, 8, 8);
        lines->setSpacing(4);
        RoundedPanel::Style style;
        style.radius = 6;
        style.fill = [] {
            QColor fill = TextStyles::color(Tone::primary);
            fill.setAlphaF(0.04f);
            return fill;
        };
        auto* panel = new RoundedPanel(style, parent);
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(m_detailsBox);
        return panel;
    }

    QLabel* m_name;
    ConditionIconLabel* m_icon;
    QLabel* m_rain;
    QLabel* m_low;
    DayRangeBar* m_bar;
    QLabel* m_high;
    Date m_date {};
    // Null while the day is closed; m_detailsBox and m_detailLines may be used only while it is
    // set.
    QWidget* m_details = nullptr;
    QWidget* m_detailsBox = nullptr;
    std::vector<QLabel*> m_detailLines;
};

} // namespace

// The settings given here merely fill the member until the first setValues() replaces them. The
// closing refresh() puts the still empty list into a consistent state.
MacPopoverDaily::MacPopoverDaily(QWidget* parent)
    : QWidget(parent)
    , m_settings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30, {},
          WeatherSettings::currentProviderCatalogVersion, true, true, true, false)
    , m_column(new QVBoxLayout(this))
    , m_list(new QVBoxLayout)
    , m_gap(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(PointFont::label("Daily forecast", 11, Tone::primary, this, QFont::DemiBold));
    header->addStretch(1);
    auto* legend = PointFont::label("Peak rain chance \u00b7 low / high", 11, Tone::secondary, this);
    legend->setToolTip(QStringLiteral("Highest hourly precipitation probability in this day\u2019s available forecast. "
                                      "It is not the probability of any rain across the whole day."));
    header->addWidget(legend);
    m_column->addLayout(header);

    // Screen readers meet children in the order they were made: the header, the days' own widget,
    // then the button below them.
    m_body = new QWidget(this);
    auto* rows = new QWidget(m_body);
    // Makes this widget the list's parentWidget(), which refresh() and the rows use as parent for
    // what they create, so it must come before the first refresh().
    rows->setLayout(m_list);
    m_showMore = new QPushButton(m_body);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);
    body->addWidget(rows);
    body->addSpacerItem(m_gap);
    m_showMore->setFlat(true);
    m_showMore->setFont(PointFont::font(11));
    TextStyles::applyColor(*m_showMore, Tone::secondary);
    m_showMore->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(m_showMore, &QPushButton::clicked, this, &MacPopoverDaily::toggleShowsAll);
    body->addWidget(m_showMore);
    m_showMore->hide();
    m_column->addWidget(m_body);
    refresh();
}

QPushButton* MacPopoverDaily::showMoreButton() const
{
    // isHidden() reports the button's own state, whereas isVisible() would also be false while the
    // window is not yet on screen.
    return m_showMore->isHidden() ? nullptr : m_showMore;
}

// The open days and the show-all choice survive new values. A date that leaves the forecast stays
// in the open set, so it is open again if it returns.
void MacPopoverDaily::setValues(std::vector<DailyForecast> days, const WeatherSettings& settings, Date now)
{
    m_days = std::move(days);
    m_settings = settings;
    m_now = now;
    refresh();
}

void MacPopoverDaily::toggleDay(Date date)
{
    // erase() returns 0 when the date was not in the set, that is, when the day was closed; only
    // then is it inserted.
    if (!m_expanded.erase(date))
        m_expanded.insert(date);
    refresh();
}

void MacPopoverDaily::toggleShowsAll()
{
    m_showsAll = !m_showsAll;
    refresh();
}

void MacPopoverDaily::refresh()
{
    // Rows are made or dropped only as the number shown changes, so the focus, the pointer and the
    // open details stay on the rows that remain. A dropped row goes once the click that led here
    // has returned.
    const auto range = DailyListContent::temperatureRange(m_days);
    // The range above covers all days, not just the shown ones, so showing more days leaves the
    // scale of the bars as it was.
    const auto shown = DailyListContent::shownCount(m_days.size(), m_showsAll);
    // Rows go from the end, so the remaining ones keep their index: from ten to three, indexes 9
    // down to 3 are dropped.
    while (m_rows.size() > shown) {
        // The cast holds because only DailyRowButton objects are put into m_rows; the header knows
        // just the base type.
        auto* row = static_cast<DailyRowButton*>(m_rows.back());
        row->dropDetails(*m_list);
        m_list->removeWidget(row);
        row->hide();
        row->deleteLater();
        m_rows.pop_back();
    }
    for (std::size_t i = 0; i < shown; ++i) {
        if (i == m_rows.size()) {
            auto* made = new DailyRowButton(m_list->parentWidget());
            // The lambda captures the button, not a date, since the same button may show another
            // day by the time it is clicked.
            connect(made, &QPushButton::clicked, this, [this, made] { toggleDay(made->date()); });
            // Appending is enough even below an open day: the earlier rows of this loop have
            // already placed their panels.
            m_list->addWidget(made);
            made->show();
            m_rows.push_back(made);
        }
        auto* row = static_cast<DailyRowButton*>(m_rows[i]);
        const auto& day = m_days[i];
        const auto texts = DailyListContent::row(day, m_settings, m_now);
        const bool open = m_expanded.count(day.date) > 0;
        row->set(day, range, texts, open);
        row->setDetails(open, texts.details, *m_list);
    }
    const auto title = DailyListContent::showMoreTitle(m_days.size(), m_showsAll);
    m_showMore->setText(QString::fromStdString(title.value_or("")));
    AccessibleElement::setExpanded(*m_showMore, m_showsAll);
    m_showMore->setVisible(title.has_value());
    // The gap adds 4 points to the layout's own spacing only while the button shows. A spacer does
    // not tell its layout about changeSize(), so the layout is invalidated by hand, and only on a
    // real change.
    if (const int gap = title ? 4 : 0; m_gap->sizeHint().height() != gap) {
        m_gap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_body->layout()->invalidate();
    }
}

} // namespace tallyvane
