/*
 * Renders widgets into images under a light or dark palette and measures the pixels against a
 * background or paint colour. Rendering a chart and comparing live with fresh pictures replace the
 * application-wide palette for a while and put the former one back, so they share that global
 * state and need a running QApplication. The measurements rest mostly on two pixel tests: inked,
 * which compares channels with a tolerance, and opacityOver, which works out how much paint lies
 * on the background. Positions are device pixels of the image, so geometry taken from a view has
 * to be multiplied by the ratio first.
 */
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Tallyvane/Charts/ChartView.h"

namespace tallyvane::ChartPixels {

std::string Look::name() const
{
    // The ratio is cut to a whole number: a dark look at ratio 2 reads "dark 2x", and 1.5 would
    // read as "1x".
    return std::string(appearance == Appearance::dark ? "dark" : "light") + " " + std::to_string(int(ratio)) + "x";
}

QPalette palette(Appearance appearance)
{
    if (appearance == Appearance::light) {
        // Roles not set below keep the colours of the current style.
        QPalette light = QApplication::style()->standardPalette();
        light.setColor(QPalette::Window, QColor(236, 236, 236));
        light.setColor(QPalette::WindowText, QColor(29, 29, 31));
        light.setColor(QPalette::ToolTipBase, Qt::white);
        light.setColor(QPalette::ToolTipText, QColor(29, 29, 31));
        return light;
    }
    // The dark palette of the previews.
    QPalette dark;
    const QColor text(235, 235, 240);
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(40, 40, 43));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(52, 52, 56));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, QColor(40, 40, 43));
    dark.setColor(QPalette::ToolTipText, text);
    return dark;
}

QColor background(Appearance appearance)
{
    return palette(appearance).color(QPalette::Window);
}

// The former palette is copied in the initializer, before the body replaces it. Nested scopes must
// end in the reverse order of their start, as block scoping gives, or the wrong palette stays in
// force.
AppearanceScope::AppearanceScope(Appearance appearance)
    : m_former(QApplication::palette())
{
    QApplication::setPalette(palette(appearance));
}

AppearanceScope::~AppearanceScope()
{
    QApplication::setPalette(m_former);
}

QImage render(QWidget& widget, double ratio)
{
    // A widget of 300 by 200 points at ratio 2 gives an image of 600 by 400 pixels. The ratio set
    // on the image lets the widget go on painting in points.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QApplication::palette().color(QPalette::Window));
    // With DrawChildren alone Qt leaves out the window background, so the fill above supplies it,
    // from whichever application palette is in force now.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

int pixelsUnlikeFresh(Appearance to, QSize size, const std::function<std::unique_ptr<QWidget>()>& build,
    const std::string& name, const std::function<QPalette(QPalette)>& desktop, int tolerance)
{
    const QPalette former = QApplication::palette();
    const auto use = [&](Appearance appearance) {
        QApplication::setPalette(desktop ? desktop(palette(appearance)) : palette(appearance));
    };
    const auto shown = [&] {
        auto view = build();
        view->resize(size);
        view->show();
        return view;
    };
    const Appearance from = to == Appearance::dark ? Appearance::light : Appearance::dark;
    use(from);
    // The first view has to be built and shown before the palette changes, or there would be no
    // live switch to test.
    const auto switched = shown();
    use(to);
    // The program's event loop turns after the desktop's switch: windows hear of it through posted events.
    QCoreApplication::processEvents();
    const auto fresh = shown();
    QCoreApplication::processEvents();
    const QImage switchedImage = render(*switched, 1);
    const QImage freshImage = render(*fresh, 1);
    // The palette goes back only after both renderings, because render fills the background from
    // the application palette.
    QApplication::setPalette(former);
    const std::string look = to == Appearance::dark ? " dark" : " light";
    keep(switchedImage, name + " switched" + look);
    keep(freshImage, name + " fresh" + look);
    return pixelsUnlike(switchedImage, freshImage, tolerance);
}

int contentUnlikeFresh(
    const std::function<ChartContent()>& build, QSize size, Look look, const std::string& name, int tolerance)
{
    const auto builtIn = [&](Appearance appearance) {
        // The scope covers the build alone. Colours the content fixed while being built stay those
        // of that appearance, while renderChart below applies the palette of the look for both
        // pictures.
        const AppearanceScope scope(appearance);
        return build();
    };
    const Appearance former = look.appearance == Appearance::light ? Appearance::dark : Appearance::light;
    const QImage switched = renderChart(builtIn(former), size, look);
    const QImage fresh = renderChart(builtIn(look.appearance), size, look);
    keep(switched, name + " switched " + look.name());
    return pixelsUnlike(switched, fresh, tolerance);
}

int pixelsUnlike(const QImage& one, const QImage& other, int tolerance)
{
    if (one.size() != other.size())
        return one.width() * one.height();
    int unlike = 0;
    for (int y = 0; y < other.height(); ++y)
        for (int x = 0; x < other.width(); ++x) {
            const QColor a = one.pixelColor(x, y);
            const QColor b = other.pixelColor(x, y);
            // The channel that differs most decides, and the comparison adds 1 or 0. Differences
            // of 3, 9 and 1 count as one pixel at tolerance 8 and as none at tolerance 9. Alpha is
            // not compared.
            unlike += std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue()) })
                > tolerance;
        }
    return unlike;
}

