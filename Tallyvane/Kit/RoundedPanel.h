#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

#include "Tallyvane/Kit/PaintCache.h"

namespace tallyvane {

// A widget that paints a rounded background (and optionally a border inside its edge) behind
// its layout: the cards and tiles of the dropdowns and pages. Colours are functions so they are
// resolved from the palette at every paint.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double radius = 8;
        std::function<QColor()> fill;
        std::function<QColor()> border; // none when empty
        double borderWidth = 1;
    };

    explicit RoundedPanel(Style style, QWidget* parent = nullptr);

    // Keeps the drawn panel as an image between paints: for the small tiles of a dropdown that
    // redraws every second (an image costs the panel's area in memory at the screen's resolution).
    void keepImage() { m_keepImage = true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPart(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border) const;
    void drawStraightRows(QPainter& painter, const QRect& rows, const QColor& fill, const QColor& border) const;
    void drawPanel(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& border) const;

    Style m_style;
    bool m_keepImage = false;
    PaintCache m_cache;
};

// The colour of text in a hierarchical style at a given opacity.
QColor primaryAt(float opacity);
QColor secondaryAt(float opacity);

} // namespace tallyvane
