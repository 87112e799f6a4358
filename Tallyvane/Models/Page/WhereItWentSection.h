#pragma once

#include <QWidget>

#include <functional>
#include <set>
#include <string>

#include "Tallyvane/Models/Page/ModelPageContext.h"

namespace tallyvane {

class DefaultsStore;
class LocalUsageStore;

// The "Where it went" section of the Codex and Claude pages: the grant prompt, the reading state,
// the store's message, or the tables and token mix of the tool's ledger. The open project rows
// belong to the caller, so they survive the page's rebuilds.
namespace WhereItWentSection {

struct Inputs {
    LocalUsageTool tool;
    const ModelInsights& insights;
    LocalUsageStore& local;
    DefaultsStore& defaults;
    const ModelPageContext& context;
    std::set<std::string>& expanded;
    // Rebuilds the page after a row opened or closed.
    std::function<void()> redraw;
};

QWidget* build(const Inputs& inputs);

} // namespace WhereItWentSection

} // namespace tallyvane
