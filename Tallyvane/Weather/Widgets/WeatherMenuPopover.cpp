#include "Tallyvane/Weather/Widgets/WeatherMenuPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/LineCappedLabel.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Kit/MenuFlow.h"
#include "Tallyvane/Kit/MenuFooter.h"
#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/HourStripView.h"
#include "Tallyvane/Weather/Widgets/WeatherConditionIcon.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace Sections = WeatherMenuSections;

// The dropdown's blocks. Each is made once and takes new values in place, so the widget under the
// pointer, an open day, the strip's scroll position and the keyboard focus stay through updates;
// rows are added or dropped only when their number changes.
namespace weather_dropdown_blocks {

namespace {

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

QLabel* textLabel(const std::string& text, TextStyle style, Tone tone = Tone::primary,
    QFont::Weight weight = QFont::Normal, const char* name = nullptr)
{
    auto* label = TextStyles::plainLabel(qtext(text), nullptr);
    TextStyles::apply(*label, style, tone, weight);
    if (name)
        label->setObjectName(QString::fromUtf8(name));
    return label;
}

// A semibold figure at `points` of a 13-point body, whatever the desktop's font size.
QLabel* figureLabel(const char* name, double points)
{
    auto* label = PointFont::label({}, points, Tone::primary, nullptr, QFont::DemiBold);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

template <class Layout> Layout* bare(QWidget* owner, int spacing)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* fixedWidth(QLabel* label, int width, Qt::Alignment alignment)
{
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QString helpTip(const std::string& help)
{
    return help.empty() ? QString() : TextStyles::plainToolTip(qtext(help));
}

// A line that shows only while there is text for it.
void setOptionalText(QLabel& label, const std::optional<std::string>& text)
{
    label.setText(qtext(text.value_or("")));
    label.setVisible(text.has_value());
}

// Takes a widget out of its layout now and deletes it once the event that led here has returned.
void drop(QLayout* layout, QWidget* widget)
{
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

// How far the strip of the next hours reaches into the page's margins on each side.
constexpr int kStripBleed = 4;

// A block larger than its cell by `outset`, which it takes from the page's margins or the gap to
// the next block, where the page draws nothing else: the strip scrolls under the margins, the
// header's icon reaches into the gap below it, a day's bolt over the top of what follows its row.
class OutsetItem : public QWidgetItem {
public:
    OutsetItem(QWidget* widget, QMargins outset)
        : QWidgetItem(widget)
        , m_outset(outset)
    {
    }
    QSize sizeHint() const override { return inset(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return inset(QWidgetItem::minimumSize()); }
    int heightForWidth(int width) const override
    {
        const int height = QWidgetItem::heightForWidth(width + m_outset.left() + m_outset.right());
        return height < 0 ? height : std::max(0, height - m_outset.top() - m_outset.bottom());
    }
    void setGeometry(const QRect& rect) override { QWidgetItem::setGeometry(rect.marginsAdded(m_outset)); }

private:
    QSize inset(QSize size) const
    {
        return size.shrunkBy(QMargins(0, m_outset.top(), 0, m_outset.bottom())).expandedTo(QSize(0, 0));
    }
    QMargins m_outset;
};

// The dropdown's column asks a block for its height before a wrapping widget in it has its final
// width, and the widget then got the lines of a wider one, cut off or drawn over what follows.
// Once its layout has given it a width the widget holds out for every line it needs there, and the
// column lays out once more; the width of a widget not yet placed says nothing.
void holdWrappedHeight(QWidget& widget)
{
    if (!widget.testAttribute(Qt::WA_Resized))
        return;
    const int needed = widget.heightForWidth(widget.width());
    if (needed > 0 && needed != widget.minimumHeight())
        widget.setMinimumHeight(needed);
}

} // namespace

// The icon into `row` of `owner`, in its square.
void addIcon(QBoxLayout* row, QWidget* owner, ConditionIconLabel* icon, Qt::Alignment alignment = {})
{
    icon->setParent(owner);
    row->addItem(new ReachingIconItem(icon, alignment));
}

// A wrapping row of chips.
class ChipRow : public QWidget {
public:
    explicit ChipRow(const char* name)
        : m_flow(new MenuFlowLayout(this, 5))
    {
        setObjectName(QString::fromUtf8(name));
    }
    MenuFlowLayout* flow() const { return m_flow; }
    void set(const std::vector<Sections::Chip>& chips)
    {
        // A chip's colours are fixed when it is made: from the first chip of another tone on, the
        // chips are made again.
        std::size_t kept = 0;
        while (kept < chips.size() && kept < m_chips.size() && m_chips[kept]->tone() == chips[kept].tone)
            ++kept;
        while (m_chips.size() > kept) {
            drop(m_flow, m_chips.back());
            m_chips.pop_back();
        }
        for (std::size_t i = 0; i < chips.size(); ++i) {
            if (i == m_chips.size()) {
                m_chips.push_back(new MenuChip({}, chips[i].tone));
                m_flow->addWidget(m_chips.back());
                m_chips.back()->show();
            }
            m_chips[i]->setText(qtext(chips[i].text));
            m_chips[i]->setToolTip(helpTip(chips[i].help));
        }
        // Once laid out, other chips at the same width wrap to other lines without a resize.
        if (minimumHeight() > 0)
            holdWrappedHeight(*this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        holdWrappedHeight(*this);
    }

private:
    MenuFlowLayout* m_flow;
    std::vector<MenuChip*> m_chips;
};

// One alert in force: a red panel that opens the alert's page when it has a safe one.
class AlertRow : public RoundedPanel {
public:
    AlertRow()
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
        , m_title(new LineCappedLabel(2))
        , m_until(textLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, "alertUntil"))
        , m_chevron(new QLabel)
    {
        setObjectName(QStringLiteral("alertRow"));
        m_title->setObjectName(QStringLiteral("alertTitle"));
        TextStyles::apply(*m_title, TextStyle::callout, Tone::primary, QFont::DemiBold);
        auto* row = bare<QHBoxLayout>(this, 9);
        row->setContentsMargins(9, 9, 9, 9);
        // No alignment for the row as a whole: an aligned item gets its preferred height, not the
        // height its wrapped title needs at the width it gets. The mark keeps to the top itself.
        auto* mark = new QLabel;
        Symbols::showTinted(
            *mark, "exclamationmark.triangle.fill", QSizeF(16, 16), [] { return systemColor(SystemColor::red); });
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QWidget;
        auto* column = bare<QVBoxLayout>(texts, 1);
        column->addWidget(m_title);
        column->addWidget(m_until);
        row->addWidget(texts, 1);
        Symbols::showTinted(
            *m_chevron, "chevron.right", QSizeF(10, 10), [] { return TextStyles::color(Tone::secondary); });
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    void set(const PublicWeatherAlert& alert, const WeatherContext& ctx)
    {
        m_link = WebLink::safe(alert.url);
        setToolTip(TextStyles::plainToolTip(qtext(alert.summary)));
        if (m_link)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        m_title->setFullText(qtext(alert.title));
        // The time alone, whichever day the alert ends.
        m_until->setText(qtext("Until " + ctx.shortTime(alert.expires)));
        m_chevron->setVisible(m_link.has_value());
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            WebLink::open(m_link);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        RoundedPanel::resizeEvent(event);
        holdWrappedHeight(*m_title);
    }

private:
    LineCappedLabel* m_title;
    QLabel* m_until;
    QLabel* m_chevron;
    std::optional<std::string> m_link;
};

// "No place chosen" and why.
class EmptyState : public QWidget {
public:
    EmptyState()
        : m_title(textLabel({}, TextStyle::headline, Tone::primary, QFont::DemiBold, "emptyTitle"))
        , m_line(textLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, "emptyLine"))
    {
        setObjectName(QStringLiteral("emptyState"));
        auto* column = bare<QVBoxLayout>(this, 6);
        column->addWidget(m_title);
        m_line->setWordWrap(true);
        column->addWidget(m_line);
    }
    void set(const char* title, const std::string& line)
    {
        m_title->setText(QString::fromUtf8(title));
        m_line->setText(qtext(line));
    }

private:
    QLabel* m_title;
    QLabel* m_line;
};

constexpr int kHeaderIconSide = 58;

// The current hour: icon and temperature, then the place, the condition and today's high and low.
class HeaderRow : public QWidget {
public:
    HeaderRow()
        : m_icon(new ConditionIconLabel(kHeaderIconSide))
        , m_temperature(figureLabel("currentTemperature", 44))
        , m_place(textLabel({}, TextStyle::callout, Tone::primary, QFont::DemiBold, "placeName"))
        , m_condition(textLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, "conditionTitle"))
        , m_highLow(textLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, "highLow"))
    {
        setObjectName(QStringLiteral("headerRow"));
        auto* row = bare<QHBoxLayout>(this, 6);
        // The storm's bolt below the icon's square is drawn whole: the page lends the gap to the
        // chips for part of it, the header keeps the rest.
        row->setContentsMargins(0, 0, 0, reachBelow());
        addIcon(row, this, m_icon);
        row->addWidget(m_temperature);
        row->addStretch(1);
        auto* texts = new QWidget;
        auto* column = bare<QVBoxLayout>(texts, 1);
        column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(m_place, 0, Qt::AlignRight);
        column->addWidget(m_condition, 0, Qt::AlignRight);
        column->addWidget(m_highLow, 0, Qt::AlignRight);
        row->addWidget(texts);
    }
    static int reachBelow() { return ConditionIconLabel::reach(kHeaderIconSide); }
    void set(const Sections::Header& header, qreal ratio)
    {
        m_icon->set(header.condition, header.isDaylight, ratio);
        m_temperature->setText(qtext(header.temperature));
        m_place->setText(qtext(header.place));
        m_condition->setText(qtext(header.conditionTitle));
        setOptionalText(*m_highLow, header.highLow);
    }

private:
    ConditionIconLabel* m_icon;
    QLabel* m_temperature;
    QLabel* m_place;
    QLabel* m_condition;
    QLabel* m_highLow;
};

// Feels like, rain and wind.
class TilesRow : public QWidget {
public:
    TilesRow()
        : m_feelsLike(figureLabel("feelsLike", 17))
        , m_rain(figureLabel("rainTile", 17))
        , m_windSpeed(figureLabel("windSpeed", 17))
        , m_windUnit(textLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, "windUnit"))
        , m_gusts(textLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, "gusts"))
    {
        setObjectName(QStringLiteral("tilesRow"));
        auto* row = bare<QHBoxLayout>(this, 8);
        row->addWidget(new MenuTile(QStringLiteral("Feels like"), m_feelsLike));
        row->addWidget(new MenuTile(QStringLiteral("Rain"), m_rain));
        auto* wind = new QWidget;
        auto* windColumn = bare<QVBoxLayout>(wind, 1);
        auto* speedRow = bare<QHBoxLayout>(nullptr, 3);
        speedRow->addWidget(m_windSpeed);
        speedRow->addWidget(m_windUnit);
        BaselineLabels::align(*speedRow, { m_windSpeed, m_windUnit });
        speedRow->addStretch(1);
        windColumn->addLayout(speedRow);
        windColumn->addWidget(m_gusts);
        row->addWidget(new MenuTile(QStringLiteral("Wind"), wind));
    }
    void set(const Sections::Tiles& tiles)
    {
        m_feelsLike->setText(qtext(tiles.feelsLike));
        m_rain->setText(qtext(tiles.rain));
        m_windSpeed->setText(qtext(tiles.windSpeed));
        m_windUnit->setText(qtext(tiles.windUnit));
        setOptionalText(*m_gusts, tiles.gusts);
    }

private:
    QLabel* m_feelsLike;
    QLabel* m_rain;
    QLabel* m_windSpeed;
    QLabel* m_windUnit;
    QLabel* m_gusts;
};

// The sources' agreement beside "Next 24 hours", with its explanation behind the info button.
class Agreement : public QWidget {
public:
    Agreement()
        : m_text(textLabel({}, TextStyle::caption, Tone::secondary, QFont::Normal, "agreementText"))
        , m_info(new InsightInfoButton({}))
    {
        auto* row = bare<QHBoxLayout>(this, 4);
        row->addWidget(m_text);
        m_info->setObjectName(QStringLiteral("agreementInfo"));
        row->addWidget(m_info);
    }
    void set(const std::string& text, const std::string& help)
    {
        m_text->setText(qtext(text));
        m_info->setToolTip(TextStyles::plainToolTip(qtext(help)));
        m_info->popoverText()->setText(qtext(help));
    }

private:
    QLabel* m_text;
    InsightInfoButton* m_info;
};

// The strip of the next hours; a plain wheel turn moves it sideways, as it has no vertical extent.
class HourStrip : public QScrollArea {
public:
    HourStrip()
        : m_strip(new HourStripView)
    {
        setObjectName(QStringLiteral("nextHours"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The area is as tall as the strip wants to be; the strip follows the area's height and its
        // own width, which its cells fix.
        setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        setWidgetResizable(true);
        setWidget(m_strip);
        viewport()->setAutoFillBackground(false);
        m_strip->setAutoFillBackground(false);
        // Every way of scrolling ends on a cell's edge, so no cell is cut at either end.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            const int snapped
                = (value + HourStripView::kCellWidth / 2) / HourStripView::kCellWidth * HourStripView::kCellWidth;
            if (snapped != value)
                horizontalScrollBar()->setValue(std::min(snapped, horizontalScrollBar()->maximum()));
        });
    }
    void set(const std::vector<Sections::HourCell>& cells)
    {
        const QSize before = m_strip->sizeHint();
        m_strip->set(cells);
        // The page fits itself to its blocks now.
        if (m_strip->sizeHint() != before)
            updateGeometry();
    }

