#include "Tallyvane/Kit/ProminentButton.h"

#include <QEvent>
#include <QGuiApplication>

#include "Tallyvane/Kit/ReadableAccent.h"

namespace tallyvane {

ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setDefault(true);
    restyle();
}

void ProminentButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        restyle();
}

void ProminentButton::restyle()
{
    // The look is the surroundings': the button's own palette carries the fill set below.
    const auto accent
        = readableAccent(parentWidget() ? parentWidget()->palette() : QGuiApplication::palette(), QPalette::Active);
    const QString sheet
        = QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %1; border-radius: 5px;"
                         " padding: 4px 16px; }"
                         "QPushButton:pressed { border-color: palette(shadow); }")
              .arg(accent.fill.name(), accent.text.name());
    // Applying a sheet changes the palette, which would style the button again.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

} // namespace tallyvane
