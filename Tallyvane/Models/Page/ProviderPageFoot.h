#pragma once

#include <QWidget>

#include <deque>
#include <string>

#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/RefreshObservation.h"
#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {

// The foot of a provider page: the reading details and service status, closed at first.
namespace ProviderPageFoot {

// The stores the details read; they outlive every page.
struct Sources {
    const ModelReadings& readings;
    const UsageRecorder::RowList& recorded;
    const std::deque<RefreshObservation>& journal;
};

// What a provider page's foot keeps across the workspace's redraws.
struct State {
    bool detailsOpen = false;
    std::string detailsPage = "current";
};

// `kept`: the foot of an earlier call for the same provider, whose details show the new readings in
// place, so the open segment and the focus stay.
QWidget* foot(const ModelInsights& insights, const ModelPageContext& context, const Sources& sources, State& state,
    QWidget* kept = nullptr);

} // namespace ProviderPageFoot

} // namespace tallyvane
