#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

class QObject;
class QVBoxLayout;
class QWidget;

// How the preview hosts of the desktop tests put their windows on screen, in the desktop's colour
// scheme. Main thread only.
namespace tallyvane::PreviewWindow {

// Titles `window` and gives it a column for the views it hosts, `margin` from every edge.
QVBoxLayout* column(QWidget& window, const QString& title, int margin);

// Shows `window` at `size`: at `at` where the host lays its windows side by side for one screenshot
// of the screen, where the window manager puts it otherwise.
void show(QWidget& window, QSize size, std::optional<QPoint> at = std::nullopt);

// Resizes `window` by each drag of the hosted view's resize grip, rounded to whole pixels.
std::function<void(QSizeF)> followsDrags(QWidget& window);

// Gives the application the program's look: its style (checked segments and boxes that read in a
// dark palette as in a light one, the links' colour) and a palette kept in the colour scheme the
// desktop's portal states on the session bus, at start and on each change.
void useProgramLook(QObject& context);

// Prints "ready" once the event loop runs, that is after the windows shown so far are on screen.
void announceReady(QObject& context);

} // namespace tallyvane::PreviewWindow