    // Back to the first hour, as a dropdown opened anew shows it.
    void rewind() { horizontalScrollBar()->setValue(0); }

    QSize sizeHint() const override { return { QScrollArea::sizeHint().width(), m_strip->sizeHint().height() }; }
    QSize minimumSizeHint() const override
    {
        return { QScrollArea::minimumSizeHint().width(), m_strip->sizeHint().height() };
    }

protected:
    // The strip shows whole cells only: the room a cell would be cut in stays empty, split between
    // both ends so the cells sit centred under the page's blocks. The viewport's resizes come here
    // too; the area's own width decides.
    void resizeEvent(QResizeEvent* event) override
    {
        const int spare = std::max(width(), HourStripView::kCellWidth) % HourStripView::kCellWidth;
        const QMargins margins(spare / 2, 0, spare - spare / 2, 0);
        if (margins != viewportMargins())
            setViewportMargins(margins);
        QScrollArea::resizeEvent(event);
    }
    // A wheel's notch (120) moves two cells; smaller turns, from a touchpad, add up to them.
    void wheelEvent(QWheelEvent* event) override
    {
        m_wheel += event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        const int cells = m_wheel / kWheelPerCell;
        m_wheel -= cells * kWheelPerCell;
        if (cells != 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - cells * HourStripView::kCellWidth);
        event->accept();
    }

private:
    static constexpr int kWheelPerCell = 60;

