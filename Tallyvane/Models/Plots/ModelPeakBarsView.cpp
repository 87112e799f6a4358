#include "Tallyvane/Models/Plots/ModelPeakBarsView.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

ModelPeakBarsView::ModelPeakBarsView(const ModelPeakBars& bars, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const QColor color = ModelWindowStyle::color(bars.kind);
    for (const auto& peak : bars.cycles) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->addWidget(plotLabel(bars.header(peak), TextStyle::caption, Tone::primary, this));
        header->addStretch(1);
        header->addWidget(
            plotLabel(ModelPeakBars::peakText(peak), TextStyle::callout, Tone::primary, this, QFont::DemiBold));
        entry->addLayout(header);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 100);
        bar->setValue(int(std::lround(std::clamp(peak.peak, 0.0, 100.0))));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        QPalette tint = bar->palette();
        tint.setColor(QPalette::Highlight, color);
        bar->setPalette(tint);
        bar->setAccessibleName(QString::fromStdString(bars.accessibilityLabel(peak)));
        bar->setAccessibleDescription(QString::fromStdString(ModelPeakBars::accessibilityValue(peak)));
        entry->addWidget(bar);
        entry->addWidget(plotLabel(bars.footer(peak), TextStyle::caption2, Tone::secondary, this));
        layout->addLayout(entry);
    }
}

} // namespace tallyvane
