#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/Page/SectionColumn.h"

namespace tallyvane {

// One provider's page of the models window: header, insight cards, the weekly cycle, then (except
// for Gemini) when it is used and its past cycles. The workspace fills the same page again at each
// redraw of the same provider, so only the sections whose figures changed are built again.
namespace ModelProviderPage {

// The sections' texts, so they are tested without drawing.
std::optional<std::string> cycleSubtitle(const ModelInsights& insights, const ModelTimeFormat& format);
std::string cycleInfo(const ModelInsights& insights);
std::string pastCyclesInfo(const ModelInsights& insights);
bool showsCycle(const ModelInsights& insights);
bool showsPastCycles(const ModelInsights& insights);

// The "Where it went" section of a tool's log; the workspace holds the stores it reads.
using WhereItWentFactory = std::function<SectionColumn::Section(LocalUsageTool, const ModelInsights&)>;

// The section at the foot of the page: the reading details.
using FootFactory = std::function<SectionColumn::Section(const ModelInsights&)>;

// Places the provider's sections in `page` (a column built by `build`, maybe of an earlier redraw).
void fill(SectionColumn& page, const ModelInsights& insights, const ModelPageContext& context,
    const WhereItWentFactory& whereItWent = {}, const FootFactory& foot = {});
SectionColumn* build(const ModelInsights& insights, const ModelPageContext& context,
    const WhereItWentFactory& whereItWent = {}, const FootFactory& foot = {});

} // namespace ModelProviderPage

} // namespace tallyvane
