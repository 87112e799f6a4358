#pragma once

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "Tallyvane/StatusItems/PanelFaceColours.h"
#include "Tallyvane/StatusItems/tests/FakeStatusItem.h"

namespace tallyvane {

// An item whose face is drawn by `draw` for the context's slot, ratio and ink.
class DrawnFaceItem : public FakeStatusItem {
public:
    explicit DrawnFaceItem(std::function<QImage(const StatusItemContext&)> draw)
        : FakeStatusItem("drawn")
        , m_draw(std::move(draw))
    {
    }
    StatusItemFace render(const StatusItemContext& context) const override { return { m_draw(context), {} }; }

private:
    std::function<QImage(const StatusItemContext&)> m_draw;
};

// Ink pixels of `face` with a neighbour off the image or off the plate's full strength in `plated`:
// ink in the image's outermost ring of one pixel, or touching or crossing the plate's edge. The first
// one is told in `where`.
inline int inkAtThePlatesEdge(const QImage& face, const QImage& plated, int plateAlpha, std::string& where)
{
    const QImage ink = face.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
            if (qAlpha(ink.pixel(x, y)) == 0)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint next(x + dx, y + dy);
                    if (!ink.rect().contains(next))
                        touches = true;
                    else if (qAlpha(ink.pixel(next)) == 0 && plated.pixelColor(next).alpha() < plateAlpha - 1)
                        touches = true;
                }
            if (touches && count++ == 0)
                where = std::to_string(x) + "," + std::to_string(y) + " of " + std::to_string(ink.width()) + "x"
                    + std::to_string(ink.height());
        }
    return count;
}

// The item's face as the panel shows it, at every panel size at 1x and 2x, for light and dark ink:
// the image keeps the size and ratio of the item's own drawing, and the plate rings all of its ink.
// `base` gives the rest of the context.
inline void expectThePlateRingsAllInk(const StatusItem& item, const std::string& name, StatusItemContext base = {})
{
    for (const auto scheme : { DesktopColourScheme::Scheme::dark, DesktopColourScheme::Scheme::light })
        for (const double side : { 22.0, 24.0, 32.0, 48.0 })
            for (const qreal ratio : { 1.0, 2.0 }) {
                const auto colours = panelFaceColours(scheme);
                StatusItemContext context = base;
                context.pixelRatio = ratio;
                context.foreground = colours.foreground;
                context.slot = { side, side };
                context.plate = colours.plate;
                const std::string at = name + " at " + std::to_string(int(side)) + " px, " + std::to_string(int(ratio))
                    + "x, scheme " + std::to_string(int(scheme));
                const QImage shown = shownFace(item, context).image;
                EXPECT_EQ(shown.size(), item.render(context).image.size()) << at;
                EXPECT_EQ(shown.devicePixelRatio(), ratio) << at;
                // On a plate that is there but clear, the same face is its ink alone.
                context.plate = QColor::fromRgba(0);
                std::string where;
                EXPECT_EQ(inkAtThePlatesEdge(shownFace(item, context).image, shown, colours.plate.alpha(), where), 0)
                    << at << ": first at " << where;
            }
}

} // namespace tallyvane
