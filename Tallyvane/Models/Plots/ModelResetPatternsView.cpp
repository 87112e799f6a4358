#include "Tallyvane/Models/Plots/ModelResetPatternsView.h"

#include <QVBoxLayout>

#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Models/Plots/ModelPeakBarsView.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

namespace {

QWidget* patternSection(const ModelResetPatterns::Section& section)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ModelPeakBarsView(section.shown, content));
    if (!section.earlier.cycles.empty()) {
        const QString title = QString::fromStdString(section.earlierTitle());
        auto* more = new DisclosureButton(title, content);
        more->setTitles(title, title, true);
        layout->addWidget(more, 0, Qt::AlignLeft);
        auto* earlier = new ModelPeakBarsView(section.earlier, content);
        earlier->setVisible(false);
        QObject::connect(more, &DisclosureButton::expandedChanged, earlier, &QWidget::setVisible);
        layout->addWidget(earlier);
    }
    return new AnalysisSection(QString::fromStdString(section.title), content, std::nullopt, true);
}

} // namespace

ModelResetPatternsView::ModelResetPatternsView(const ModelResetPatterns& patterns, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(plotLabel(ModelResetPatterns::kIntroduction, TextStyle::caption, Tone::secondary, this));
    if (!patterns.hasPeaks())
        layout->addWidget(plotLabel(ModelResetPatterns::kNoCyclesText, TextStyle::callout, Tone::secondary, this));
    for (const auto& section : patterns.sections())
        layout->addWidget(patternSection(section));
}

} // namespace tallyvane
