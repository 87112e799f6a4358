#include "Tallyvane/Bandwidth/Page/PageWidgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tallyvane::PageWidgets {

QLabel* label(const std::string& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* shown = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*shown, style, tone);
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
    auto* shown = new QTableWidget(int(rows.size()), int(titles.size()), parent);
    QStringList headers;
    for (const auto& title : titles)
        headers << QString::fromStdString(title);
    shown->setHorizontalHeaderLabels(headers);
    shown->verticalHeader()->hide();
    shown->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shown->setSelectionMode(QAbstractItemView::NoSelection);
    shown->setFixedHeight(height);
    shown->setFont(TextStyles::font(TextStyle::callout));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < titles.size(); ++c)
            shown->setItem(int(r), int(c), new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    shown->resizeColumnsToContents();
    shown->setColumnWidth(0, std::max(firstWidth, shown->columnWidth(0)));
    shown->horizontalHeader()->setStretchLastSection(true);
    return shown;
}

QWidget* metricGrid(const std::vector<QWidget*>& tiles, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i]->setParent(grid);
        tiles[i]->setMinimumWidth(120);
        layout->addWidget(tiles[i], 0, int(i), Qt::AlignTop);
        layout->setColumnStretch(int(i), 1);
    }
    return grid;
}

} // namespace tallyvane::PageWidgets
