#include "Tallyvane/Models/Page/LegendSwatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

// A bar 14 by 3 points with rounded ends, or a filled triangle the size of a 7-point glyph.
class SwatchMark : public QWidget {
public:
    SwatchMark(const LegendSwatch& swatch, QWidget* parent)
        : QWidget(parent)
        , m_swatch(swatch)
    {
        if (swatch.mark == LegendSwatch::Mark::bar)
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
        if (m_swatch.mark == LegendSwatch::Mark::bar)
            path.addRoundedRect(QRectF(rect()), 1.5, 1.5);
        else
            path.addPolygon(QPolygonF({ QPointF(3.5, 0.5), QPointF(7, 6.5), QPointF(0, 6.5) }));
        painter.fillPath(
            path, m_swatch.named ? withOpacity(m_swatch.named->resolve(), m_swatch.opacity) : m_swatch.color);
    }

private:
    LegendSwatch m_swatch;
};

// A hairline in the secondary label colour as the appearance in force when painted has it.
class ListDivider : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), withOpacity(systemColor(SystemColor::secondaryLabel), 0.25));
    }
};

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QWidget* listDivider(const QString& name, QWidget* parent)
{
    auto* divider = new ListDivider(parent);
    divider->setObjectName(name);
    divider->setFixedHeight(1);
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
        itemLayout->addWidget(new SwatchMark(swatch, item), 0, Qt::AlignVCenter);
        auto* label = new QLabel(QString::fromStdString(swatch.label), item);
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        itemLayout->addWidget(label);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return row;
}

} // namespace tallyvane
