#include "Tallyvane/Weather/Page/CriterionChip.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/PaintedPixelRatio.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/RoundedPanel.h"

namespace tallyvane {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 4;
constexpr int kMarkGap = 4;

// The chosen chip's fill under its white label: the palette's highlight, darkened where white would
// not read on it at 4.5:1 (a light accent on a dark look).
QColor chosenFill(const QPalette& palette)
{
    QColor fill = palette.color(QPalette::Highlight);
    for (int step = 0; step < 50 && contrastRatio(fill, QColor(Qt::white)) < 4.5; ++step)
        fill = QColor::fromHslF(fill.hslHueF(), fill.hslSaturationF(), std::max(0.0f, fill.lightnessF() - 0.02f));
    return fill;
}

} // namespace

CriterionChip::CriterionChip(QWidget* parent)
    : QPushButton(parent)
{
    setCheckable(true);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::callout));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The checkmark comes and goes with the state, and the capsule's width with it.
    connect(this, &QPushButton::toggled, this, [this] { updateGeometry(); });
}

double CriterionChip::markSide() const
{
    return QFontMetricsF(TextStyles::font(TextStyle::caption2, QFont::Bold)).capHeight() * 1.2;
}

QSize CriterionChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * kPadX + metrics.horizontalAdvance(text());
    if (isChecked())
        width += markSide() + kMarkGap;
    return { int(std::ceil(width)) + 1, int(std::ceil(metrics.height())) + 2 * kPadY };
}

void CriterionChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? chosenFill(palette()) : secondaryAt(0.12f));
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    const QColor ink = on ? QColor(Qt::white) : TextStyles::color(Tone::primary);
    double x = kPadX;
    if (on) {
        const double side = markSide();
        const QImage mark = Symbols::tinted("checkmark", QSizeF(side, side), paintedPixelRatio(painter), ink);
        painter.drawImage(QPointF(x, (bounds.height() - side) / 2), mark);
        x += side + kMarkGap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // Keyboard focus shows as a ring along the capsule's edge, in the text's colour.
        QColor ring = ink;
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        const QRectF edge = bounds.adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    }
}

} // namespace tallyvane
