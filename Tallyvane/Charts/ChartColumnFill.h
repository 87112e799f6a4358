#pragma once

#include <QRect>
#include <QVector>

#include <span>

namespace tallyvane::ChartColumnFill {

// The pixel rows [top, bottom) a fill covers in one pixel column.
struct Column {
    int x = 0;
    int top = 0;
    int bottom = 0;
};

// Disjoint rectangles, at most 64 rows tall, that cover exactly the given columns (in ascending x,
// at most one each). Qt blends a fill row by row, so one pixel column costs a call per row;
// merging neighbouring columns into wide rectangles costs a call per row of each rectangle, which
// for a chart's envelope is about its total rise and fall instead of its area.
QVector<QRect> rectangles(std::span<const Column> columns);

// Qt hands a fill of 96 rows or more to its thread pool, which costs more to wake than a chart's
// rows cost to blend: the rows a fill may cover in one call.
inline constexpr int kBandRows = 64;

// Appends `rect` cut into pieces of at most kBandRows rows.
void appendBands(QVector<QRect>& out, const QRect& rect);

} // namespace tallyvane::ChartColumnFill
