/*
 * Turns a download and an upload rate into the picture of a status item. The rates are first
 * picked and formatted as entries, geometry then measures the columns and places each entry, and
 * image paints at the positions geometry returned. stackedImage starts from the same entries but
 * bypasses geometry, dividing a given slot evenly among the lines. The methods read the stored
 * input without changing it, so they can be called in any order. A change to spacing belongs in
 * geometry, where the total width and the line positions have to agree.
 */
#include "Tallyvane/StatusItems/BandwidthMenuBarRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/StatusItems/MenuBarCanvas.h"

namespace tallyvane {

namespace {

// Measures sample texts, not the current figure, so a column's width does not depend on the rate.
// The result is rounded up to a whole point: samples of 20.2 and 23.4 points give 24.
double widest(const QFontMetricsF& metrics, std::initializer_list<const char*> texts)
{
    double result = 0;
    for (const char* text : texts)
        result = std::max(result, metrics.horizontalAdvance(QString::fromUtf8(text)));
    return std::ceil(result);
}

} // namespace

BandwidthMenuBarRenderer::BandwidthMenuBarRenderer(Input input)
    : m_input(std::move(input))
{
}

// Stacking needs two rates. A single metric with the stacked layout chosen is laid out as one line
// at the full menu font size.
bool BandwidthMenuBarRenderer::stackedBoth() const
{
    return m_input.layout == Layout::stacked && m_input.metric == Metric::both;
}

std::vector<BandwidthMenuBarRenderer::MenuBarEntry> BandwidthMenuBarRenderer::entries() const
{
    // Without a formatter the number and unit are empty, and the entry still carries its arrow.
    const auto parts = [this](double rate) {
        return m_input.speedParts ? m_input.speedParts(rate) : std::pair<std::string, std::string>();
    };
    const auto down = parts(m_input.downloadRate);
    const auto up = parts(m_input.uploadRate);
    std::vector<MenuBarEntry> result;
    switch (m_input.metric) {
    case Metric::both:
        // The order here is the drawing order, as geometry places entries in sequence: upload on
        // top when stacked, download first when inline.
        if (stackedBoth())
            result = { { "\u2191", up.first, up.second }, { "\u2193", down.first, down.second } };
        else
            result = { { "\u2193", down.first, down.second }, { "\u2191", up.first, up.second } };
        break;
    case Metric::download:
        result = { { "\u2193", down.first, down.second } };
        break;
    case Metric::upload:
        result = { { "\u2191", up.first, up.second } };
        break;
    case Metric::total: {
        // The rates are added before formatting, so unit and rounding follow the sum: 600 and 600
        // bytes per second are formatted once, as 1200.
        const auto sum = parts(m_input.downloadRate + m_input.uploadRate);
        result = { { "\u2195", sum.first, sum.second } };
        break;
    }
    }
    if (!stackedBoth())
        result.resize(std::min<std::size_t>(result.size(), m_input.metric == Metric::both ? 2 : 1));
    return result;
}

BandwidthMenuBarRenderer::Geometry BandwidthMenuBarRenderer::geometry(double barThickness) const
{
    Geometry g;
    const bool stacked = stackedBoth();
    // Two lines share the bar's height, so the font shrinks: a menu font of 12 gives 7.92, while
    // 20 would give 13.2 and is held at 10.5.
    g.fontSize = stacked ? std::clamp(m_input.menuFontSize * 0.66, 4.0, 10.5) : m_input.menuFontSize;
    const auto metrics = MenuBarCanvas::metrics(MenuBarCanvas::systemFont(g.fontSize, QFont::Normal));
    g.numberColumn = widest(metrics, { "888", "88.8", "8.88" });
    g.unitColumn = m_input.units == Units::bits ? widest(metrics, { "bps", "Kbps", "Mbps", "Gbps" })
                                                : widest(metrics, { "B/s", "KB/s", "MB/s", "GB/s" });
    g.arrowColumn = m_input.showMenuArrows ? widest(metrics, { "\u2195 " }) : 0;

    const double iconSide = std::ceil(g.fontSize);
    const double iconPart = m_input.showIcon ? iconSide + 3 : 0;
    // The width of one entry with the gauge before it; the last 3 is the gap between number and
    // unit.
    const double one = g.unitColumn + iconPart + g.arrowColumn + g.numberColumn + 3;
    double wanted = 0;
    if (stacked) {
        wanted = std::clamp(std::ceil(one + 12), 44.0, 110.0);
    } else {
        double inlineWidth = one + 14;
        // The second entry repeats the columns but not the gauge, and the 10 is the gap between
        // entries. These terms must match the advance of x in the loop below, or the second entry
        // runs past the image.
        if (m_input.metric == Metric::both)
            inlineWidth += g.unitColumn + g.arrowColumn + g.numberColumn + 3 + 10;
        wanted = std::clamp(std::ceil(inlineWidth), 30.0, 220.0);
    }
    // itemLength adds these 6 points back. A stacked item is thus 44 to 110 points long around an
    // image of 38 to 104, an inline one 30 to 220 around 24 to 214.
    g.width = wanted - 6;
    g.height = std::max(barThickness, 22.0);

    // The geometry is stated with y upwards from the bottom edge; a text drawn "at y" has the
    // bottom of its line box there.
    const double lineHeight = metrics.height();
    const auto topOf = [&](double yFromBottom) { return g.height - yFromBottom - lineHeight; };
    const auto all = entries();
    if (!stacked) {
        const double y = std::floor((g.height - g.fontSize) / 2);
        double x = 3;
        if (m_input.showIcon) {
            g.gauge = QRectF(3, g.height - y - iconSide, iconSide, iconSide);
            x += iconPart;
        }
        for (const auto& entry : all) {
            g.lines.push_back({ entry, x, topOf(y) });
            x += g.arrowColumn + g.numberColumn + 3 + g.unitColumn + 10;
        }
    } else {
        const double step = std::ceil(g.fontSize + 1);
        // Centres the block of lines and yields the bottom of the first one. With height 22, font
        // 7.92 and two lines, step is 9 and y0 is 20 - 9 + 1 = 12, so the second line sits at 3.
        const double y0 = std::floor((g.height + step * double(all.size())) / 2) - step + 1;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double y = y0 - step * double(i);
            double x = 3;
            // The gauge stands beside the first line alone; the second line starts at the left
            // margin.
            if (i == 0 && m_input.showIcon) {
                g.gauge = QRectF(3, g.height - y0 - iconSide, iconSide, iconSide);
                x = iconSide + 6;
            }
            g.lines.push_back({ all[i], x, topOf(y) });
        }
    }
    return g;
}

