#pragma once

#include <string>

#include <QCoro/QCoroTask>

#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/WorkResult.h"

namespace tallyvane {

class AppModel;

// One reading of a model kind, chosen among the kind's sources in a fixed order: Claude accounts
// through their own Claude Code folder; Codex live from the usage endpoint, else from the session
// logs; Claude from the live check, the status-line snapshot, the program's own Claude Code
// session, then a stale snapshot; Gemini from the stored web session. Runs on the main thread;
// the blocking calls run on the model's workers. Cancelled once the guard is no longer live; the
// caller's generation test decides whether a reading is applied.
QCoro::Task<WorkResult<ModelReading>> readModel(LoopGuard<AppModel> guard, std::string kind);

} // namespace tallyvane
