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

} // namespace

void scheduleFocus(int attempts, WindowList windows)
{
    QTimer::singleShot(40, qApp, [attempts, windows = std::move(windows)] { focus(attempts, windows); });
}

QWidget* focus(int attempts, WindowList windows)
{
    const auto list = windows ? windows() : applicationWindows();
    for (QWidget* window : list) {
        if (!window->windowTitle().contains(QStringLiteral("settings"), Qt::CaseInsensitive))
            continue;
        window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    if (attempts >= 1)
        QTimer::singleShot(80, qApp, [attempts, windows = std::move(windows)] { focus(attempts - 1, windows); });
    return nullptr;
}

} // namespace SettingsWindowFocus

} // namespace tallyvane
