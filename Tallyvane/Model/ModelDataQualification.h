#pragma once

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "Tallyvane/Model/LoopGuard.h"

namespace tallyvane {

class AppModel;

// The headless "--qualify-model-analysis" run: asks the Codex app server (in the checks' private,
// signed-out home) for its allowance and usage replies and the program's own Claude Code session
// for a usage reading, and describes only the shape of each reply (member names and kinds, never
// a value), whether the typed parsers accept it, and a few counts. Read-only; no prompt is sent.
namespace ModelDataQualification {

// "nested" beyond depth 4; "null", "boolean", "number", "string"; an object of the members whose
// names are 1 to 60 ASCII letters or "_"; an array as {"count", "firstShape"}.
nlohmann::json describePayloadShape(const nlohmann::json& value, int depth);

// The record; every failure is text in it. Codex and Claude are asked only when connected.
QCoro::Task<nlohmann::json> qualify(LoopGuard<AppModel> guard);

} // namespace ModelDataQualification

} // namespace tallyvane
