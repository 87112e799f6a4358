/*
 * Shows the introduction and one panel per section, and remembers each section's bars so that
 * later figures can go into them. setPatterns() compares the new sections with m_sections and
 * offers the figures to the held views; when the structure differs or a view refuses, it empties
 * the layout and build() makes everything again. build() only appends, and it needs the layout
 * that the constructor installs.
 */
#include "Tallyvane/Models/Plots/ModelResetPatternsView.h"

#include <QVBoxLayout>

#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Models/Plots/ModelPeakBarsView.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

ModelResetPatternsView::ModelResetPatternsView(const ModelResetPatterns& patterns, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    build(patterns, patterns.sections());
}

void ModelResetPatternsView::setPatterns(const ModelResetPatterns& patterns)
{
    const auto sections = patterns.sections();
    const auto same = [&] {
        // The sizes are compared first because the loop indexes m_sections with the new sections'
        // positions.
        if (patterns.hasPeaks() != m_hasPeaks || sections.size() != m_sections.size())
            return false;
        for (std::size_t index = 0; index < sections.size(); ++index) {
            const auto& held = m_sections[index];
            const auto& section = sections[index];
            // The earlier view exists exactly when the section had earlier cycles. Going from
            // eight cycles to nine makes earlier non-empty while the held pointer is null, so the
            // sections are rebuilt.
            if (section.title != held.title || section.earlier.cycles.empty() != !held.earlier)
                return false;
            // A refusal can come after earlier sections already took their new figures; the
            // rebuild that follows replaces those views as well.
            if (!held.shown->setBars(section.shown) || (held.earlier && !held.earlier->setBars(section.earlier)))
                return false;
        }
        return true;
    };
    if (same())
        return;
    clearLayout(layout());
    build(patterns, sections);
}

void ModelResetPatternsView::build(
    const ModelResetPatterns& patterns, const std::vector<ModelResetPatterns::Section>& sections)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The entries point at the previous build's widgets, so they go before new ones are recorded.
    m_sections.clear();
    m_hasPeaks = patterns.hasPeaks();
    layout->addWidget(plotLabel(ModelResetPatterns::kIntroduction, TextStyle::caption, Tone::secondary, this));
    if (!m_hasPeaks)
        layout->addWidget(plotLabel(ModelResetPatterns::kNoCyclesText, TextStyle::callout, Tone::secondary, this));
    for (const auto& section : sections) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        Shown shown { section.title, new ModelPeakBarsView(section.shown, content), nullptr };
        column->addWidget(shown.shown);
        if (!section.earlier.cycles.empty()) {
            const QString title = QString::fromStdString(section.earlierTitle());
            auto* more = new DisclosureButton(title, content);
            more->setTitles(title, title, true);
            column->addWidget(more, 0, Qt::AlignLeft);
            shown.earlier = new ModelPeakBarsView(section.earlier, content);
            // Hidden explicitly, so that showing the panel does not reveal these bars; the
            // button's signal does. A rebuild starts them hidden again.
            shown.earlier->setVisible(false);
            QObject::connect(more, &DisclosureButton::expandedChanged, shown.earlier, &QWidget::setVisible);
            column->addWidget(shown.earlier);
        }
        auto* panel = new AnalysisSection(QString::fromStdString(section.title), content, std::nullopt, true, this);
        layout->addWidget(panel);
        // Qt does not show a child at once when it is added to a visible parent. During
        // construction the view is not visible yet, and the panel appears together with it.
        if (isVisible())
            panel->show();
        m_sections.push_back(shown);
    }
}

} // namespace tallyvane
