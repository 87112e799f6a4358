/*
 * Keeps the usage history section in step with its data while reusing the charts where possible.
 * setHistory() first tries update(), which passes new plots to the existing charts, and falls back
 * to build(), which makes a fresh content widget and swaps it into the section's layout. The null
 * state of m_main stands for a history without rows, and m_additionalCharts runs parallel to
 * m_additionalWindows.
 */
#include "Tallyvane/Models/Plots/ModelUsageHistoryView.h"

#include <QVBoxLayout>

#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

ModelUsageHistoryView::ModelUsageHistoryView(const ModelUsageHistory& history, QWidget* parent)
    : AnalysisSection(QString::fromStdString(history.title()), new QWidget, std::nullopt, true, parent)
{
    // The section's layout holds the title, then the placeholder content that build() replaces.
    m_content = layout()->itemAt(1)->widget();
    build(history, false);
}

void ModelUsageHistoryView::setHistory(const ModelUsageHistory& history)
{
    titleLabel()->setText(QString::fromStdString(history.title()));
    // The expanded state is read before build() runs, because build() resets m_additional; an
    // opened group thus stays open across a rebuild. If update() gives up halfway, the charts it
    // had already changed are replaced too.
    if (!update(history))
        build(history, m_additional && m_additional->isExpanded());
}

bool ModelUsageHistoryView::update(const ModelUsageHistory& history)
{
    // The first test catches rows appearing or vanishing: with rows present and m_main null it
    // compares false with true and asks for a rebuild. A change among the main chart's own windows
    // is left for its setPlot() to refuse.
    if (history.rows.empty() != !m_main || history.additionalWindows() != m_additionalWindows)
        return false;
    if (!m_main)
        return true;
    if (!m_main->setPlot(history.mainPlot()))
        return false;
    for (std::size_t index = 0; index < m_additionalWindows.size(); ++index)
        if (!m_additionalCharts[index]->setPlot(history.additionalPlot(m_additionalWindows[index])))
            return false;
    return true;
}

void ModelUsageHistoryView::build(const ModelUsageHistory& history, bool expanded)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // These members refer to the old content. They must be cleared even when the new history is
    // empty, since update() and setHistory() read them as the present state.
    m_main = nullptr;
    m_additional = nullptr;
    m_additionalWindows.clear();
    m_additionalCharts.clear();
    if (history.rows.empty()) {
        layout->addWidget(plotLabel(history.emptyText(), TextStyle::callout, Tone::secondary, content));
    } else {
        m_main = new ModelWindowHistoryView(history.mainPlot(), content);
        layout->addWidget(m_main);
        m_additionalWindows = history.additionalWindows();
    }
    if (!m_additionalWindows.empty()) {
        const QString title = QString::fromStdString(history.additionalTitle());
        m_additional = new DisclosureButton(title, content);
        m_additional->setTitles(title, title, true);
        layout->addWidget(m_additional, 0, Qt::AlignLeft);
        auto* group = new QWidget(content);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(8);
        for (const auto& window : m_additionalWindows) {
            groupLayout->addWidget(plotLabel(window, TextStyle::headline, Tone::primary, group));
            m_additionalCharts.push_back(new ModelWindowHistoryView(history.additionalPlot(window), group));
            groupLayout->addWidget(m_additionalCharts.back());
        }
        // The button and the group are both set before the signal is connected, so the initial
        // state does not depend on the button emitting anything.
        m_additional->setExpanded(expanded);
        group->setVisible(expanded);
        QObject::connect(m_additional, &DisclosureButton::expandedChanged, group, &QWidget::setVisible);
        layout->addWidget(group);
    }
    // The content goes in only once it is complete, and the section's title stays where it is.
    replaceInLayout(*this->layout(), m_content, content);
    // After a rebuild in a visible section the new content needs showing; during construction it
    // appears with the section.
    if (isVisible())
        m_content->show();
}

} // namespace tallyvane
