#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tallyvane {

// Names for routing window requests; nothing posts or observes them today.
namespace WindowRouting {
// "TrafficorOpenAppDetail", made once on first use.
const QString& openAppDetail();
// "TrafficorOpenSettingsScene", made once on first use.
const QString& openSettingsScene();
} // namespace WindowRouting

// Brings the first window whose title contains "settings" (ignoring case) to the front, trying
// again a few times while none exists yet. Main thread only; nothing calls it today.
namespace SettingsWindowFocus {

// The windows in the order the application lists them; tests give their own.
using WindowList = std::function<std::vector<QWidget*>()>;

// Runs the job once after the delay on the main thread; tests run it themselves.
using Later = std::function<void(int milliseconds, std::function<void()> job)>;

// After 40 ms, focus(attempts).
void scheduleFocus(int attempts, WindowList windows = {}, Later later = {});
// Raises the first matching window and returns it; without one, tries again 80 ms later while
// attempts are left (attempts - 1 then), and returns nothing.
QWidget* focus(int attempts, WindowList windows = {}, Later later = {});

} // namespace SettingsWindowFocus

} // namespace tallyvane
