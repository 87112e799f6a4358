#pragma once

#include <QWidget>

#include <deque>
#include <functional>
#include <string>

#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/RefreshObservation.h"
#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/Plots/ModelCapacityItem.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {

// The allowance plots placed on the models pages: the capacity cards of the summary, and the
// per-limit history, reset patterns and reading details at the foot of a provider page.
namespace ModelLimitSections {

// The stores the sections read; they outlive every page.
struct Sources {
    const ModelReadings& readings;
    const UsageRecorder::RowList& recorded;
    const std::deque<RefreshObservation>& journal;
};

// What a provider page's foot keeps across the workspace's redraws.
struct FootState {
    bool detailsOpen = false;
    std::string detailsPage = "current";
};

// Readings further apart than this are separate lines: three refresh intervals, at least 600 s.
double maximumGap(const ModelPageContext& context);
// The provider's card from its newest fetch; a window of the fetch before that is missing when
// the newest one left it out.
ModelCapacityItem capacityItem(
    const ModelInsights& insights, const UsageRecorder::RowList& recorded, const ModelPageContext& context);

// One card per enabled provider; pressing a card opens its page. `kept`: the row of an earlier
// call, whose cards take the new figures in place; a card is made or dropped only for a provider
// that came or went.
QWidget* capacityRow(const ModelPageContext& context, const UsageRecorder::RowList& recorded,
    const std::function<void(const ModelKind&)>& open, QWidget* kept = nullptr);
// "Limit history" over the last seven days, "Reset patterns" and the reading details. `kept`: the
// foot of an earlier call for the same provider, whose parts take the new figures in place, so an
// inspected moment and the focus stay.
QWidget* providerFoot(const ModelInsights& insights, const ModelPageContext& context, const Sources& sources,
    FootState& state, QWidget* kept = nullptr);

} // namespace ModelLimitSections

} // namespace tallyvane
