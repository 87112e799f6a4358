#pragma once

#include <filesystem>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "Tallyvane/Model/LoopGuard.h"

namespace tallyvane {

class AppModel;

// The diagnostic pass of "--self-check": can the two provider tools start, does the Codex app
// server answer a read-only account request, is the program's own Claude Code session signed in,
// and how much the collectors hold. It sends no prompt and asks for no allowance. Every failure
// becomes text in the report; the Codex server and the Claude tool are used only while their kind
// is neither connected nor being refreshed, and the server is stopped after its probe.
namespace SelfCheck {

// "config.toml" of the checks' private Codex home "models/codex", written 0600 when missing (an
// existing file is left as it is). Throws on a failed write.
void prepareCodexCheckHome();

// The report: "time", "bundle", "accountsRequested", "codex", "claude", and where probed
// "codexProtocol", "claudeAuthCheck", then "weatherSources", "perAppRows", "trafficSampleCount".
QCoro::Task<nlohmann::json> run(LoopGuard<AppModel> guard);

// Writes the report pretty-printed, keys sorted, to "self-check.json" in `cacheFolder` (atomic,
// 0600). A failed write is ignored; the former report stays.
void write(const nlohmann::json& report, const std::filesystem::path& cacheFolder);

// The check of a running program: the report, written into the model's cache folder unless the
// check was cancelled (the program ended) before it was whole.
QCoro::Task<> runAndWrite(LoopGuard<AppModel> guard);

} // namespace SelfCheck

} // namespace tallyvane
