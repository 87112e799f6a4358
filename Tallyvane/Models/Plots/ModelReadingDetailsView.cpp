/*
 * Shows one of three detail pages under a segmented picker and redraws it with as little change as
 * possible. showPage builds the texts of the page, compares them with what is shown, and then does
 * nothing, updates the widgets in place, or clears and rebuilds the content. m_shown holds the
 * texts on screen, while the table, summary and label pointers refer to the widgets that show
 * them, so they must change together. refresh runs the same path for the current page.
 */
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

// The cells take the texts in place: a table shown again keeps its scroll position.
void fillTable(QTableWidget& widget, const ModelReadingDetails::Table& table)
{
    // Surplus rows are dropped here, and added rows start without items, which is why each cell is
    // checked below.
    widget.setRowCount(int(table.rows.size()));
    for (std::size_t row = 0; row < table.rows.size(); ++row)
        for (std::size_t column = 0; column < table.rows[row].size(); ++column) {
            const QString text = QString::fromStdString(table.rows[row][column]);
            // A cell that has an item only gets new text; otherwise a new item is made, and the
            // table takes ownership of it.
            if (auto* item = widget.item(int(row), int(column)))
                item->setText(text);
            else
                widget.setItem(int(row), int(column), new QTableWidgetItem(text));
        }
}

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
    // The last column takes whatever width is left over.
    widget->horizontalHeader()->setStretchLastSection(true);
    fillTable(*widget, table);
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
    // Fills the content at once, so m_shown is set from construction on.
    showPage("current");
}

void ModelReadingDetailsView::showPage(const std::string& page)
{
    m_picker->setCurrent(page);
    // Only the fields of the chosen page are filled below; the others stay empty, so comparing two
    // values is enough to detect a change.
    Shown shown { page, {}, {}, {} };
    if (page == "readings") {
        shown.table = m_details.readings(m_sources.recorded);
    } else if (page == "status") {
        shown.summary = m_details.refreshSummary(m_sources.journal);
        shown.table = m_details.refreshes(m_sources.journal);
    } else {
        // Any page name other than the two above ends up at the current limits.
        shown.lines = m_details.currentLimits(m_sources.readings);
    }
    // Nothing is shown before the first call, so this comparison is false then and the page gets
    // built.
    if (m_shown == shown)
        return;
    // showInPlace compares against the old m_shown, so that is replaced only after it succeeds.
    if (m_shown && showInPlace(shown)) {
        m_shown = std::move(shown);
        return;
    }
    // Stored before building, because the widgets below are made from m_shown; the local value is
    // moved from after this.
    m_shown = std::move(shown);
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    clearLayout(layout);
    // These pointers refer to the content just cleared. They also tell showInPlace what kind of
    // page is up, so a leftover one would send it down the wrong branch.
    m_table = nullptr;
    m_summary = nullptr;
    m_lineLabels.clear();
    if (page == "readings") {
        m_table = detailsTable(m_shown->table, { 120, 60, 130, 130, 130, 120 }, 320, m_content);
        layout->addWidget(m_table);
        return;
    }
    if (page == "status") {
        m_summary = plotLabel(m_shown->summary, TextStyle::callout, Tone::primary, m_content);
        layout->addWidget(m_summary);
        m_table = detailsTable(m_shown->table, { 170, 100, 80 }, 240, m_content);
        layout->addWidget(m_table);
        return;
    }
    const auto& lines = m_shown->lines;
    if (lines.empty()) {
        layout->addWidget(plotLabel(ModelReadingDetails::kNoReadingText, TextStyle::body, Tone::secondary, m_content));
        return;
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < int(lines.size()); ++row) {
        // Label and value are pushed in turn, so row 2 has its label at index 4 and its value at
        // index 5. showInPlace counts on this order.
        m_lineLabels.push_back(plotLabel(lines[std::size_t(row)].label, TextStyle::body, Tone::secondary, m_content));
        grid->addWidget(m_lineLabels.back(), row, 0);
        m_lineLabels.push_back(plotLabel(lines[std::size_t(row)].value, TextStyle::body, Tone::primary, m_content));
        grid->addWidget(m_lineLabels.back(), row, 1);
    }
    layout->addLayout(grid);
}

bool ModelReadingDetailsView::showInPlace(const Shown& shown)
{
    // Another page has other widgets, so it has to be rebuilt.
    if (shown.page != m_shown->page)
        return false;
    if (m_table) {
        if (shown.table.columns != m_shown->table.columns)
            return false;
        fillTable(*m_table, shown.table);
        // Only the refreshes page has a summary above its table.
        if (m_summary)
            m_summary->setText(QString::fromStdString(shown.summary));
        return true;
    }
    // Each line needs two labels, so three lines fit only six. No lines at all calls for the "no
    // reading" message, which needs a rebuild.
    if (shown.lines.empty() || shown.lines.size() * 2 != m_lineLabels.size())
        return false;
    for (std::size_t row = 0; row < shown.lines.size(); ++row) {
        m_lineLabels[2 * row]->setText(QString::fromStdString(shown.lines[row].label));
        m_lineLabels[2 * row + 1]->setText(QString::fromStdString(shown.lines[row].value));
    }
    return true;
}

void ModelReadingDetailsView::refresh()
{
    // The conditional yields a copy of the page name. showPage replaces m_shown and goes on
    // reading its argument, so a reference into m_shown would change under it.
    showPage(m_shown ? m_shown->page : std::string("current"));
}

} // namespace tallyvane