    HourStripView* m_strip;
    int m_wheel = 0;
};

// The day's temperatures on the scale of the whole list, with today's temperature as a marker.
class DayRangeBar : public QWidget {
public:
    DayRangeBar()
    {
        setObjectName(QStringLiteral("dayRange"));
        setFixedHeight(10);
        setMinimumWidth(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(const Sections::DayRange& range)
    {
        m_range = range;
        update();
    }

protected:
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
        QLinearGradient gradient(bar.left, 0, bar.left + bar.width, 0);
        gradient.setColorAt(0, bar.startColor);
        gradient.setColorAt(1, bar.endColor);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(bar.left, top, bar.width, 5), 2.5, 2.5);
        if (bar.markerLeft) {
            painter.setPen(QPen(palette().color(QPalette::Window), 2));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(*bar.markerLeft, (height() - 8) / 2.0, 8, 8));
        }
    }

private:
    Sections::DayRange m_range;
};

constexpr int kDayRowHeight = 30;
constexpr int kDayIconSide = 24;

// A day of the list; a click anywhere on its row opens or closes the day it shows now. A storm's
// bolt reaches past the row's bottom, so the widget is taller than its row by `overhang` and lies
// under whatever follows (a row, an open day's details, the list's end), which paints no ground.
class DayRow : public QWidget {
public:
    explicit DayRow(std::function<void(Date)> toggle)
        : m_toggle(std::move(toggle))
        , m_label(textLabel({}, TextStyle::callout, Tone::primary, QFont::DemiBold, "dayLabel"))
        , m_icon(new ConditionIconLabel(kDayIconSide))
        , m_rain(textLabel({}, TextStyle::caption, Tone::primary, QFont::DemiBold, "dayRain"))
        , m_low(textLabel({}, TextStyle::callout, Tone::secondary, QFont::Normal, "dayLow"))
        , m_bar(new DayRangeBar)
        , m_high(textLabel({}, TextStyle::callout, Tone::primary, QFont::DemiBold, "dayHigh"))
    {
        setObjectName(QStringLiteral("dayRow"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kDayRowHeight + overhang());
        auto* items = bare<QHBoxLayout>(this, 6);
        items->setContentsMargins(0, 0, 0, overhang());
        items->addWidget(fixedWidth(m_label, 44, Qt::AlignLeft));
        addIcon(items, this, m_icon);
        TextStyles::applyColor(*m_rain, MeterChartStyle::blue());
        items->addWidget(fixedWidth(m_rain, 30, Qt::AlignRight));
        items->addWidget(fixedWidth(m_low, 30, Qt::AlignRight));
        items->addWidget(m_bar, 1);
        items->addWidget(fixedWidth(m_high, 30, Qt::AlignRight));
    }
    // How far the icon, centred in the row, draws below it: the most any condition needs, and what
    // the one shown now needs.
    static int overhang() { return drawnPastRow(WeatherCondition::thunderstorm); }
    int drawnPastRow() const { return drawnPastRow(m_condition); }
    Date date() const { return m_date; }
    void set(const Sections::DayRow& day, qreal ratio)
    {
        m_date = day.date;
        m_condition = day.condition;
        m_label->setText(qtext(day.label));
        m_icon->set(day.condition, true, ratio);
        m_rain->setText(qtext(day.rain));
        m_low->setText(qtext(day.low));
        m_bar->set(day.range);
        m_high->setText(qtext(day.high));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton
            && QRect(0, 0, width(), kDayRowHeight).contains(event->position().toPoint()))
            m_toggle(m_date);
    }

private:
    static int drawnPastRow(WeatherCondition condition)
    {
        const int reach = int(std::ceil(kDayIconSide * WeatherConditionIcon::overhang(condition)));
        return std::max(0, reach - (kDayRowHeight - kDayIconSide) / 2);
    }

