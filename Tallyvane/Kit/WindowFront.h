#pragma once

class QWidget;

// Bringing the program's windows to the front, as a later start of the program asks.
namespace tallyvane::WindowFront {

// Shows the window, restored when minimised (show() alone leaves a minimised window iconic) and
// raised; with `activate` it also becomes the active window. Maximised or full-screen stays so.
void bring(QWidget& window, bool activate);

// Whether the window is one the user has open and sees as a window: shown, a plain window or a
// dialog (not a popup, tooltip or a picture's unmapped window).
bool isOpenWindow(const QWidget& window);

} // namespace tallyvane::WindowFront
