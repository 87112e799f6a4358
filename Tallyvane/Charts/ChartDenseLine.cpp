#include "Tallyvane/Charts/ChartDenseLine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tallyvane::ChartDenseLine {

namespace {

// The part of the line inside one pixel column: its highest and lowest y and the length along the
// line where it enters and leaves.
struct Piece {
    double top = INFINITY;
    double bottom = -INFINITY;
    double from = INFINITY;
    double to = -INFINITY;

    void add(double y, double along)
    {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        from = std::min(from, along);
        to = std::max(to, along);
    }
};

// Far-off coordinates are held to a range every device clips, so they convert to int safely.
double bounded(double value)
{
    return std::clamp(value, -1e6, 1e6);
}

// Whether the length `along` the line falls on a dash.
bool onDash(const std::vector<double>& dashes, double period, double along)
{
    double phase = std::fmod(along, period);
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (phase < dashes[i])
            return i % 2 == 0;
        phase -= dashes[i];
    }
    return false;
}

// Whether the stretch [from, to] along the line meets a dash.
bool touchesDash(const std::vector<double>& dashes, double period, double from, double to)
{
    double at = from - std::fmod(from, period);
    for (std::size_t i = 0; at < to; i = (i + 1) % dashes.size()) {
        const double next = at + dashes[i];
        if (i % 2 == 0 && next > from)
            return true;
        at = next;
    }
    return false;
}

// Whether the line is drawn in a column it crosses from `from` to `to` along its length: a column
// crossed level is decided by its middle, so dashes keep their lengths; a steep one wherever it meets
// a dash, so no rise or fall is lost.
bool drawnInColumn(const std::vector<double>& dashes, double period, double from, double to)
{
    return onDash(dashes, period, (from + to) / 2) || (to - from >= 2 && touchesDash(dashes, period, from, to));
}

std::vector<Piece> pieces(const QPolygonF& run, int first)
{
    std::vector<Piece> result;
    const auto pieceAt = [&](double x) -> Piece& {
        const auto index = std::size_t(std::max(0, int(std::floor(bounded(x))) - first));
        if (index >= result.size())
            result.resize(index + 1);
        return result[index];
    };
    pieceAt(run.first().x()).add(run.first().y(), 0);
    double along = 0;
    for (qsizetype i = 0; i + 1 < run.size(); ++i) {
        const QPointF a(bounded(run[i].x()), bounded(run[i].y()));
        const QPointF b(bounded(run[i + 1].x()), bounded(run[i + 1].y()));
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // The segment is cut at each column edge it crosses.
        double x = a.x();
        while (true) {
            const double edge = std::min(b.x(), std::floor(x) + 1);
            const double t0 = b.x() > a.x() ? (x - a.x()) / (b.x() - a.x()) : 0;
            const double t1 = b.x() > a.x() ? (edge - a.x()) / (b.x() - a.x()) : 1;
            Piece& piece = pieceAt(x);
            piece.add(a.y() + (b.y() - a.y()) * t0, along + length * t0);
            piece.add(a.y() + (b.y() - a.y()) * t1, along + length * t1);
            if (edge >= b.x())
                break;
            x = edge;
        }
        along += length;
    }
    return result;
}

} // namespace

std::vector<ChartColumnFill::Column> columns(const QPolygonF& run, double width, const std::vector<double>& dashes)
{
    std::vector<ChartColumnFill::Column> result;
    if (run.isEmpty())
        return result;
    const int first = int(std::floor(bounded(run.first().x())));
    const auto found = pieces(run, first);
    const double period = std::accumulate(dashes.begin(), dashes.end(), 0.0);
    const bool dashed = dashes.size() >= 2 && period > 0;
    const double half = std::max(width, 1.0) / 2;
    // The rows whose centres lie within half the width of the line; at least the row holding it.
    std::vector<ChartColumnFill::Column> own;
    std::vector<bool> drawn;
    own.reserve(found.size());
    drawn.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Piece& piece = found[i];
        const bool present = piece.top <= piece.bottom;
        drawn.push_back(present && (!dashed || drawnInColumn(dashes, period, piece.from, piece.to)));
        int top = present ? int(std::ceil(piece.top - half - 0.5)) : 0;
        int bottom = present ? int(std::ceil(piece.bottom + half - 0.5)) : 0;
        if (present && bottom <= top) {
            top = int(std::floor((piece.top + piece.bottom) / 2));
            bottom = top + 1;
        }
        own.push_back({ first + int(i), top, bottom });
    }
    // A steep line is as wide across as a level one is tall: each column takes its neighbours'
    // rows within half the width, inside the same dash.
    const int reach = int(std::floor((std::max(width, 1.0) - 1) / 2 + 1e-9));
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (!drawn[i])
            continue;
        ChartColumnFill::Column column = own[i];
        for (int side : { -1, 1 })
            for (int step = 1; step <= reach; ++step) {
                const auto j = std::ptrdiff_t(i) + side * step;
                if (j < 0 || std::size_t(j) >= own.size() || !drawn[std::size_t(j)])
                    break;
                column.top = std::min(column.top, own[std::size_t(j)].top);
                column.bottom = std::max(column.bottom, own[std::size_t(j)].bottom);
            }
        result.push_back(column);
    }
    return result;
}

} // namespace tallyvane::ChartDenseLine