QImage renderChart(
    const ChartContent& content, QSize size, Look look, const std::function<void(ChartView&)>& setup, QRectF* plot)
{
    // Declared before the chart, so the palette outlives it: the chart is built, painted and
    // destroyed under the same appearance.
    const AppearanceScope scope(look.appearance);
    ChartView chart;
    // A fixed calendar keeps the picture independent of the time zone of the machine.
    chart.setCalendar(Calendar::utc());
    chart.resize(size);
    chart.setContent(content);
    // Runs once the size and the content are set, so setup can also read geometry that depends on
    // them, as barAgainstGrid does with the x range.
    if (setup)
        setup(chart);
    // The rectangle is in the widget's points, not in pixels of the returned image.
    if (plot)
        *plot = chart.plotRect();
    return render(chart, look.ratio);
}

void keep(const QImage& image, const std::string& name)
{
    const QByteArray folder = qgetenv("TALLYVANE_PIXEL_SHOTS");
    if (folder.isEmpty())
        return;
    QString file = QString::fromStdString(name);
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + file + QStringLiteral(".png"));
}

bool inked(const QImage& image, QPoint pixel, QColor background, int tolerance)
{
    // A pixel outside the image counts as bare, which lets callers probe rows above or below the
    // edge without clipping first.
    if (!image.rect().contains(pixel))
        return false;
    const QColor seen = image.pixelColor(pixel);
    return std::abs(seen.red() - background.red()) > tolerance
        || std::abs(seen.green() - background.green()) > tolerance
        || std::abs(seen.blue() - background.blue()) > tolerance;
}

namespace {

// Neighbouring runs differ in `inked` and their lengths add up to `to` - `from`; an empty range
// gives no runs. Bare, inked, inked, bare becomes lengths 1, 2, 1.
std::vector<Run> runs(int from, int to, const std::function<bool(int)>& isInked)
{
    std::vector<Run> result;
    for (int i = from; i < to; ++i) {
        const bool on = isInked(i);
        if (result.empty() || result.back().inked != on)
            result.push_back({ on, 0 });
        ++result.back().length;
    }
    return result;
}

} // namespace

std::vector<Run> runsAlongColumn(const QImage& image, int x, int from, int to, QColor background, int tolerance)
{
    return runs(from, to, [&](int y) { return inked(image, { x, y }, background, tolerance); });
}

std::vector<Run> runsAlongRow(const QImage& image, int y, int from, int to, QColor background, int tolerance)
{
    return runs(from, to, [&](int x) { return inked(image, { x, y }, background, tolerance); });
}

int inkiestRow(const QImage& image, int y, int from, int to, QColor background, int tolerance, int reach)
{
    int best = y;
    // Starting below zero makes the first row win even without ink, so a blank band gives `y` -
    // `reach`. Later rows must have strictly more ink, so the topmost of equals is kept.
    int most = -1;
    for (int row = y - reach; row <= y + reach; ++row) {
        int count = 0;
        for (int x = from; x < to; ++x)
            count += inked(image, { x, row }, background, tolerance);
        if (count > most) {
            most = count;
            best = row;
        }
    }
    return best;
}

QColor strongestInk(const QImage& image, QRect region, QColor background)
{
    region = region.intersected(image.rect());
    QColor strongest;
    int widest = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            // The channel differences are added up, unlike in inked, and no tolerance applies: one
            // step in one channel is enough to be taken. A region equal to the background leaves
            // the colour invalid.
            const int difference = std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green())
                + std::abs(seen.blue() - background.blue());
            if (difference > widest) {
                widest = difference;
                strongest = seen;
            }
        }
    return strongest;
}

