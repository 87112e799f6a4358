#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallyvane {

// Draws the bandwidth status item: the rates as fixed-width columns of arrow, number and unit, on
// one line or in two stacked lines, optionally behind a gauge. Fixed columns keep the item's width
// steady while the figures change.
class BandwidthMenuBarRenderer {
public:
    enum class Metric { both, download, upload, total };
    enum class Layout { inlined, stacked };
    enum class Units { bytes, bits };

    // Number text and unit text of a rate in bytes per second, from the bandwidth settings' own
    // formatter (units, scale and rounding applied).
    using SpeedParts = std::function<std::pair<std::string, std::string>(double bytesPerSecond)>;

    struct Input {
        Metric metric = Metric::both;
        Layout layout = Layout::inlined;
        Units units = Units::bytes;
        double menuFontSize = 12;
        bool showIcon = false;
        bool showMenuArrows = true;
        double downloadRate = 0;
        double uploadRate = 0;
        SpeedParts speedParts;
    };

    struct MenuBarEntry {
        std::string arrow;
        std::string number;
        std::string unit;
        bool operator==(const MenuBarEntry&) const = default;
    };

    // Where everything goes, in points with y downwards from the image's top.
    struct DrawnEntry {
        MenuBarEntry entry;
        double x = 0; // where the arrow (or, without arrows, the number column) starts
        double top = 0; // top of the line's text box
    };
    struct Geometry {
        double fontSize = 0;
        double width = 0;
        double height = 0;
        double numberColumn = 0;
        double unitColumn = 0;
        double arrowColumn = 0;
        std::vector<DrawnEntry> lines;
        std::optional<QRectF> gauge;
    };

    explicit BandwidthMenuBarRenderer(Input input);

    std::vector<MenuBarEntry> entries() const;
    Geometry geometry(double barThickness) const;
    // The image at the screen's pixel ratio; text and gauge in `foreground` (the panel's text
    // colour, since trays have no template images).
    QImage image(double barThickness, qreal pixelRatio, const QColor& foreground) const;

    // For a slot narrower than the image (a tray scales every image into its square): one line per
    // rate, its arrow (where arrows are shown), figure and the unit's first letter ("↓1.2M"), each
    // as large as the slot takes; a line too wide even at the smallest size drops its arrow.
    QImage stackedImage(QSizeF slot, qreal pixelRatio, const QColor& foreground) const;

    // The item's length: image width + 6.
    static double itemLength(const QImage& image);

private:
    bool stackedBoth() const;

    Input m_input;
};

} // namespace tallyvane
