#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ModelsPreferences.h"

// The row under the models dropdown's allowance chart: the legend, or while the pointer is over the
// chart the hovered time with each provider's use then (or its forecast range). Pure.
namespace tallyvane::ModelsMenuLegend {

// "Claude 42%", "Claude —" before the first sample, "Claude 40–55%" in the forecast; none for a
// future time the provider has no forecast for.
std::optional<std::string> hoverValue(const ModelInsights& insights, Date hover, Date now);

struct Entry {
    ModelKind kind;
    std::string text;
    bool operator==(const Entry&) const = default;
};

struct Content {
    // Set in the read-out form: "Sat 3:41 PM".
    std::optional<std::string> hoverTime;
    // The legend names, or the read-out values of the providers that have one.
    std::vector<Entry> entries;
    bool forecastNote = false; // "┄ forecast", in the week legend
    bool operator==(const Content&) const = default;
};

inline constexpr const char* kForecastNote = "\u2504 forecast";

Content build(const std::vector<const ModelInsights*>& shown, ModelsMenuRange range, Date now,
    std::optional<Date> hover, const ModelTimeFormat& format);

} // namespace tallyvane::ModelsMenuLegend