    std::function<void(Date)> m_toggle;
    Date m_date {};
    WeatherCondition m_condition = WeatherCondition::unknown;
    QLabel* m_label;
    ConditionIconLabel* m_icon;
    QLabel* m_rain;
    QLabel* m_low;
    DayRangeBar* m_bar;
    QLabel* m_high;
};

// The days, the open day's details under its row, and "Show all".
class DayList : public QWidget {
public:
    DayList(std::function<void(Date)> toggleDay, std::function<void()> toggleAll)
        : m_toggleDay(std::move(toggleDay))
        , m_rows(bare<QVBoxLayout>(nullptr, 0))
        , m_gap(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
        , m_more(new QPushButton)
    {
        setObjectName(QStringLiteral("dayList"));
        auto* column = bare<QVBoxLayout>(this, 0);
        // Room for the last row's bolt; the page lends it from the gap below the list.
        column->setContentsMargins(0, 0, 0, DayRow::overhang());
        column->addLayout(m_rows);
        column->addSpacerItem(m_gap);
        m_more->setObjectName(QStringLiteral("showAllDays"));
        m_more->setFlat(true);
        m_more->setCursor(Qt::PointingHandCursor);
        TextStyles::apply(*m_more, TextStyle::caption, Tone::secondary);
        QObject::connect(m_more, &QPushButton::clicked, this, std::move(toggleAll));
        column->addWidget(m_more, 0, Qt::AlignLeft);
        m_more->hide();
    }
    // `details`: the chips of the open day when it is among `rows`.
    void set(const std::vector<Sections::DayRow>& rows, const std::optional<Date>& openDay,
        const std::vector<Sections::Chip>& details, const std::optional<std::string>& moreTitle, qreal ratio)
    {
        while (m_dayRows.size() > rows.size()) {
            drop(m_rows, m_dayRows.back());
            m_dayRows.pop_back();
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i == m_dayRows.size()) {
                m_dayRows.push_back(new DayRow(m_toggleDay));
                m_dayRows.back()->setParent(this);
                m_rows->addItem(new OutsetItem(m_dayRows.back(), QMargins(0, 0, 0, DayRow::overhang())));
                m_dayRows.back()->show();
            }
            m_dayRows[i]->set(rows[i], ratio);
        }
        placeDetails(openDay, details);
        m_more->setText(qtext(moreTitle.value_or("")));
        m_more->setVisible(moreTitle.has_value());
        const int gap = moreTitle ? 4 : 0;
        if (m_gap->sizeHint().height() != gap) {
            m_gap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
            layout()->invalidate();
        }
    }

private:
    void placeDetails(const std::optional<Date>& openDay, const std::vector<Sections::Chip>& details)
    {
        const auto open = std::ranges::find_if(m_dayRows, [&](DayRow* row) { return row->date() == openDay; });
        if (open == m_dayRows.end()) {
            if (m_details)
                drop(m_rows, m_details);
            m_details = nullptr;
            return;
        }
        const bool made = !m_details;
        if (made)
            m_details = new ChipRow("dayDetails");
        // The chips start under the open day's bolt, a point clear of its tip.
        const int bolt = (*open)->drawnPastRow();
        m_details->flow()->setContentsMargins(50, bolt > 0 ? bolt + 1 : 0, 0, 8);
        m_details->set(details);
        const int index = m_rows->indexOf(*open) + 1;
        if (m_rows->indexOf(m_details) != index) {
            m_rows->removeWidget(m_details);
            m_rows->insertWidget(m_rows->indexOf(*open) + 1, m_details);
        }
        if (made)
            m_details->show();
    }

