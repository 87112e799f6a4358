/*
 * Builds the small widgets that accompany charts and lists: legend rows and hairline dividers. A
 * legend row nests one widget per entry, each holding a painted mark and a label, and the
 * parent-child tree owns them all. Colours for faint elements come from withOpacity, which the
 * divider uses on a system colour.
 */
#include "Tallyvane/Models/Page/LegendSwatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

// A bar 14 by 3 points with rounded ends, or a filled triangle the size of a 7-point glyph.
class SwatchMark : public QWidget {
public:
    SwatchMark(QColor color, LegendSwatch::Mark mark, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
        , m_mark(mark)
    {
        // The size is fixed by the mark, so the layout neither stretches the bar nor squeezes the
        // triangle; paintEvent draws to these same measures.
        if (mark == LegendSwatch::Mark::bar)
            setFixedSize(14, 3);
        else
            setFixedSize(7, 7);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of 1.5 is half the bar's height of 3, which makes the ends full half circles.
        if (m_mark == LegendSwatch::Mark::bar)
            path.addRoundedRect(QRectF(rect()), 1.5, 1.5);
        else
            path.addPolygon(QPolygonF({ QPointF(3.5, 0.5), QPointF(7, 6.5), QPointF(0, 6.5) }));
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
    LegendSwatch::Mark m_mark;
};

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    // Multiplies rather than replaces, so a colour that is already translucent gets fainter: alpha
    // 0.8 at opacity 0.5 becomes 0.4.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QWidget* listDivider(const QString& name, QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setObjectName(name);
    divider->setFixedHeight(1);
    // A plain child widget doesn't paint its palette's Window colour unless this is on; the line
    // would be invisible.
    divider->setAutoFillBackground(true);
    // Its fill lives in its own palette, which keeps it: set again when the desktop turns light or dark.
    PaletteFollower::follow(*divider, PaletteFollower::Aspect::content, [divider] {
        // Works on a copy of the current palette and changes only the Window role, leaving its
        // other roles as they are.
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, withOpacity(systemColor(SystemColor::secondaryLabel), 0.25));
        divider->setPalette(palette);
    });
    return divider;
}

QWidget* legendRow(const std::vector<LegendSwatch>& swatches, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const auto& swatch : swatches) {
        auto* item = new QWidget(row);
        auto* itemLayout = new QHBoxLayout(item);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(swatch.mark == LegendSwatch::Mark::bar ? 5 : 4);
        itemLayout->addWidget(new SwatchMark(swatch.color, swatch.mark, item), 0, Qt::AlignVCenter);
        auto* label = new QLabel(QString::fromStdString(swatch.label), item);
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        itemLayout->addWidget(label);
        layout->addWidget(item);
    }
    // The stretch takes the spare width, so the entries stay together at the leading edge.
    layout->addStretch(1);
    return row;
}

} // namespace tallyvane
