#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;

namespace tallyvane {

// Tiles in rows, each filling its column: adaptive columns (as many of at least `minimumWidth` as fit,
// `columnSpacing` apart) or a fixed number of equal columns.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    struct Columns {
        int fixed = 0; // > 0: exactly this many columns
        int minimumWidth = 120;
        int columnSpacing = 12;
        int rowSpacing = 10;
    };

    explicit TileGrid(Columns columns, QWidget* parent = nullptr);

    void addTile(QWidget* tile);
    const std::vector<QWidget*>& tiles() const { return m_tiles; }
    int columnCount() const { return m_columnCount; }
    // The columns that fit a width.
    int columnsFor(int width) const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // A tile's wrapped detail makes its row taller where the columns are narrow.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int columns);

    Columns m_columns;
    QGridLayout* m_layout;
    std::vector<QWidget*> m_tiles;
    int m_columnCount = 0;
};

} // namespace tallyvane
