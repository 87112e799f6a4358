#include "Tallyvane/Charts/ChartRunPainter.h"

#include <QLineF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tallyvane::ChartRunPainter {

namespace {

// The points of a run that fall into one pixel column (y grows downwards).
struct ColumnSpan {
    double x = 0;
    double first = 0;
    double last = 0;
    double top = 0;
    double bottom = 0;
    double baseBottom = 0;
};

std::vector<ColumnSpan> columnSpans(const QPolygonF& run, const QPolygonF& base)
{
    std::vector<ColumnSpan> spans;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const double column = std::floor(run[i].x());
        const double baseY = base.isEmpty() ? run[i].y() : base[i].y();
        if (spans.empty() || spans.back().x != column + 0.5) {
            spans.push_back({ column + 0.5, run[i].y(), run[i].y(), run[i].y(), run[i].y(), baseY });
            continue;
        }
        ColumnSpan& span = spans.back();
        span.last = run[i].y();
        span.top = std::min(span.top, run[i].y());
        span.bottom = std::max(span.bottom, run[i].y());
        span.baseBottom = std::max(span.baseBottom, baseY);
    }
    return spans;
}

void paintDense(QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill)
{
    const auto spans = columnSpans(run, base);
    // Within a column the run's strokes are vertical: antialiasing adds nothing, and a one-pixel
    // cosmetic pen takes Qt's fast line path.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!base.isEmpty()) {
        QVector<QLineF> strokes;
        strokes.reserve(qsizetype(spans.size()));
        for (const auto& span : spans)
            strokes << QLineF(span.x, span.baseBottom, span.x, span.top);
        painter.setPen(QPen(fill, 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(strokes);
    }
    // Each column's span is a one-pixel rectangle (filled far faster than a stroked line); the
    // connectors between neighbouring columns are short lines.
    QVector<QRectF> columns;
    QVector<QLineF> connectors;
    columns.reserve(qsizetype(spans.size()));
    connectors.reserve(qsizetype(spans.size()));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        columns << QRectF(spans[i].x - 0.5, spans[i].top, 1, spans[i].bottom - spans[i].top + 1);
        if (i + 1 < spans.size())
            connectors << QLineF(spans[i].x, spans[i].last, spans[i + 1].x, spans[i + 1].first);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawRects(columns);
    QPen thin = pen;
    thin.setWidthF(1);
    thin.setCosmetic(true);
    painter.setPen(thin);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(connectors);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void paintSparse(QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill)
{
    if (!base.isEmpty()) {
        QPolygonF shape = run;
        for (auto it = base.crbegin(); it != base.crend(); ++it)
            shape << *it;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The outline is stroked antialiased on top, so the fill needs no antialiasing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawPolygon(shape);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt's antialiased stroker slows down sharply on long polylines; short runs that share their
    // end points look the same and paint in linear time.
    constexpr qsizetype kStrokeRun = 64;
    for (qsizetype first = 0; first < run.size(); first += kStrokeRun) {
        painter.drawPolyline(run.constData() + first, int(std::min(kStrokeRun + 1, run.size() - first)));
        if (first + kStrokeRun + 1 >= run.size())
            break;
    }
}

} // namespace

void paint(
    QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill, bool dense)
{
    if (run.isEmpty())
        return;
    if (dense)
        paintDense(painter, run, base, pen, fill);
    else
        paintSparse(painter, run, base, pen, fill);
}

} // namespace tallyvane::ChartRunPainter
