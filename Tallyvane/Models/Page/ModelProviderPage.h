#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Tallyvane/Models/Page/ModelPageContext.h"

namespace tallyvane {

// One provider's page of the models window: header, insight cards, the weekly cycle, then (except
// for Gemini) when it is used and its past cycles. Built afresh on every redraw of the workspace.
namespace ModelProviderPage {

// The sections' texts, so they are tested without drawing.
std::optional<std::string> cycleSubtitle(const ModelInsights& insights, const ModelTimeFormat& format);
std::string cycleInfo(const ModelInsights& insights);
std::string pastCyclesInfo(const ModelInsights& insights);
bool showsCycle(const ModelInsights& insights);
bool showsPastCycles(const ModelInsights& insights);

// The "Where it went" section of a tool's log; the workspace holds the stores it reads.
using WhereItWentFactory = std::function<QWidget*(LocalUsageTool, const ModelInsights&)>;

// The sections at the foot of the page (limit history, reset patterns, reading details).
using FootFactory = std::function<QWidget*(const ModelInsights&)>;

QWidget* build(const ModelInsights& insights, const ModelPageContext& context,
    const WhereItWentFactory& whereItWent = {}, const FootFactory& foot = {});

} // namespace ModelProviderPage

} // namespace tallyvane
