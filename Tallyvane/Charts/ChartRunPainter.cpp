#include "Tallyvane/Charts/ChartRunPainter.h"

#include <QTransform>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tallyvane/Charts/ChartColumnFill.h"
#include "Tallyvane/Charts/ChartDenseLine.h"

namespace tallyvane::ChartRunPainter {

namespace {

// The points of a run that fall into one pixel column (y grows downwards).
struct ColumnSpan {
    int x = 0;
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

std::vector<ColumnSpan> columnSpans(const QPolygonF& run, const QPolygonF& base)
{
    std::vector<ColumnSpan> spans;
    spans.reserve(std::size_t(run.size()));
    for (qsizetype i = 0; i < run.size(); ++i) {
        const int column = int(std::floor(held(run[i].x())));
        const double y = run[i].y();
        const double baseY = base.isEmpty() ? y : base[i].y();
        if (spans.empty() || spans.back().x != column) {
            spans.push_back({ column, y, y, baseY });
            continue;
        }
        ColumnSpan& span = spans.back();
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

// The pen's on and off lengths in device pixels; none for a solid pen.
std::vector<double> deviceDashes(const QPen& pen, double ratio)
{
    std::vector<double> lengths;
    if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
        return lengths;
    // Qt measures dashes in pen widths.
    const double unit = (pen.widthF() > 0 ? pen.widthF() : 1) * (pen.isCosmetic() ? 1 : ratio);
    for (const qreal length : pen.dashPattern())
        lengths.push_back(length * unit);
    return lengths;
}

// Qt blends fills row by row and hands long runs of rows to its thread pool, so one rectangle or
// stroke per pixel column costs far more than the pixels: both the fill and the line are drawn as
// the few wide rectangles their columns merge into, without antialiasing (the edges are vertical).
// The line keeps its width and dashes on the device's pixels.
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
    if (pen.style() != Qt::NoPen && pen.color().alpha() > 0) {
        const QTransform toDevice = painter.deviceTransform();
        const double ratio = std::hypot(toDevice.m11(), toDevice.m12());
        const double width = pen.widthF() > 0 ? pen.widthF() * (pen.isCosmetic() ? 1 : ratio) : 1;
        painter.setBrush(pen.color());
        fillOnDevicePixels(painter, run, base, [&](const QPolygonF& deviceRun, const QPolygonF&) {
            return ChartDenseLine::columns(deviceRun, width, deviceDashes(pen, ratio));
        });
    }
    painter.setBrush(Qt::NoBrush);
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
    // One point between gaps has no segment: the stroke of one point draws nothing, and the dense
    // painter's columns must not draw it as a dot where the sparse one draws nothing.
    if (run.size() < 2)
        return;
    if (dense)
        paintDense(painter, run, base, pen, fill);
    else
        paintSparse(painter, run, base, pen, fill);
}

} // namespace tallyvane::ChartRunPainter
