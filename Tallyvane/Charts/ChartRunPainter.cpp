#include "Tallyvane/Charts/ChartRunPainter.h"

#include <QLineF>
#include <QTransform>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tallyvane/Charts/ChartColumnFill.h"

namespace tallyvane::ChartRunPainter {

namespace {

// The points of a run that fall into one pixel column (y grows downwards).
struct ColumnSpan {
    int x = 0;
    double first = 0;
    double last = 0;
    double top = 0;
    double bottom = 0;
    double baseBottom = 0;
};

// Far-off coordinates are held to a range every device clips, so they convert to int safely.
double held(double value)
{
    return std::clamp(value, -1e6, 1e6);
}

// The first pixel row whose centre lies at or below `y`.
int rowFromCentre(double y)
{
    return int(std::ceil(held(y) - 0.5));
}

// The pixel row that holds `y`.
int rowHolding(double y)
{
    return int(std::floor(held(y)));
}

std::vector<ColumnSpan> columnSpans(const QPolygonF& run, const QPolygonF& base)
{
    std::vector<ColumnSpan> spans;
    spans.reserve(std::size_t(run.size()));
    for (qsizetype i = 0; i < run.size(); ++i) {
        const int column = int(std::floor(held(run[i].x())));
        const double y = run[i].y();
        const double baseY = base.isEmpty() ? y : base[i].y();
        if (spans.empty() || spans.back().x != column) {
            spans.push_back({ column, y, y, y, y, baseY });
            continue;
        }
        ColumnSpan& span = spans.back();
        span.last = y;
        span.top = std::min(span.top, y);
        span.bottom = std::max(span.bottom, y);
        span.baseBottom = std::max(span.baseBottom, baseY);
    }
    return spans;
}

// The rows whose centres lie between the run and its base in each pixel column whose centre the
// run spans, both edges taken straight between their points.
std::vector<ChartColumnFill::Column> interpolatedColumns(const QPolygonF& run, const QPolygonF& base)
{
    std::vector<ChartColumnFill::Column> columns;
    const auto edgeAt = [](const QPolygonF& edge, qsizetype i, double x) {
        const QPointF a = edge[i];
        const QPointF b = edge[i + 1];
        return b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : a.y();
    };
    qsizetype segment = 0;
    const int first = int(std::ceil(held(run.first().x()) - 0.5));
    const int last = int(std::floor(held(run.last().x()) - 0.5));
    for (int x = first; x <= last && run.size() > 1; ++x) {
        const double centre = x + 0.5;
        while (segment + 2 < run.size() && run[segment + 1].x() < centre)
            ++segment;
        const double line = edgeAt(run, segment, centre);
        const double floor = edgeAt(base, segment, centre);
        columns.push_back({ x, rowFromCentre(std::min(line, floor)), rowFromCentre(std::max(line, floor)) });
    }
    return columns;
}

// Fills the columns `rows` picks from the run and base mapped to the device's pixels: on logical
// pixels, at twice the density, an edge without an outline could lie a whole device pixel from its
// place.
template <typename Rows>
void fillOnDevicePixels(QPainter& painter, const QPolygonF& run, const QPolygonF& base, const Rows& rows)
{
    const QTransform toDevice = painter.deviceTransform();
    const QTransform logical = painter.worldTransform();
    painter.setWorldTransform(toDevice.inverted() * logical);
    painter.drawRects(ChartColumnFill::rectangles(rows(toDevice.map(run), toDevice.map(base))));
    painter.setWorldTransform(logical);
}

// Qt blends fills row by row and hands long runs of rows to its thread pool, so one rectangle or
// stroke per pixel column costs far more than the pixels: both the fill and the line are drawn as
// the few wide rectangles their columns merge into, without antialiasing (the edges are vertical).
void paintDense(QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    if (!base.isEmpty()) {
        painter.setBrush(fill);
        // The rows whose centres lie between the base and the highest point.
        fillOnDevicePixels(painter, run, base, [](const QPolygonF& deviceRun, const QPolygonF& deviceBase) {
            std::vector<ChartColumnFill::Column> columns;
            for (const auto& span : columnSpans(deviceRun, deviceBase)) {
                const auto [low, high] = std::minmax(span.top, span.baseBottom);
                columns.push_back({ span.x, rowFromCentre(low), rowFromCentre(high) });
            }
            return columns;
        });
    }
    const auto spans = columnSpans(run, base);
    std::vector<ChartColumnFill::Column> columns;
    columns.reserve(spans.size());
    // The line covers each column from its highest to its lowest point and reaches halfway to its
    // neighbours' ends, as a one-pixel connector between them would. Columns that are not
    // neighbours get a real connector.
    QVector<QLineF> connectors;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ColumnSpan& span = spans[i];
        double low = span.top;
        double high = span.bottom;
        const auto reach = [&](double middle) {
            low = std::min(low, middle);
            high = std::max(high, middle);
        };
        if (i > 0 && spans[i - 1].x + 1 == span.x)
            reach((spans[i - 1].last + span.first) / 2);
        if (i + 1 < spans.size() && spans[i + 1].x == span.x + 1)
            reach((span.last + spans[i + 1].first) / 2);
        columns.push_back({ span.x, rowHolding(low), rowHolding(high) + 1 });
        if (i + 1 < spans.size() && spans[i + 1].x != span.x + 1)
            connectors << QLineF(span.x + 0.5, span.last, spans[i + 1].x + 0.5, spans[i + 1].first);
    }
    painter.setBrush(pen.color());
    painter.drawRects(ChartColumnFill::rectangles(columns));
    painter.setBrush(Qt::NoBrush);
    if (!connectors.isEmpty()) {
        QPen thin = pen;
        thin.setWidthF(1);
        thin.setCosmetic(true);
        painter.setPen(thin);
        painter.drawLines(connectors);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void paintSparse(QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill)
{
    if (!base.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The outline is stroked antialiased on top, so the fill needs no antialiasing. A thin band
        // crosses each row many times: as a polygon, its rows come in more spans than Qt blends
        // without its thread pool, while as columns merged into rectangles they never do.
        painter.setRenderHint(QPainter::Antialiasing, false);
        fillOnDevicePixels(painter, run, base, interpolatedColumns);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // One stroke for the whole run: pieces that only share their end points leave a seam of
    // half-covered pixels where they meet, and a dash pattern would start again at each piece.
    painter.drawPolyline(run);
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
