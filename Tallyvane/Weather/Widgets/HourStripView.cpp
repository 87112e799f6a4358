#include "Tallyvane/Weather/Widgets/HourStripView.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "Tallyvane/Weather/Widgets/HourStripAccessible.h"

namespace tallyvane {

namespace {

constexpr int kIconSide = 28;
// Between the parts of an hour.
constexpr int kSpacing = 2;

// The texts are the parts but the icon, in their order.
int textIndex(HourStripView::Part part)
{
    using Part = HourStripView::Part;
    return part == Part::condition ? -1 : part == Part::time ? 0 : int(part) - 1;
}

} // namespace

HourStripView::HourStripView(QWidget* parent)
    : QWidget(parent)
{
    HourStripAccessible::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

bool HourStripView::setText(Text& text, const std::string& value, const QFont& font)
{
    const QString shown = QString::fromStdString(value);
    if (shown == text.text && font == text.font)
        return false;
    text.text = shown;
    text.font = font;
    text.shaped.setText(shown);
    text.shaped.setTextFormat(Qt::PlainText);
    // A label's own measure of its text: a lone space takes no width but a line's height. The
    // label centres the line in those whole pixels; a font of a fractional pixel size starts it
    // below the top.
    text.at.setSize(QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, shown).size());
    text.drop = (text.at.height() - QFontMetricsF(font).height()) / 2;
    return true;
}

// As a column of labels centred in the cell lays the parts out: the column as wide as its widest
// part and centred, each part centred in the column (both halvings rounded down, as a layout's).
void HourStripView::place(Cell& cell, int iconSide, int iconHeight)
{
    const QSize sizes[kParts]
        = { cell.texts[0].at.size(), { iconSide, iconHeight }, cell.texts[1].at.size(), cell.texts[2].at.size() };
    int column = 0;
    for (const QSize& size : sizes)
        column = std::max(column, size.width());
    const int left = (kCellWidth - column) / 2;
    int top = 0;
    QRect placed[kParts];
    for (int i = 0; i < kParts; ++i) {
        placed[i] = QRect(QPoint(left + (column - sizes[i].width()) / 2, top), sizes[i]);
        top += sizes[i].height() + kSpacing;
    }
    cell.texts[0].at = placed[0];
    cell.icon = placed[1];
    cell.texts[1].at = placed[2];
    cell.texts[2].at = placed[3];
    cell.height = top - kSpacing;
}

void HourStripView::set(const std::vector<WeatherMenuSections::HourCell>& cells)
{
    const QFont& base = font();
    const QFont time = TextStyles::font(TextStyle::caption2).resolve(base);
    const QFont timeNow = TextStyles::font(TextStyle::caption2, QFont::DemiBold).resolve(base);
    const QFont temperature = TextStyles::font(TextStyle::callout, QFont::DemiBold).resolve(base);
    const QFont rain = TextStyles::font(TextStyle::caption2, QFont::DemiBold).resolve(base);
    const int iconHeight = kIconSide + ConditionIconLabel::reach(kIconSide);

    const QSize before = sizeHint();
    bool changed = cells.size() != m_cells.size();
    m_cells.resize(cells.size());
    m_height = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Cell& cell = m_cells[i];
        changed |= cell.condition != cells[i].condition || cell.isDaylight != cells[i].isDaylight;
        cell.isNow = cells[i].isNow;
        cell.condition = cells[i].condition;
        cell.isDaylight = cells[i].isDaylight;
        changed |= setText(cell.texts[0], cells[i].label, cell.isNow ? timeNow : time);
        changed |= setText(cell.texts[1], cells[i].temperature, temperature);
        changed |= setText(cell.texts[2], cells[i].rain, rain);
        place(cell, kIconSide, iconHeight);
        m_height = std::max(m_height, cell.height);
    }
    if (sizeHint() != before) {
        setFixedWidth(sizeHint().width());
        updateGeometry();
    }
    if (!changed)
        return;
    update();
    // The hours' elements read the cells as they are asked; assistive technology is told to ask again.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

bool HourStripView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Scrolling moves the view in its area; showing, hiding and resizing either change what is
    // shown too.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        m_lookAtShownCells.request();
        break;
    case QEvent::ParentChange:
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        break;
    default:
        break;
    }
    return handled;
}

bool HourStripView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        m_lookAtShownCells.request();
    return QWidget::eventFilter(watched, event);
}

void HourStripView::tellShownCells()
{
    m_shownCells.resize(m_cells.size());
    for (int i = 0; i < cellCount(); ++i) {
        const bool shown = showsCell(i);
        if (shown == m_shownCells[std::size_t(i)])
            continue;
        m_shownCells[std::size_t(i)] = shown;
        if (QAccessible::isActive())
            HourStripAccessible::tellShown(*this, i, shown);
    }
}

QRect HourStripView::cellRect(int cell) const
{
    return { cell * kCellWidth, 0, kCellWidth, height() };
}

const HourStripView::Text* HourStripView::textOf(int cell, Part part) const
{
    const int index = textIndex(part);
    if (cell < 0 || cell >= cellCount() || index < 0)
        return nullptr;
    return &m_cells[std::size_t(cell)].texts[std::size_t(index)];
}

QRect HourStripView::partRect(int cell, Part part) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    const Text* text = textOf(cell, part);
    return (text ? text->at : m_cells[std::size_t(cell)].icon).translated(cellRect(cell).topLeft());
}

QString HourStripView::partText(int cell, Part part) const
{
    if (const Text* text = textOf(cell, part))
        return text->text;
    if (cell < 0 || cell >= cellCount())
        return {};
    const auto name = title(m_cells[std::size_t(cell)].condition);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QSize HourStripView::sizeHint() const
{
    return { int(m_cells.size()) * kCellWidth, m_height };
}

void HourStripView::paintEvent(QPaintEvent* event)
{
    // A view drawn into an image (`render`) paints on that image, whose ratio may not be the screen's.
    const QPaintDevice* target = redirected(nullptr);
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    // Resolved now, so a switch of the desktop's appearance shows at the next paint.
    const QColor secondary = TextStyles::color(Tone::secondary);
    const QColor primary = TextStyles::color(Tone::primary);
    const QColor blue = MeterChartStyle::blue().resolve();

    QPainter painter(this);
    for (int i = 0; i < cellCount(); ++i) {
        const QRect area = cellRect(i);
        if (!event->rect().intersects(area))
            continue;
        const Cell& cell = m_cells[std::size_t(i)];
        painter.save();
        // A part wider than the cell is cut at its edges.
        painter.setClipRect(area);
        painter.translate(area.topLeft());
        const QColor colours[3] = { cell.isNow ? primary : secondary, primary, blue };
        for (std::size_t t = 0; t < cell.texts.size(); ++t) {
            const Text& text = cell.texts[t];
            painter.setFont(text.font);
            painter.setPen(colours[t]);
            painter.drawStaticText(QPointF(text.at.left(), text.at.top() + text.drop), text.shaped);
        }
        style()->drawItemPixmap(&painter, cell.icon, Qt::AlignTop | Qt::AlignHCenter,
            ConditionIconLabel::drawing(cell.condition, cell.isDaylight, kIconSide, ratio));
        painter.restore();
    }
}

} // namespace tallyvane
