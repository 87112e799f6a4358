#pragma once

#include <string>
#include <string_view>

#include "MeterCore/Date.h"
#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// How an allowance window and a provider read in every models view, so the dropdown, the pages and
// the charts agree. Pure; any thread.
namespace ModelWindowStyle {

// The chart colour of a provider identity.
const NamedColor& color(const ModelKind& kind);
// Its palette key, for chart marks that resolve it at every paint.
std::string colorKey(const ModelKind& kind);

// "Opus model" for a per-model window titled "Model:Opus", else the shared window label
// ("7-day window", "5-hour window" or the title unchanged).
std::string windowLabel(std::string_view title);

// "Resets in 2 hr 5 min", "Resets Tue, Jan 5, 3:41 PM", "Reset passed · waiting for update", ...
std::string resetCountdown(const QuotaObservation& row, Date now, const ModelTimeFormat& format = {});

// Abbreviated weekday and the locale's short time: "Tue 3:41 PM".
std::string weekdayTime(Date date, const ModelTimeFormat& format);

} // namespace ModelWindowStyle

} // namespace tallyvane