std::vector<int> innerDashLengths(const std::vector<Run>& runs)
{
    std::vector<int> lengths;
    // A solid rule between bare ends makes three runs, so fewer than four cannot show a dash
    // pattern.
    if (runs.size() < 4)
        return lengths;
    // Runs of bare 3, inked 6, bare 4, inked 6, bare 2 give 6, 4, 6. When the first run is inked,
    // as in inked 2, bare 4, inked 6, bare 1, the inner list is 4, 6 and the leading 4 is dropped
    // below.
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        lengths.push_back(runs[i].length);
    // Start at an inked run so the list reads on, off, on, off...
    if (!runs[1].inked)
        lengths.erase(lengths.begin());
    return lengths;
}

BarAgainstGrid barAgainstGrid(const ChartContent& content, QSize size, Look look, double barX, const std::string& name)
{
    QRectF plot;
    std::pair<double, double> xRange;
    const QImage image = renderChart(
        content, size, look, [&](ChartView& chart) { xRange = chart.xRange(); }, &plot);
    keep(image, name + " " + look.name());
    const QColor paper = background(look.appearance);
    BarAgainstGrid found;
    // Two points are left out at each side, so that the ends of the plot do not count against the
    // line.
    const int left = int((plot.left() + 2) * look.ratio);
    const int right = int((plot.right() - 2) * look.ratio);
    // The scan stops at the first row inked over more than 95 percent of the width. A reach of 0
    // makes the row itself carry the line, so the result is not one row early.
    for (int row = 0; row < image.height() && found.gridTop < 0; ++row)
        if (rowCoverage(image, row, left, right, paper, 0) > 0.95)
            found.gridTop = row;
    // Maps data x linearly into the plot, which needs a range with two different ends. For a range
    // of 0 to 10, a plot starting at 40 and 200 wide, and `barX` 2.5, x is 90 points; at ratio 2
    // the strip below covers columns 179 to 181.
    const double x = plot.left() + (barX - xRange.first) / (xRange.second - xRange.first) * plot.width();
    // The high tolerance of 80 passes over faint grid lines, so the top of the ink found is that
    // of the bar.
    const QRect bar
        = inkBounds(image, QRect(int(x * look.ratio) - 1, 0, 3, int(plot.bottom() * look.ratio)), paper, 80);
    if (!bar.isEmpty())
        found.barTop = bar.top();
    return found;
}

double rowCoverage(const QImage& image, int y, int from, int to, QColor background, int reach)
{
    if (to <= from)
        return 0;
    int covered = 0;
    for (int x = from; x < to; ++x) {
        bool any = false;
        // Stops at the first inked row, so a column counts once however thick the line is. The
        // tolerance of 6, well under the usual 24, lets faint lines count.
        for (int dy = -reach; dy <= reach && !any; ++dy)
            any = inked(image, { x, y + dy }, background, 6);
        covered += any;
    }
    return double(covered) / (to - from);
}

QColor meanColor(const QImage& image, QRect region)
{
    region = region.intersected(image.rect());
    double red = 0, green = 0, blue = 0;
    // At least 1, so an empty region, or one outside the image, gives black instead of a division
    // by zero.
    const double count = std::max(1, region.width() * region.height());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            red += seen.red();
            green += seen.green();
            blue += seen.blue();
        }
    return QColor(int(std::lround(red / count)), int(std::lround(green / count)), int(std::lround(blue / count)));
}

double opacityOver(QColor seen, QColor background, QColor paint)
{
    const std::array<std::pair<int, int>, 3> channels {
        { { seen.red() - background.red(), paint.red() - background.red() },
            { seen.green() - background.green(), paint.green() - background.green() },
            { seen.blue() - background.blue(), paint.blue() - background.blue() } }
    };
    // The channel where paint and background lie furthest apart loses least to rounding. With 236
    // in the background, 36 in the paint and 136 seen, it gives -100 / -200 = 0.5. The result is
    // not clamped: a colour on the far side of the background is negative, one beyond the paint
    // exceeds 1. Paint equal to the background gives 0.
    const auto widest = std::max_element(channels.begin(), channels.end(),
        [](const auto& a, const auto& b) { return std::abs(a.second) < std::abs(b.second); });
    return widest->second == 0 ? 0 : double(widest->first) / widest->second;
}

double coveredArea(const QImage& image, QRect region, QColor background, QColor paint)
{
    double covered = 0;
    // Each pixel in here is clamped to 0 to 1 before it is added, so a foreign colour can neither
    // cancel covered area nor count for more than one pixel.
    const QRect inside = region.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            covered += std::clamp(opacityOver(image.pixelColor(x, y), background, paint), 0.0, 1.0);
    return covered;
}

