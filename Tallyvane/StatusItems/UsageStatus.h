#pragma once

#include <QColor>

#include <string_view>

namespace tallyvane {

// How much of an allowance window is used, in four steps and an unknown.
enum class UsageStatus { normal, busy, high, capped, unknown };

namespace UsageMath {
// Below 0 unknown, below 0.65 normal, below 0.85 busy, below 1 high, else capped.
UsageStatus status(double usedFraction);
} // namespace UsageMath

std::string_view usageStatusName(UsageStatus status);
std::string_view usageStatusSymbol(UsageStatus status);
// Green, yellow, orange, red; the secondary label colour when unknown.
QColor usageStatusMenuBarColor(UsageStatus status);

} // namespace tallyvane
