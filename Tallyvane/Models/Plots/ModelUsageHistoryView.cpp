#include "Tallyvane/Models/Plots/ModelUsageHistoryView.h"

#include <QVBoxLayout>

#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/Models/Plots/ModelWindowHistoryView.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

namespace {

constexpr const char* kMainChartName = "mainLimitChart";

QWidget* usageHistoryContent(const ModelUsageHistory& history)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (history.rows.empty()) {
        layout->addWidget(plotLabel(history.emptyText(), TextStyle::callout, Tone::secondary, content));
        return content;
    }
    auto* main = new ModelWindowHistoryView(history.mainPlot(), content);
    main->setObjectName(QString::fromLatin1(kMainChartName));
    layout->addWidget(main);
    const auto additional = history.additionalWindows();
    if (additional.empty())
        return content;
    const QString title = QString::fromStdString(history.additionalTitle());
    auto* more = new DisclosureButton(title, content);
    more->setTitles(title, title, true);
    layout->addWidget(more, 0, Qt::AlignLeft);
    auto* group = new QWidget(content);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(8);
    for (const auto& window : additional) {
        groupLayout->addWidget(plotLabel(window, TextStyle::headline, Tone::primary, group));
        groupLayout->addWidget(new ModelWindowHistoryView(history.additionalPlot(window), group));
    }
    group->setVisible(false);
    QObject::connect(more, &DisclosureButton::expandedChanged, group, &QWidget::setVisible);
    layout->addWidget(group);
    return content;
}

} // namespace

ModelUsageHistoryView::ModelUsageHistoryView(const ModelUsageHistory& history, QWidget* parent)
    : AnalysisSection(QString::fromStdString(history.title()), usageHistoryContent(history), std::nullopt, true, parent)
    , m_main(findChild<ModelWindowHistoryView*>(QString::fromLatin1(kMainChartName)))
    , m_additional(findChild<DisclosureButton*>())
{
}

} // namespace tallyvane
