/*
 * Sweeps the columns from left to right while a deque of open bands, stacked from top to bottom,
 * tiles the rows of the previous column. Where a column covers fewer rows than the one before, the
 * bands outside it become finished rectangles; where it covers more, new bands open at either end.
 * Finished rectangles pass through appendBands, which limits their height.
 */
#include "Tallyvane/Charts/ChartColumnFill.h"

#include <algorithm>
#include <deque>

namespace tallyvane::ChartColumnFill {

namespace {

// Rows [top, bottom) covered since column `start`; the open bands stack from top to bottom and
// together cover the previous column.
struct Band {
    int top;
    int bottom;
    int start;
};

} // namespace

QVector<QRect> rectangles(std::span<const Column> columns)
{
    QVector<QRect> result;
    std::deque<Band> open;
    const auto close = [&](const Band& band, int end) {
        // A band trimmed at the top and again at the bottom of the same column has start equal to
        // end and yields nothing.
        if (end > band.start)
            appendBands(result, QRect(band.start, band.top, end - band.start, band.bottom - band.top));
    };
    int previous = 0;
    for (const Column& column : columns) {
        if (column.x != previous + 1 || column.top >= column.bottom) {
            for (const Band& band : open)
                close(band, previous + 1);
            open.clear();
        }
        previous = column.x;
        if (column.top >= column.bottom)
            continue;
        // Bands reaching above or below this column end here; what overlaps it goes on as a new band.
        while (!open.empty() && open.front().top < column.top) {
            const Band band = open.front();
            open.pop_front();
            close(band, column.x);
            if (band.bottom > column.top) {
                open.push_front({ column.top, band.bottom, column.x });
                break;
            }
        }
        while (!open.empty() && open.back().bottom > column.bottom) {
            const Band band = open.back();
            open.pop_back();
            close(band, column.x);
            if (band.top < column.bottom) {
                open.push_back({ band.top, column.bottom, column.x });
                break;
            }
        }
        if (open.empty()) {
            open.push_back({ column.top, column.bottom, column.x });
            continue;
        }
        // With rows 3 to 10 open, a column covering 1 to 12 adds bands 1 to 3 and 10 to 12, and
        // the old band runs on uncut.
        if (column.top < open.front().top)
            open.push_front({ column.top, open.front().top, column.x });
        if (column.bottom > open.back().bottom)
            open.push_back({ open.back().bottom, column.bottom, column.x });
    }
    for (const Band& band : open)
        close(band, previous + 1);
    return result;
}

void appendBands(QVector<QRect>& out, const QRect& rect)
{
    if (rect.width() <= 0)
        return;
    // QRect::bottom() is the last row inside, hence the + 1: 150 rows become 64, 64 and 22.
    for (int top = rect.top(); top <= rect.bottom(); top += kBandRows)
        out << QRect(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top));
}

} // namespace tallyvane::ChartColumnFill