    std::function<void(Date)> m_toggleDay;
    QVBoxLayout* m_rows;
    QSpacerItem* m_gap;
    QPushButton* m_more;
    std::vector<DayRow*> m_dayRows;
    ChipRow* m_details = nullptr;
};

} // namespace weather_dropdown_blocks

namespace Blocks = weather_dropdown_blocks;

// The blocks on the page; either the empty state or the forecast's blocks, then the footer.
struct WeatherMenuPopover::Parts {
    Blocks::EmptyState* empty = nullptr;
    std::vector<Blocks::AlertRow*> alerts;
    Blocks::HeaderRow* header = nullptr;
    Blocks::ChipRow* chips = nullptr;
    Blocks::TilesRow* tiles = nullptr;
    Blocks::Agreement* agreement = nullptr;
    Blocks::HourStrip* hours = nullptr;
    Blocks::DayList* days = nullptr;
    MenuFooter* footer = nullptr;
    std::vector<QWidget*> forecastBlocks; // all but the alerts

    bool showsForecast() const { return header != nullptr; }
};

WeatherMenuPopover::WeatherMenuPopover(
    AppModel& model, WeatherStore& store, StatusDropdownHooks hooks, Options options, QWidget* parent)
    : MenuDropdownPage(parent)
    , m_model(model)
    , m_store(store)
    , m_hooks(std::move(hooks))
    , m_options(options)
    , m_parts(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("weatherDropdown"));
    m_tick.setParent(this); // a stall report names its owner
    m_tick.setInterval(kTickMilliseconds);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &WeatherMenuPopover::refreshSnapshot);
    // A finished fetch is picked up at once when its fetch times differ from the ones last seen.
    // The fetch's own state (under way, failed) is read from the model as it changes: a pass that
    // ends in failure changes no fetch time, and the tick would show it up to 30 s late.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::forecasts && m_snap && fetchTimes() != m_seenFetchTimes) {
            m_refreshWhenShown.request();
        } else if ((field == AppModelField::weatherBusy || field == AppModelField::weatherRefreshFailed
                       || field == AppModelField::weatherMessage)
            && m_snap && isVisible()) {
            fill();
            resized();
        }
    });
    m_parts->footer = new MenuFooter({ .updated = std::nullopt,
                                         .refresh = [model = &m_model] { model->refreshWeather(); },
                                         .openTitle = QStringLiteral("Weather"),
                                         .open = m_hooks.openWindow },
        m_model.clock(), calendar(), hourCycle());
    m_parts->footer->setObjectName(QStringLiteral("footer"));
    addBlock(m_parts->footer);
    fill();
}

