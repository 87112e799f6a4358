#pragma once

#include <QProxyStyle>

class QStyleOptionSlider;

namespace tallyvane {

// The application's style: the toolkit's own, with what a dark palette leaves nearly unreadable
// made plain in any palette. A checked push or tool button (a segment of a picker) is filled with
// the palette's highlight and labelled in its highlighted text, not a shade of grey one step off its
// neighbours; a check box's square and a radio button's circle are ringed in the text colour at half
// strength, so an unchecked one shows on a dark window as on a light one; a scroll bar's groove
// takes the window's colour and its handle the text colour at part strength. A table header's sort
// arrow points up for ascending order and down for descending. Every palette the application takes
// from the desktop gets links that read on its window and placeholders in its own secondary tone.
class ReadableStyle : public QProxyStyle {
    Q_OBJECT
public:
    ReadableStyle();

    // A tool bar's overflow button draws the toolkit's icon, read only when first drawn.
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    void drawControl(
        ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override;

private:
    void drawScrollBar(const QStyleOptionSlider& bar, QPainter& painter, const QWidget* widget) const;
};

} // namespace tallyvane
