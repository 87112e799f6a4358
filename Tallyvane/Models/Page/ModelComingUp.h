#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/Page/ModelPageContext.h"
#include "Tallyvane/Models/Widgets/ModelResetEvent.h"

namespace tallyvane {

// The coming allowance resets of every provider, one row each: a dot in the provider's colour,
// what resets and its figures, the reset time and the countdown; "No upcoming resets" without any.
namespace ModelComingUp {

QWidget* build(const std::vector<ModelResetEvent>& events, Date now, const ModelTimeFormat& format);
// The "Coming up" section over every provider's resets, measured from the first provider's `now`.
QWidget* section(const ModelPageContext& context, std::optional<QString> subtitle);
// Sets a section made by `section` to the context's resets in place: rows come or go only when
// their number changes.
void refresh(QWidget& section, const ModelPageContext& context);

} // namespace ModelComingUp

} // namespace tallyvane