WeatherMenuPopover::~WeatherMenuPopover() = default;

void WeatherMenuPopover::showEvent(QShowEvent* event)
{
    MenuDropdownPage::showEvent(event);
    if (!m_snap)
        refreshSnapshot();
    m_tick.start();
}

void WeatherMenuPopover::hideEvent(QHideEvent* event)
{
    MenuDropdownPage::hideEvent(event);
    m_tick.stop();
    // Kept for the next opening, which shows the hours from then, from the first, and the days
    // folded, as a new dropdown would.
    m_showAllDays = false;
    m_openDay.reset();
    if (m_parts->hours)
        m_parts->hours->rewind();
    m_refreshWhenShown.owe();
}

Calendar WeatherMenuPopover::calendar() const
{
    return m_options.calendar.value_or(Calendar::current());
}

ClockText::HourCycle WeatherMenuPopover::hourCycle() const
{
    return m_options.hourCycle.value_or(ClockText::localeHourCycle());
}

std::vector<Date> WeatherMenuPopover::fetchTimes() const
{
    std::vector<Date> times;
    for (const auto& forecast : m_model.state().forecasts)
        times.push_back(forecast.fetchedAt);
    return times;
}

void WeatherMenuPopover::refreshSnapshot()
{
    const auto settings = m_store.settings();
    m_snap = WeatherMenuSnapshot::make({ .forecasts = m_model.state().forecasts,
        .settings = settings,
        .place = m_model.state().settings.place,
        .airQuality = m_model.airQuality(),
        .now = m_model.clock().now(),
        .calendar = calendar(),
        .hourCycle = hourCycle() });
    m_seenFetchTimes = fetchTimes();
    fill();
    resized();
}

