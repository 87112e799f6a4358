#pragma once

#include <cstdint>
#include <string>

#include <QCoro/QCoroTask>

#include "MeterCore/Generation.h"
#include "Tallyvane/Model/LoopGuard.h"

namespace tallyvane {

class AppModel;

namespace ModelRefreshWaits {

// Seconds before the next pass: min(max(I, F) × 2^min(failures, 3), 1800) + jitter, where I is the
// models interval and F is 300 for a further Claude account (0 otherwise). `failures` is the
// count of consecutive failures after this pass (0 after a success).
std::int64_t seconds(std::int64_t interval, const std::string& kind, int failures, std::int64_t jitter);

} // namespace ModelRefreshWaits

// The refresh loop of one kind: each pass marks the kind busy, journals "refreshStarted" with its
// trigger (`origin` first, then "timer"), reads the kind and, while the loop's generation is
// current, publishes the reading, saves "models.json" and sets the kind's message; a failure sets
// only the message and lengthens the wait. Ends once the kind or models collection is switched off.
QCoro::Task<> runModelRefresh(LoopGuard<AppModel> guard, std::string kind, bool delayFirst, std::string origin);

// The Codex daily-activity fetch through the app server; applied only while `guard` is live and
// Codex is still connected and collected.
QCoro::Task<> refreshCodexActivity(LoopGuard<AppModel> guard);

} // namespace tallyvane
