/*
 * Builds the labels, columns, tables and metric tiles of the bandwidth pages and changes them in
 * place when new values arrive. A table is made empty and then filled by the same function that
 * later refreshes it, so both paths give the same cells and widths. Tiles and cells that already
 * exist are reused, which keeps scroll positions and avoids rebuilding widgets.
 */
#include "Tallyvane/Bandwidth/Page/PageWidgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Kit/AnalysisBlocks.h"

namespace tallyvane {

MetricGrid::MetricGrid(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
}

void MetricGrid::setTiles(const std::vector<Tile>& tiles)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    while (m_tiles.size() > tiles.size()) {
        // A grid layout keeps the stretch of a column after its widget is gone, so it is reset, or
        // the remaining tiles would share the width with an empty column. The index is that of the
        // last tile and must be read before pop_back.
        grid->setColumnStretch(int(m_tiles.size() - 1), 0);
        delete m_tiles.back();
        m_tiles.pop_back();
    }
    while (m_tiles.size() < tiles.size()) {
        auto* tile = new AnalysisMetric(QString(), QString(), QString(), nullptr, this);
        tile->setMinimumWidth(120);
        // The column is the tile count before this tile is added, so tiles fill columns 0, 1, 2
        // and so on without holes.
        grid->addWidget(tile, 0, int(m_tiles.size()), Qt::AlignTop);
        grid->setColumnStretch(int(m_tiles.size()), 1);
        m_tiles.push_back(tile);
    }
    for (std::size_t i = 0; i < tiles.size(); ++i)
        m_tiles[i]->setFigures(QString::fromStdString(tiles[i].title), QString::fromStdString(tiles[i].value),
            QString::fromStdString(tiles[i].detail), tiles[i].color);
}

} // namespace tallyvane

namespace tallyvane::PageWidgets {

QLabel* label(const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight)
{
    auto* shown = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*shown, style, tone, weight);
    shown->setWordWrap(true);
    return shown;
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QTableWidget* table(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows,
    int height, int firstWidth, QWidget* parent)
{
    auto* shown = new QTableWidget(0, int(titles.size()), parent);
    QStringList headers;
    for (const auto& title : titles)
        headers << QString::fromStdString(title);
    shown->setHorizontalHeaderLabels(headers);
    shown->verticalHeader()->hide();
    shown->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shown->setSelectionMode(QAbstractItemView::NoSelection);
    shown->setFixedHeight(height);
    shown->setFont(TextStyles::font(TextStyle::callout));
    shown->horizontalHeader()->setStretchLastSection(true);
    // Filled last, because the columns are sized to their text and the font must already be set.
    fillTable(shown, rows, firstWidth);
    return shown;
}

void fillTable(QTableWidget* table, const std::vector<std::vector<std::string>>& rows, int firstWidth)
{
    const int columns = table->columnCount();
    bool changed = table->rowCount() != int(rows.size());
    table->setRowCount(int(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) {
            // A row shorter than the header gets empty cells, and cells beyond the last column are
            // ignored.
            const QString text
                = std::size_t(c) < rows[r].size() ? QString::fromStdString(rows[r][std::size_t(c)]) : QString();
            auto* item = table->item(int(r), c);
            if (!item) {
                table->setItem(int(r), c, new QTableWidgetItem(text));
                changed = true;
            } else if (item->text() != text) {
                item->setText(text);
                changed = true;
            }
        }
    // With the same texts as before, the widths are left alone, so a column the user dragged keeps
    // its width.
    if (!changed)
        return;
    table->resizeColumnsToContents();
    table->setColumnWidth(0, std::max(firstWidth, table->columnWidth(0)));
}

} // namespace tallyvane::PageWidgets
