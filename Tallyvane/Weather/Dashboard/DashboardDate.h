#pragma once

#include <QTimeZone>

#include <string>

#include "MeterCore/Date.h"

namespace tallyvane::DashboardDate {

// The abbreviated date of the day `date` falls on in `zone`, in the program's fixed English:
// "Dec 16, 2026" (a locale's short numeric date reads differently from one country to the next).
std::string abbreviated(Date date, const QTimeZone& zone);

} // namespace tallyvane::DashboardDate
