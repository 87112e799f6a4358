/*
 * Lays out a heading, a progress bar and a footer for each reset, then fills them from the given
 * figures. The constructor creates empty widgets and leaves all texts and values to setBars, so
 * the first showing and later updates take the same path. The number of entries is fixed at
 * construction.
 */
#include "Tallyvane/Models/Plots/ModelPeakBarsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

void setText(QLabel& label, const std::string& text)
{
    // An unchanged text keeps its layout.
    if (label.text() != QString::fromStdString(text))
        label.setText(QString::fromStdString(text));
}

} // namespace

ModelPeakBarsView::ModelPeakBarsView(const ModelPeakBars& bars, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const NamedColor& color = ModelWindowStyle::color(bars.kind);
    // The view owns the widgets as their parent; an entry only holds plain pointers for later
    // updates.
    for (std::size_t index = 0; index < bars.cycles.size(); ++index) {
        Entry entry;
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* header = new QHBoxLayout;
        entry.when = plotLabel({}, TextStyle::caption, Tone::primary, this);
        entry.when->setWordWrap(false);
        header->addWidget(entry.when);
        header->addStretch(1);
        entry.peak = plotLabel({}, TextStyle::callout, Tone::primary, this, QFont::DemiBold);
        header->addWidget(entry.peak);
        column->addLayout(header);
        entry.bar = new QProgressBar(this);
        entry.bar->setRange(0, 100);
        // The figure has its own label in the heading, so the bar shows none.
        entry.bar->setTextVisible(false);
        entry.bar->setFixedHeight(6);
        // The bar's own colour is set in its palette, which a change of appearance leaves alone.
        PaletteFollower::follow(*entry.bar, PaletteFollower::Aspect::content, [bar = entry.bar, &color] {
            // Starts from the bar's present palette and replaces the highlight alone, so its other
            // colours are kept.
            QPalette tint = bar->palette();
            tint.setColor(QPalette::Highlight, color.resolve());
            bar->setPalette(tint);
        });
        column->addWidget(entry.bar);
        entry.footer = plotLabel({}, TextStyle::caption2, Tone::secondary, this);
        column->addWidget(entry.footer);
        layout->addLayout(column);
        m_entries.push_back(entry);
    }
    setBars(bars);
}

bool ModelPeakBarsView::setBars(const ModelPeakBars& bars)
{
    // The count is checked before anything is written, so a refused call leaves no half-updated
    // bars. The caller then needs a new view for the new count.
    if (bars.cycles.size() != m_entries.size())
        return false;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        const auto& peak = bars.cycles[index];
        const Entry& entry = m_entries[index];
        setText(*entry.when, bars.header(peak));
        setText(*entry.peak, ModelPeakBars::peakText(peak));
        // The bar takes whole numbers from 0 to 100, so the peak is clamped and then rounded: 87.6
        // gives 88 and 104.2 gives 100. The label beside it is not clamped and would read 104%.
        entry.bar->setValue(int(std::lround(std::clamp(peak.peak, 0.0, 100.0))));
        entry.bar->setAccessibleName(QString::fromStdString(bars.accessibilityLabel(peak)));
        entry.bar->setAccessibleDescription(QString::fromStdString(ModelPeakBars::accessibilityValue(peak)));
        setText(*entry.footer, bars.footer(peak));
    }
    return true;
}

} // namespace tallyvane