void WeatherMenuPopover::toggleAllDays()
{
    m_showAllDays = !m_showAllDays;
    updateDays();
}

void WeatherMenuPopover::toggleDay(Date day)
{
    m_openDay = m_openDay == day ? std::nullopt : std::optional<Date>(day);
    updateDays();
}

void WeatherMenuPopover::updateDays()
{
    if (m_parts->days) {
        setUpdatesEnabled(false);
        fillDays();
        setUpdatesEnabled(true);
        adjustSize();
    }
    resized();
}

void WeatherMenuPopover::resized()
{
    if (m_hooks.onResize)
        m_hooks.onResize();
}

void WeatherMenuPopover::fill()
{
    setUpdatesEnabled(false);
    const bool forecast = m_snap && !m_snap->points.empty();
    if (forecast != m_parts->showsForecast() || (!forecast && !m_parts->empty))
        makeBlocks(forecast);
    if (forecast) {
        fillAlerts();
        fillForecast();
        fillDays();
    } else {
        fillEmptyState();
    }
    auto* refresh = m_parts->footer->refreshButton();
    refresh->setText(QString::fromStdString(footerStatus()));
    // As the page's Refresh: a pass under way is the refresh asked for, and a click would restart
    // it from the beginning.
    refresh->setEnabled(!m_model.state().weatherBusy);
    setUpdatesEnabled(true);
    adjustSize();
}

void WeatherMenuPopover::makeBlocks(bool forecast)
{
    // The empty state and the forecast share no block. The footer stays: its refresh button may
    // be what led here.
    auto& parts = *m_parts;
    for (auto* block : parts.forecastBlocks)
        Blocks::drop(blocks(), block);
    for (auto* alert : parts.alerts)
        Blocks::drop(blocks(), alert);
    if (parts.empty)
        Blocks::drop(blocks(), parts.empty);
    auto* footer = parts.footer;
    parts = {};
    parts.footer = footer;
    // What reaches past its cell: the strip into the margins, the header's and the day list's bolts
    // into the gap below them.
    const auto outset = [this](QWidget* block) -> std::optional<QMargins> {
        if (block == m_parts->hours)
            return QMargins(Blocks::kStripBleed, 0, Blocks::kStripBleed, 0);
        if (block == m_parts->header)
            return QMargins(0, 0, 0, std::min(Blocks::HeaderRow::reachBelow(), MenuDropdown::spacing));
        if (block == m_parts->days)
            return QMargins(0, 0, 0, std::min(Blocks::DayRow::overhang(), MenuDropdown::spacing));
        return std::nullopt;
    };
    const auto place = [this, outset](QWidget* block) {
        const int at = blocks()->indexOf(m_parts->footer);
        if (const auto margins = outset(block)) {
            block->setParent(this);
            blocks()->insertItem(at, new Blocks::OutsetItem(block, *margins));
        } else {
            blocks()->insertWidget(at, block);
        }
        block->show();
        return block;
    };
    if (!forecast) {
        parts.empty = new Blocks::EmptyState;
        place(parts.empty);
        return;
    }
    parts.header = new Blocks::HeaderRow;
    parts.chips = new Blocks::ChipRow("chipRow");
    parts.tiles = new Blocks::TilesRow;
    parts.agreement = new Blocks::Agreement;
    parts.hours = new Blocks::HourStrip;
    parts.days = new Blocks::DayList([this](Date day) { toggleDay(day); }, [this] { toggleAllDays(); });
    parts.forecastBlocks = { parts.header, parts.chips, parts.tiles,
        new MenuSectionHeader(QStringLiteral("Next 24 hours"), parts.agreement), parts.hours,
        new MenuSectionHeader(QStringLiteral("10 days"),
            Blocks::textLabel(
                "rain \u00b7 low \u00b7 high", TextStyle::caption, Tone::secondary, QFont::Normal, "daysLegend")),
        parts.days };
    for (auto* block : parts.forecastBlocks)
        place(block);
}

