/*
 * Restores, shows and raises a window, and tells open plain windows and dialogs from other
 * widgets.
 */
#include "Tallyvane/Kit/WindowFront.h"

#include <QWidget>

namespace tallyvane::WindowFront {

void bring(QWidget& window, bool activate)
{
    window.setWindowState(
        (window.windowState() & ~Qt::WindowMinimized) | (activate ? Qt::WindowActive : Qt::WindowNoState));
    window.show();
    window.raise();
    if (activate)
        window.activateWindow();
}

// A minimised window counts as open too, since Qt still reports it as visible.
bool isOpenWindow(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && window.isVisible() && (type == Qt::Window || type == Qt::Dialog)
        && !window.testAttribute(Qt::WA_DontShowOnScreen);
}

} // namespace tallyvane::WindowFront
