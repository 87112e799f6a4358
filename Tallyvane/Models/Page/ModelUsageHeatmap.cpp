/*
 * Draws a week's usage as a grid of weekday rows and hour cells and answers hover with a text per
 * cell. The painter takes the grid's largest value from scale, turns each value into an opacity
 * against it, and fills the rectangle cellRect gives. Hit testing goes through the same cellRect,
 * so a tooltip names the cell that was painted. The values and the unit are set once in the
 * constructor.
 */
#include "Tallyvane/Models/Page/ModelUsageHeatmap.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"

namespace tallyvane {

namespace {

// Height of the hour captions under the last row; sizeHint reserves it and paintEvent draws in it,
// so both must use the same value.
constexpr int kHourLabelRow = 16;

} // namespace

ModelUsageHeatmap::ModelUsageHeatmap(WeekdayHourGrid grid, QColor color, Unit unit, QWidget* parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_color(color)
    , m_unit(std::move(unit))
{
    setAccessibleName(QStringLiteral("Usage by weekday and hour"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height());
}

const std::array<std::string, 7>& ModelUsageHeatmap::dayLabels()
{
    static const std::array<std::string, 7> labels { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    return labels;
}

// Comparisons with NaN are false, so such cells are skipped. The tiny floor keeps the result above
// zero for an empty grid, as opacity divides by it.
double ModelUsageHeatmap::scale(const WeekdayHourGrid& grid)
{
    double largest = 0;
    for (const auto& row : grid)
        for (double value : row)
            if (value > largest)
                largest = value;
    return std::max(largest, std::numeric_limits<double>::denorm_min());
}

std::optional<double> ModelUsageHeatmap::opacity(double value, double scale)
{
    // Written as a negated test so that NaN also counts as no activity.
    if (!(value > 0))
        return std::nullopt;
    // The square root lifts small values and the 0.15 base keeps them visible: a quarter of the
    // busiest cell gives 0.5 * 0.85 + 0.15 = 0.575, the busiest gives 1.
    return std::sqrt(std::min(value / scale, 1.0)) * 0.85 + 0.15;
}

std::string ModelUsageHeatmap::tooltip(const std::string& day, int hour, double value, const Unit& unit)
{
    // The modulo makes hour 23 end at 00:00. An empty unit is tested first, since calling an empty
    // std::function throws.
    return fmt::format("{} {:02d}:00–{:02d}:00 · {}", day, hour, (hour + 1) % 24,
        value > 0 && unit ? unit(value) : std::string("No activity"));
}

QSize ModelUsageHeatmap::sizeHint() const
{
    // 7 * 18 + 7 * 3 + 16 = 163 high: the seventh gap separates the last row from the hour
    // captions.
    return { 480, 7 * kCellHeight + 7 * kSpacing + kHourLabelRow };
}

QRectF ModelUsageHeatmap::cellRect(int row, int hour) const
{
    const double left = kLabelWidth + kSpacing;
    // At a width of 480, left is 31 and the 23 gaps take 69, leaving 380 / 24 ≈ 15.8 per cell. The
    // floor of 1 stops cells from getting a zero or negative width in a very narrow widget.
    const double cellWidth = std::max(1.0, (width() - left - 23.0 * kSpacing) / 24.0);
    return { left + hour * (cellWidth + kSpacing), double(row * (kCellHeight + kSpacing)), cellWidth,
        double(kCellHeight) };
}

std::optional<std::pair<int, int>> ModelUsageHeatmap::cellAt(QPoint position) const
{
    for (int row = 0; row < 7; ++row)
        for (int hour = 0; hour < 24; ++hour)
            if (cellRect(row, hour).contains(position))
                return std::pair { row, hour };
    // The day labels, the gaps between cells and the caption row belong to no cell.
    return std::nullopt;
}

void ModelUsageHeatmap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double largest = scale(m_grid);
    const QColor faint = withOpacity(systemColor(SystemColor::secondaryLabel), 0.1);
    const QFont labelFont = TextStyles::font(TextStyle::caption2);
    painter.setFont(labelFont);
    for (int row = 0; row < 7; ++row) {
        painter.setPen(TextStyles::color(Tone::secondary));
        painter.drawText(QRectF(0, row * (kCellHeight + kSpacing), kLabelWidth, kCellHeight),
            Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(dayLabels()[std::size_t(row)]));
        for (int hour = 0; hour < 24; ++hour) {
            const auto alpha = opacity(m_grid[std::size_t(row)][std::size_t(hour)], largest);
            QPainterPath path;
            path.addRoundedRect(cellRect(row, hour), 3, 3);
            // Cells without activity still get a faint fill, so the whole week stays readable as a
            // grid.
            painter.fillPath(path, alpha ? withOpacity(m_color, *alpha) : faint);
        }
    }
    const double top = 7 * (kCellHeight + kSpacing);
    const double left = kLabelWidth + kSpacing;
    const double share = (width() - left) / 4.0;
    painter.setPen(TextStyles::color(Tone::secondary));
    // Four captions, 00:00, 06:00, 12:00 and 18:00, each at the start of a quarter of the grid's
    // width.
    for (int block = 0; block < 4; ++block)
        painter.drawText(QRectF(left + block * share, top, share, kHourLabelRow), Qt::AlignLeft | Qt::AlignVCenter,
            QString::fromStdString(fmt::format("{:02d}:00", block * 6)));
}

bool ModelUsageHeatmap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto cell = cellAt(help->pos())) {
            const auto [row, hour] = *cell;
            QToolTip::showText(help->globalPos(),
                QString::fromStdString(
                    tooltip(dayLabels()[std::size_t(row)], hour, m_grid[std::size_t(row)][std::size_t(hour)], m_unit)),
                this);
        } else {
            // Over a gap, a tooltip left from the previous cell would otherwise stay up.
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tallyvane