bool WeatherMenuPopover::lastFetchFailed() const
{
    const auto& state = m_model.state();
    return !state.weatherBusy && state.weatherRefreshFailed;
}

// Waiting only while a reading can come: without a place or with collection paused none is asked
// for, and after a failed fetch the next pass is minutes away.
const char* WeatherMenuPopover::withoutReading() const
{
    const auto& state = m_model.state();
    if (!state.settings.place)
        return "No place chosen";
    if (!state.settings.weather.collect)
        return "Collection paused";
    if (lastFetchFailed())
        return "Could not update";
    return MenuKitRules::kWaitingForReading;
}

// A forecast kept from before a failed fetch would otherwise read as freshly updated: the footer
// says the update failed and when the forecast shown was fetched.
std::string WeatherMenuPopover::footerStatus() const
{
    const auto fetched = m_snap ? m_snap->fetched : std::nullopt;
    if (fetched && lastFetchFailed())
        return "Could not update \u00b7 forecast from "
            + ClockText::hourMinute(calendar().local(*fetched), hourCycle());
    return MenuKitRules::footerStatus(fetched, m_model.clock().now(), calendar(), hourCycle(), withoutReading());
}

void WeatherMenuPopover::fillEmptyState()
{
    const auto& state = m_model.state();
    const char* title = !state.settings.place ? "No place chosen"
        : state.weatherBusy                   ? "Loading forecast\u2026"
                                              : "No forecast yet";
    const char* line = !state.settings.place ? "Choose one in Settings \u2192 Weather \u2192 Locations."
                                             : "Forecasts arrive automatically.";
    // While a fetch runs, the last one's failure is not news: the line says what is under way.
    const auto failure = state.settings.place && state.weatherBusy ? std::nullopt : m_store.errorMessage();
    m_parts->empty->set(title, failure.value_or(line));
}

void WeatherMenuPopover::fillAlerts()
{
    auto& rows = m_parts->alerts;
    while (rows.size() > m_snap->alerts.size()) {
        Blocks::drop(blocks(), rows.back());
        rows.pop_back();
    }
    for (std::size_t i = 0; i < m_snap->alerts.size(); ++i) {
        if (i == rows.size()) {
            rows.push_back(new Blocks::AlertRow);
            blocks()->insertWidget(int(i), rows.back());
            rows.back()->show();
        }
        rows[i]->set(m_snap->alerts[i], m_snap->ctx);
    }
}

void WeatherMenuPopover::fillForecast()
{
    const qreal ratio = devicePixelRatioF();
    const auto& place = m_model.state().settings.place;
    m_parts->header->set(Sections::header(*m_snap), ratio);
    m_parts->chips->set(Sections::chips(*m_snap, place));
    m_parts->tiles->set(Sections::tiles(*m_snap));
    const auto& current = m_snap->points.front();
    std::vector<std::string> names;
    for (const auto& forecast : m_model.state().forecasts)
        names.emplace_back(displayName(forecast.source));
    m_parts->agreement->set(
        Sections::agreementText(current, m_snap->ctx), Sections::agreementHelp(current, m_snap->ctx, names));
    m_parts->hours->set(Sections::hourCells(*m_snap));
}

void WeatherMenuPopover::fillDays()
{
    const auto rows = Sections::dayRows(*m_snap, m_showAllDays);
    std::vector<Sections::Chip> details;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].date == m_openDay)
            details = Sections::dayDetails(*m_snap, m_snap->days[i], m_model.state().settings.place);
    m_parts->days->set(rows, m_openDay, details, Sections::showAllTitle(*m_snap, m_showAllDays), devicePixelRatioF());
}

} // namespace tallyvane
