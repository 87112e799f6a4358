#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
};

// The colour of text in a hierarchical style at a given opacity.
QColor primaryAt(float opacity);
QColor secondaryAt(float opacity);

} // namespace tallyvane
