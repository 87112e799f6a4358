#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Charts/MeterChartStyle.h"

class QWidget;

namespace tallyvane {

class ChartView;

// Renders charts into images as a screen of a given pixel ratio and appearance would show them, and
// measures what was drawn: dash lengths along a rule, lines across the plot, the colour of a region,
// the ink of a label. Coordinates given to the measurements are in the image's device pixels.
namespace ChartPixels {

struct Look {
    Appearance appearance = Appearance::light;
    double ratio = 1;

    std::string name() const;
};

// Light and dark at 1x and 2x.
inline constexpr std::array<Look, 4> kLooks { { { Appearance::light, 1 }, { Appearance::dark, 1 },
    { Appearance::light, 2 }, { Appearance::dark, 2 } } };

// The application palette of an appearance, kept while the scope lives.
class AppearanceScope {
public:
    explicit AppearanceScope(Appearance appearance);
    ~AppearanceScope();
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;

private:
    QPalette m_former;
};

QPalette palette(Appearance appearance);

// `widget` rendered at the look's pixel ratio over its window colour; the caller holds the
// appearance's palette.
QImage render(QWidget& widget, double ratio);

// A chart of `content`, `size` points large, set up by `setup` and rendered in `look` (its palette
// is applied for the rendering). `chart`, when given, receives the view for its geometry.
QImage renderChart(const ChartContent& content, QSize size, Look look,
    const std::function<void(ChartView&)>& setup = {}, QRectF* plot = nullptr);

// Where a bar stands against the value axis's last mark, in device rows of `content` rendered as
// renderChart does (and kept as `name`): the first row from the top that a line crosses from side
// to side of the plot, and the top of the bar around data x `barX`, whose ink is far stronger than
// a grid line's. -1 for what is not drawn.
struct BarAgainstGrid {
    int gridTop = -1;
    int barTop = -1;
};
BarAgainstGrid barAgainstGrid(const ChartContent& content, QSize size, Look look, double barX, const std::string& name);

// A view built in the other appearance and then switched live to `to` (the desktop turning light or
// dark while the program runs), beside the same view built fresh in `to`: the number of pixels
// where the two pictures differ by more than `tolerance` in a channel. `build` makes the view, shown
// at `size`. Both pictures are kept (see `keep`) as `name` "switched"/"fresh" and the appearance.
// `desktop`, when given, makes the desktop's palette out of each appearance's (its link colours).
int pixelsUnlikeFresh(Appearance to, QSize size, const std::function<std::unique_ptr<QWidget>()>& build,
    const std::string& name, const std::function<QPalette(QPalette)>& desktop = {}, int tolerance = 8);

// Content built in the other appearance and painted in `look` (the desktop turning light or dark
// while the chart is shown: the view keeps its content), beside content built fresh in `look`: the
// number of pixels where the two charts, `size` points large, differ by more than `tolerance` in a
// channel. `build` runs under the palette of the appearance it builds in. The switched picture is
// kept as `name` "switched" and the look.
int contentUnlikeFresh(
    const std::function<ChartContent()>& build, QSize size, Look look, const std::string& name, int tolerance = 2);

// The number of pixels where two pictures of one size differ by more than `tolerance` in a channel;
// every pixel when their sizes differ.
int pixelsUnlike(const QImage& one, const QImage& other, int tolerance = 8);

// Writes `image` as `name`.png (spaces as dashes) into the folder TALLYVANE_PIXEL_SHOTS names, so
// the crops a test measured can be looked at; nothing when it is not set.
void keep(const QImage& image, const std::string& name);

// Whether a pixel differs from `background` by more than `tolerance` in any channel.
bool inked(const QImage& image, QPoint pixel, QColor background, int tolerance = 24);

// Runs of inked and bare pixels along a column (x fixed, y from `from` to `to` exclusive) or a row.
struct Run {
    bool inked = false;
    int length = 0;
};
// A pixel counts as inked past `tolerance` (grid lines, at about 25, stay bare above it).
std::vector<Run> runsAlongColumn(const QImage& image, int x, int from, int to, QColor background, int tolerance = 24);
std::vector<Run> runsAlongRow(const QImage& image, int y, int from, int to, QColor background, int tolerance = 24);
// The row within `reach` of `y` with the most inked pixels from `from` to `to`.
int inkiestRow(const QImage& image, int y, int from, int to, QColor background, int tolerance = 24, int reach = 1);
// The inked pixel of `region` that differs most from `background`; invalid when none is inked.
QColor strongestInk(const QImage& image, QRect region, QColor background);
// The inked and bare lengths of a dashed rule, leaving out the first and last runs (cut by the
// ends); an empty list for a solid or absent rule.
std::vector<int> innerDashLengths(const std::vector<Run>& runs);

// The share of pixels from `from` to `to` on row `y` (or any row within `reach` of it) inked.
double rowCoverage(const QImage& image, int y, int from, int to, QColor background, int reach = 1);

// How much of `paint` a level line lays over `background` near row `y`: per column from `from` to
// `to`, the opacities of the rows within `reach` added up, averaged over the columns. A line of
// opacity a and t device pixels weighs a × t wherever it falls between rows.
double levelLineWeight(const QImage& image, int y, int from, int to, QColor background, QColor paint, int reach = 2);

// The area in device pixels that a rounded `corner` takes from the filled rectangle `bar` (device
// pixels): what a square corner with the same edges would cover in the `size` by `size` block at
// that corner, less what is covered there, coverage measured against the bar's colour inside. A
// corner of radius r takes (1 - π/4) r², a square one nothing, wherever its edges fall.
double cornerCut(const QImage& image, QRectF bar, Qt::Corner corner, QColor background, int size);

// The mean colour of a region.
QColor meanColor(const QImage& image, QRect region);
// The opacity at which `paint` over `background` gives `seen`, from the channel that differs most.
double opacityOver(QColor seen, QColor background, QColor paint);
// The area in device pixels `paint` covers in `region`, each pixel counted by its opacity over
// `background`: a symbol's drawn area, edges included.
double coveredArea(const QImage& image, QRect region, QColor background, QColor paint);

// The bounding box of the inked pixels in `region`; empty when nothing is drawn there.
QRect inkBounds(const QImage& image, QRect region, QColor background, int tolerance = 24);

// The topmost and lowest rows of `region` holding a pixel within `tolerance` of `paint` in every
// channel; (INT_MAX, -1) when there is none: how far a series reaches up and down.
std::pair<int, int> rowsOf(const QImage& image, QRect region, QColor paint, int tolerance = 60);

// The middle rows of the first and the last run of inked rows in `region`: in a strip left of the
// plot, the highest and the lowest value label. NaN when nothing is inked.
std::pair<double, double> labelRowMiddles(const QImage& image, QRect region, QColor background);

// Groups of inked lines across `region` (columns when `along` is horizontal, rows when vertical),
// apart by more than `gap` bare lines: the labels of an axis, say.
int inkGroups(const QImage& image, QRect region, Qt::Orientation along, int gap, QColor background);

// The window colour of an appearance, the background a chart is rendered over.
QColor background(Appearance appearance);

} // namespace ChartPixels
} // namespace tallyvane
