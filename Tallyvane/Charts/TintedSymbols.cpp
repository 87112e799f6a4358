/*
 * Draws symbols onto labels and buttons by handing PaletteFollower a closure per widget, so the
 * same code that first shows a symbol can redraw it when the palette changes.
 */
#include "Tallyvane/Charts/TintedSymbols.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/Symbols.h"

namespace tallyvane::Symbols {

namespace {

void followTinted(QWidget& widget, std::string name, QSizeF size, std::function<QColor()> colour,
    std::function<void(const QPixmap&)> show)
{
    // The closure owns its name as a string, because `tinted` takes only a view, but holds the
    // widget by reference, so it must not run after the widget is gone.
    PaletteFollower::follow(widget, PaletteFollower::Aspect::symbol,
        [&widget, name = std::move(name), size, colour = std::move(colour), show = std::move(show)] {
            // Ratio and colour are read on each run, not captured: 16 by 16 points at ratio 2
            // gives 32 by 32 pixels.
            show(QPixmap::fromImage(tinted(name, size, widget.devicePixelRatioF(), colour())));
        });
}

} // namespace

void showTinted(QLabel& label, std::string name, QSizeF size, std::function<QColor()> colour)
{
    followTinted(
        label, std::move(name), size, std::move(colour), [&label](const QPixmap& shown) { label.setPixmap(shown); });
}

void showTinted(QAbstractButton& button, std::string name, QSizeF size, std::function<QColor()> colour)
{
    followTinted(button, std::move(name), size, std::move(colour),
        [&button](const QPixmap& shown) { button.setIcon(QIcon(shown)); });
}

void showIcon(QAbstractButton& button, std::string name)
{
    PaletteFollower::follow(
        button, PaletteFollower::Aspect::symbol, [&button, name = std::move(name)] { button.setIcon(icon(name)); });
}

void showIcon(QLabel& label, std::string name, QSize size)
{
    // An unknown name gives a null icon, whose null pixmap leaves the label without a picture.
    PaletteFollower::follow(label, PaletteFollower::Aspect::symbol,
        [&label, name = std::move(name), size] { label.setPixmap(icon(name).pixmap(size)); });
}

} // namespace tallyvane::Symbols
