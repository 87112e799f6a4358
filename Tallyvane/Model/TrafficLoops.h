#pragma once

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "Tallyvane/Model/LoopGuard.h"

namespace tallyvane {

class AppModel;

// The central model's two bandwidth loops. Each samples on the sampling thread, pauses the
// bandwidth settings' sampling interval (read again before every pause) and goes on until cancelled.
namespace TrafficLoops {

// Interface counters: the interface sampler is read on the sampling thread every interval, the
// first read at once, and each reading goes to AppModel::trafficPass: at once while a view holds a
// watch of the live rates, else at the shared tick, so the main thread wakes for none of it.
QCoro::Task<> runTrafficLoop(LoopGuard<AppModel> guard);

// Per-app traffic: resets the per-app sampler, then samples it on the sampling thread and publishes
// the rows with their status line; a failed pass keeps the rows and shows the error's sentence. A
// pass that changes nothing of what was last published (a quiet pass after a quiet one: no bytes
// moved, the same status line; or the same failure again) starts itself again on the thread after
// the interval and is not sent to the main thread.
QCoro::Task<> runAppTrafficLoop(LoopGuard<AppModel> guard);

// "Establishing an app traffic baseline…" for no rows, else "Updates every second" or "Updates
// every <n> seconds"; the source's notice (what it cannot see in this session) follows as its own
// sentence.
std::string appTrafficMessage(bool noRows, int intervalSeconds, const std::optional<std::string>& notice = {});

} // namespace TrafficLoops
} // namespace tallyvane
