#pragma once

#include <QColor>

#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// The menu-bar colour of a usage status: green, yellow, orange, red; the secondary label colour
// when unknown.
QColor usageStatusMenuBarColor(UsageStatus status);

} // namespace tallyvane
