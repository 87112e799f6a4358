/*
 * Lays tiles out row by row in a number of columns taken from the width or fixed in advance.
 * Adding a tile, or a resize that changes the column count, sends every tile through place again.
 * heightForWidth repeats the same arithmetic without touching the layout, so a parent can ask
 * about widths the grid does not have yet; the two must stay in step.
 */
#include "Tallyvane/System/Analysis/TileGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace tallyvane {

TileGrid::TileGrid(Columns columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(columns)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setVerticalSpacing(m_columns.rowSpacing);
    if (m_columns.fixed <= 0)
        m_layout->setHorizontalSpacing(m_columns.columnSpacing);
    // The columns follow the width, so the tiles placed now must not hold the grid at their width.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    place(columnsFor(width()));
}

int TileGrid::columnsFor(int width) const
{
    if (m_columns.fixed > 0)
        return m_columns.fixed;
    // The last column needs no spacing after it, so one spacing is added to the width before
    // dividing. With 120 and 12, a width of 384 gives 396 / 132 = 3 columns and 383 gives 2. A
    // narrower grid than one tile still gets one column, as place divides by the count.
    const int step = m_columns.minimumWidth + m_columns.columnSpacing;
    return std::max(1, (width + m_columns.columnSpacing) / step);
}

void TileGrid::addTile(QWidget* tile)
{
    // The grid becomes the owner and deletes its tiles with itself. m_tiles keeps plain pointers,
    // so a tile must live as long as the grid.
    tile->setParent(this);
    m_tiles.push_back(tile);
    place(columnsFor(width()));
}

QSize TileGrid::minimumSizeHint() const
{
    // Asks for the width of one adaptive column, not of the present ones, so that a parent can
    // narrow the grid and let the columns drop.
    return { m_columns.fixed > 0 ? m_columns.fixed * 10 : m_columns.minimumWidth, m_layout->minimumSize().height() };
}

QSize TileGrid::sizeHint() const
{
    return { m_layout->sizeHint().width(), m_layout->minimumSize().height() };
}

int TileGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Read back from the layout because a fixed grid leaves this spacing to the style, which may
    // answer with a negative number.
    const int spacing = std::max(0, m_layout->horizontalSpacing());
    // At width 400 with three columns 12 apart, each cell gets (400 - 24) / 3 = 125.
    const int cell = std::max(0, (width - (columns - 1) * spacing) / columns);
    int height = 0;
    for (std::size_t first = 0; first < m_tiles.size(); first += std::size_t(columns)) {
        int row = 0;
        for (std::size_t index = first; index < std::min(m_tiles.size(), first + std::size_t(columns)); ++index) {
            const QWidget* tile = m_tiles[index];
            if (!tile->isHidden())
                row = std::max(row, tile->hasHeightForWidth() ? tile->heightForWidth(cell) : tile->sizeHint().height());
        }
        // Spacing goes between rows only: rows of 40 and 60 with a spacing of 10 make 110.
        height += row + (first > 0 ? m_columns.rowSpacing : 0);
    }
    return height;
}

void TileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width());
    if (columns != m_columnCount)
        place(columns);
}

void TileGrid::place(int columns)
{
    m_columnCount = columns;
    for (QWidget* tile : m_tiles)
        m_layout->removeWidget(tile);
    // QGridLayout keeps its column count when tiles leave, so going from four columns to three
    // would otherwise leave the fourth stretched and empty.
    for (int column = 0; column < m_layout->columnCount(); ++column)
        m_layout->setColumnStretch(column, 0);
    for (std::size_t index = 0; index < m_tiles.size(); ++index)
        m_layout->addWidget(m_tiles[index], int(index) / columns, int(index) % columns, Qt::AlignTop);
    for (int column = 0; column < columns; ++column)
        m_layout->setColumnStretch(column, 1);
    // The height for the same width may have changed, so the parent layout has to ask again.
    updateGeometry();
}

} // namespace tallyvane
