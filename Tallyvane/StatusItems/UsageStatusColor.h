#pragma once

#include <QColor>

#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// The menu-bar colour of a usage status: green, yellow, orange, red; when unknown, the secondary
// tone of `label`, the colour the face's text is drawn in.
QColor usageStatusMenuBarColor(UsageStatus status, const QColor& label);

} // namespace tallyvane