double levelLineWeight(const QImage& image, int y, int from, int to, QColor background, QColor paint, int reach)
{
    if (to <= from)
        return 0;
    // Opacities are added without clamping. A line that fills one row and half of the next weighs
    // 1.5 per column. Rows are not clipped, so the caller keeps the whole band inside the image.
    double weight = 0;
    for (int x = from; x < to; ++x)
        for (int row = y - reach; row <= y + reach; ++row)
            weight += opacityOver(image.pixelColor(x, row), background, paint);
    return weight / (to - from);
}

double cornerCut(const QImage& image, QRectF bar, Qt::Corner corner, QColor background, int size)
{
    const bool left = corner == Qt::TopLeftCorner || corner == Qt::BottomLeftCorner;
    const bool top = corner == Qt::TopLeftCorner || corner == Qt::TopRightCorner;
    // Rounding outwards takes the partly covered edge pixels into the block. A right edge at 50.4
    // with size 8 starts at 51 - 8 = 43 and covers columns 43 to 50.
    const int firstColumn = left ? int(std::floor(bar.left())) : int(std::ceil(bar.right())) - size;
    const int firstRow = top ? int(std::floor(bar.top())) : int(std::ceil(bar.bottom())) - size;
    // The colour inside and the edge along the rows are taken just past the block, where the edge
    // is straight and a bar of several segments still has the corner's colour.
    const int pastColumn = left ? firstColumn + size + 1 : firstColumn - 2;
    // The sample lies one pixel clear of the block, so the bar has to be at least `size` + 2
    // pixels wide and high, and the block and the sample have to lie inside the image.
    const QColor inside = image.pixelColor(pastColumn, top ? firstRow + size + 1 : firstRow - 2);
    const auto coverage = [&](int x, int y) { return opacityOver(image.pixelColor(x, y), background, inside); };
    // Edge coverage across the block's columns (taken at mid-height) and rows: a square corner
    // covers their products.
    double columns = 0, rows = 0, covered = 0;
    for (int i = 0; i < size; ++i) {
        columns += coverage(firstColumn + i, int(bar.center().y()));
        rows += coverage(pastColumn, firstRow + i);
    }
    for (int y = firstRow; y < firstRow + size; ++y)
        for (int x = firstColumn; x < firstColumn + size; ++x)
            covered += coverage(x, y);
    // With size 8 and a side edge covering half a pixel, columns is 7.5 and rows is 8, so a square
    // corner covers 60. If 57 is measured, the corner takes 3.
    return columns * rows - covered;
}

QRect inkBounds(const QImage& image, QRect region, QColor background, int tolerance)
{
    region = region.intersected(image.rect());
    // Uniting a null rectangle with a pixel gives that pixel, so the first hit needs no special
    // case.
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (inked(image, { x, y }, background, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::pair<int, int> rowsOf(const QImage& image, QRect region, QColor paint, int tolerance)
{
    region = region.intersected(image.rect());
    // Both start values survive when no pixel matches, so a top greater than the bottom marks
    // missing paint.
    int top = INT_MAX;
    int bottom = -1;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - paint.red()) <= tolerance && std::abs(pixel.green() - paint.green()) <= tolerance
                && std::abs(pixel.blue() - paint.blue()) <= tolerance) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return { top, bottom };
}

std::pair<double, double> labelRowMiddles(const QImage& image, QRect region, QColor background)
{
    region = region.intersected(image.rect());
    std::vector<std::pair<int, int>> runs;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        if (inkBounds(image, QRect(region.left(), y, region.width(), 1), background).isEmpty())
            continue;
        // A row that does not follow directly on the last inked one opens a new run. Labels on
        // rows 10 to 17 and 90 to 97 give 13.5 and 93.5; a single label gives its middle twice.
        if (runs.empty() || runs.back().second != y - 1)
            runs.emplace_back(y, y);
        else
            runs.back().second = y;
    }
    if (runs.empty())
        return { NAN, NAN };
    return { (runs.front().first + runs.front().second) / 2.0, (runs.back().first + runs.back().second) / 2.0 };
}

int inkGroups(const QImage& image, QRect region, Qt::Orientation along, int gap, QColor background)
{
    region = region.intersected(image.rect());
    const bool horizontal = along == Qt::Horizontal;
    const int count = horizontal ? region.width() : region.height();
    int groups = 0;
    int bare = gap + 1;
    for (int i = 0; i < count; ++i) {
        const QRect line = horizontal ? QRect(region.left() + i, region.top(), 1, region.height())
                                      : QRect(region.left(), region.top() + i, region.width(), 1);
        const bool any = !inkBounds(image, line, background, 40).isEmpty();
        if (any && bare > gap)
            ++groups;
        bare = any ? 0 : bare + 1;
    }
    return groups;
}

} // namespace tallyvane::ChartPixels
