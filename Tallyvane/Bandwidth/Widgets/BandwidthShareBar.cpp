/*
 * Paints an application's download and upload shares as two adjoining segments on a faint rounded
 * track. The widths arrive already scaled to the bar's fixed width, and painting uses them as they
 * are.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthShareBar.h"

#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuRows.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

BandwidthShareBar::BandwidthShareBar(std::pair<double, double> widths, QWidget* parent)
    : QWidget(parent)
    , m_widths(widths)
{
    setFixedSize(int(BandwidthMenu::kBarWidth), 5);
}

void BandwidthShareBar::setWidths(std::pair<double, double> widths)
{
    // Unchanged widths schedule no repaint, so calling this on every redraw is cheap.
    if (widths == m_widths)
        return;
    m_widths = widths;
    update();
}

void BandwidthShareBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), 2.5, 2.5);
    auto track = TextStyles::color(Tone::primary);
    track.setAlphaF(0.1f);
    painter.fillPath(capsule, track);
    // Set before the segments are filled, so that their square corners are cut to the track's
    // rounded ends.
    painter.setClipPath(capsule);
    painter.fillRect(QRectF(0, 0, m_widths.first, 5), MeterChartStyle::blue().resolve());
    // Starts where blue ends: widths of 20 and 10 cover 0 to 30 and leave the remaining track
    // visible.
    painter.fillRect(QRectF(m_widths.first, 0, m_widths.second, 5), MeterChartStyle::teal().resolve());
}

} // namespace tallyvane
