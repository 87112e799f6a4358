/*
 * Supplies two fixed request names and brings a settings window to the front by searching window
 * titles. scheduleFocus() delays the first search, and focus() reschedules itself with one attempt
 * fewer until a title matches or none are left.
 */
#include "Tallyvane/Bandwidth/Page/WindowRouting.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace tallyvane {

namespace WindowRouting {

const QString& openAppDetail()
{
    static const QString name = QStringLiteral("TrafficorOpenAppDetail");
    return name;
}

const QString& openSettingsScene()
{
    static const QString name = QStringLiteral("TrafficorOpenSettingsScene");
    return name;
}

} // namespace WindowRouting

namespace SettingsWindowFocus {

namespace {

std::vector<QWidget*> applicationWindows()
{
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isWindow())
            windows.push_back(widget);
    return windows;
}

void runLater(const Later& later, int milliseconds, std::function<void()> job)
{
    if (later)
        later(milliseconds, std::move(job));
    else
        QTimer::singleShot(milliseconds, qApp, std::move(job));
}

} // namespace

void scheduleFocus(int attempts, WindowList windows, Later later)
{
    // The job copies both functions because it runs after this call has returned.
    runLater(later, 40, [attempts, windows, later] { focus(attempts, windows, later); });
}

QWidget* focus(int attempts, WindowList windows, Later later)
{
    const auto list = windows ? windows() : applicationWindows();
    for (QWidget* window : list) {
        if (!window->windowTitle().contains(QStringLiteral("settings"), Qt::CaseInsensitive))
            continue;
        // Changing a window flag can make Qt hide the window, so show() has to follow. It also
        // reveals a match that was hidden.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    // The count is of retries: 3 allows four searches, the last with attempts at 0. A window found
    // by a retry is raised, but its pointer reaches no caller.
    if (attempts >= 1)
        runLater(later, 80, [attempts, windows, later] { focus(attempts - 1, windows, later); });
    return nullptr;
}

} // namespace SettingsWindowFocus

} // namespace tallyvane
