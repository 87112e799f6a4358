#include "Tallyvane/Models/Plots/ModelReadingDetailsView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/SegmentedPicker.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"

namespace tallyvane {

namespace {

QTableWidget* detailsTable(
    const ModelReadingDetails::Table& table, const std::vector<int>& widths, int height, QWidget* parent)
{
    auto* widget = new QTableWidget(int(table.rows.size()), int(table.columns.size()), parent);
    QStringList headers;
    for (const auto& column : table.columns)
        headers << QString::fromStdString(column);
    widget->setHorizontalHeaderLabels(headers);
    widget->verticalHeader()->hide();
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionMode(QAbstractItemView::NoSelection);
    widget->setFixedHeight(height);
    for (std::size_t column = 0; column < widths.size(); ++column)
        widget->setColumnWidth(int(column), widths[column]);
    widget->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t row = 0; row < table.rows.size(); ++row)
        for (std::size_t column = 0; column < table.rows[row].size(); ++column)
            widget->setItem(
                int(row), int(column), new QTableWidgetItem(QString::fromStdString(table.rows[row][column])));
    return widget;
}

} // namespace

ModelReadingDetailsView::ModelReadingDetailsView(ModelReadingDetails details, Sources sources, QWidget* parent)
    : QWidget(parent)
    , m_details(std::move(details))
    , m_sources(sources)
    , m_picker(new SegmentedPicker(QStringLiteral("Reading detail"),
          { { "current", "Current limits" }, { "readings", "Readings" }, { "status", "Refreshes" } }, this))
    , m_content(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_picker->setMaximumWidth(420);
    layout->addWidget(m_picker, 0, Qt::AlignLeft);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    layout->addWidget(m_content);
    connect(m_picker, &SegmentedPicker::picked, this, [this](const std::string& page) { showPage(page); });
    showPage("current");
}

void ModelReadingDetailsView::showPage(const std::string& page)
{
    m_picker->setCurrent(page);
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    clearLayout(layout);
    m_table = nullptr;
    if (page == "readings") {
        m_table = detailsTable(m_details.readings(m_sources.recorded), { 120, 60, 130, 130, 130, 120 }, 320, m_content);
        layout->addWidget(m_table);
        return;
    }
    if (page == "status") {
        layout->addWidget(
            plotLabel(m_details.refreshSummary(m_sources.journal), TextStyle::callout, Tone::primary, m_content));
        m_table = detailsTable(m_details.refreshes(m_sources.journal), { 170, 100, 80 }, 240, m_content);
        layout->addWidget(m_table);
        return;
    }
    const auto lines = m_details.currentLimits(m_sources.readings);
    if (lines.empty()) {
        layout->addWidget(plotLabel(ModelReadingDetails::kNoReadingText, TextStyle::body, Tone::secondary, m_content));
        return;
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < int(lines.size()); ++row) {
        grid->addWidget(plotLabel(lines[std::size_t(row)].label, TextStyle::body, Tone::secondary, m_content), row, 0);
        grid->addWidget(plotLabel(lines[std::size_t(row)].value, TextStyle::body, Tone::primary, m_content), row, 1);
    }
    layout->addLayout(grid);
}

} // namespace tallyvane
