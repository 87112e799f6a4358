#include "Tallyvane/Models/Page/LegendSwatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

namespace {

class SwatchBar : public QWidget {
public:
    SwatchBar(QColor color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedSize(14, 3);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 1.5, 1.5);
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QWidget* listDivider(const QString& name, QWidget* parent)
{
    auto* divider = new QWidget(parent);
    divider->setObjectName(name);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, withOpacity(systemColor(SystemColor::secondaryLabel), 0.25));
    divider->setPalette(palette);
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
        itemLayout->setSpacing(5);
        itemLayout->addWidget(new SwatchBar(swatch.color, item), 0, Qt::AlignVCenter);
        auto* label = new QLabel(QString::fromStdString(swatch.label), item);
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        itemLayout->addWidget(label);
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return row;
}

} // namespace tallyvane
