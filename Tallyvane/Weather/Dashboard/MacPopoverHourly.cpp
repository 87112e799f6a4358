/*
 * Builds a new row of fixed-width hour boxes for each setValues() and hands it to the scroll area,
 * whose height then follows the row's. After that, and on each resize, fitWholeCells() sets the
 * right margin so that a scrolling strip shows a whole number of cells.
 */
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

MacPopoverHourly::MacPopoverHourly(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width, which may exceed the viewport; that excess is what can be
    // scrolled.
    setWidgetResizable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalScrollBar()->setSingleStep(kCellWidth);
}

void MacPopoverHourly::resizeEvent(QResizeEvent* event)
{
    fitWholeCells();
    QScrollArea::resizeEvent(event);
}

void MacPopoverHourly::fitWholeCells()
{
    // Only a row that scrolls has a cell to cut at the edge.
    const bool scrolls = widget() && widget()->width() > width();
    // At a width of 320 with twelve cells (720), 320 % 60 = 20 points stay empty and the viewport
    // shows five cells. A row that fits gets no margin.
    setViewportMargins(0, 0, scrolls ? width() % kCellWidth : 0, 0);
}

void MacPopoverHourly::setValues(const ConsensusForecast& forecast, const WeatherSettings& settings)
{
    m_cells = HourlyStripCell::cells(forecast, settings);
    auto* row = new QWidget(this);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    // Only a storm's bolt needs room under the icons; then every cell keeps it, so the temperatures
    // stay on one line.
    const bool storm = std::ranges::any_of(
        m_cells, [](const HourlyStripCell& cell) { return cell.condition == WeatherCondition::thunderstorm; });
    for (const auto& cell : m_cells) {
        auto* box = new QWidget(row);
        AccessibleElement::combine(*box);
        box->setFixedWidth(kCellWidth);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* hour = PointFont::label(cell.hour, 10, Tone::secondary, box);
        auto* icon = new ConditionIconLabel(30, box);
        if (storm)
            icon->holdReach();
        icon->set(cell.condition, cell.isDaylight, devicePixelRatioF());
        auto* temperature = PointFont::label(cell.temperature, 12, Tone::primary, box);
        for (auto* text : { hour, temperature })
            text->setAlignment(Qt::AlignCenter);
        column->addWidget(hour, 0, Qt::AlignHCenter);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(temperature, 0, Qt::AlignHCenter);
        // One element for assistive technology: its three parts together.
        box->setAccessibleName(
            QString::fromStdString(cell.hour + ", " + std::string(title(cell.condition)) + ", " + cell.temperature));
        cells->addWidget(box, 0, Qt::AlignVCenter);
    }
    // The scroll area does not size the row, so it must have its full size before fitWholeCells()
    // compares widths.
    row->adjustSize();
    setWidget(row); // deletes the former row
    setFixedHeight(row->sizeHint().height());
    // Called directly because a new row of the same height causes no resize event, though its
    // number of cells may differ.
    fitWholeCells();
}

} // namespace tallyvane