QImage BandwidthMenuBarRenderer::image(double barThickness, qreal pixelRatio, const QColor& foreground) const
{
    const Geometry g = geometry(barThickness);
    QImage image = MenuBarCanvas::make(QSizeF(g.width, g.height), pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = MenuBarCanvas::systemFont(g.fontSize, QFont::Normal);
    const auto metrics = MenuBarCanvas::metrics(font);
    painter.setFont(font);
    painter.setPen(foreground);
    if (g.gauge) {
        // The first symbol that exists is drawn. If neither does, the space geometry reserved
        // stays blank.
        for (const char* name : { "gauge.with.dots.needle.67percent", "gauge" })
            if (Symbols::has(name)) {
                painter.drawImage(*g.gauge, Symbols::tinted(name, g.gauge->size(), pixelRatio, foreground));
                break;
            }
    }
    for (const auto& line : g.lines) {
        // drawText takes a baseline, whereas geometry gives the top of the text box. The font must
        // be the one geometry measured with, or the columns no longer fit.
        const double baseline = line.top + metrics.ascent();
        double x = line.x;
        if (m_input.showMenuArrows) {
            painter.drawText(QPointF(x, baseline), QString::fromStdString(line.entry.arrow));
            x += g.arrowColumn;
        }
        const QString number = QString::fromStdString(line.entry.number);
        // Number and unit are both set flush right in their columns, so a shorter figure leaves
        // its slack on the left and the digits next to the unit stay put.
        painter.drawText(QPointF(x + g.numberColumn - metrics.horizontalAdvance(number), baseline), number);
        const QString unit = QString::fromStdString(line.entry.unit);
        const double unitStart = x + g.numberColumn + 3;
        painter.drawText(QPointF(unitStart + g.unitColumn - metrics.horizontalAdvance(unit), baseline), unit);
    }
    return image;
}

QImage BandwidthMenuBarRenderer::stackedImage(QSizeF slot, qreal pixelRatio, const QColor& foreground) const
{
    auto image = MenuBarCanvas::make(slot, pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    auto lines = entries();
    // Upload above download, as the stacked wide face draws them, whichever layout was chosen.
    std::stable_sort(lines.begin(), lines.end(),
        [](const MenuBarEntry& a, const MenuBarEntry& b) { return a.arrow == "\u2191" && b.arrow != "\u2191"; });
    const double lineHeight = slot.height() / double(std::max<std::size_t>(lines.size(), 1));
    const double largest = MenuBarCanvas::stackedFontSize(slot.height());
    double top = 0;
    for (const auto& line : lines) {
        // An empty unit is allowed here: substr(0, 1) of an empty string is empty, so the number
        // stands alone.
        const QString figure = QString::fromStdString(line.number) + QString::fromStdString(line.unit.substr(0, 1));
        // The arrow where it was chosen and fits; the figure alone else.
        const QString arrowed = m_input.showMenuArrows ? QString::fromStdString(line.arrow) + figure : figure;
        const auto [text, font] = MenuBarCanvas::fittedLine({ arrowed, figure }, largest, slot.width() - 2);
        MenuBarCanvas::drawCentred(painter, QRectF(0, top, slot.width(), lineHeight), text, font, foreground);
        top += lineHeight;
    }
    return image;
}

double BandwidthMenuBarRenderer::itemLength(const QImage& image)
{
    return image.deviceIndependentSize().width() + 6;
}

} // namespace tallyvane
