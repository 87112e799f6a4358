#pragma once

#include <QLocale>

#include <optional>
#include <string>
#include <vector>

#include "ModelsCore/AccountActivity.h"
#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

// The bar chart of Codex's reported day totals: one bar per day in the given order (x is the day's
// index), a rule over the selected day, day labels in UTC ("Mar 7") at four marks, compact token
// counts on the vertical axis.
namespace ModelTokenBars {

// Each bar is a mark element labelled with its day key, its value the grouped count in `locale`:
// "1,234,567 reported tokens", "1 reported token".
ChartContent content(const std::vector<ReportedTokenDay>& rows, const std::optional<std::string>& selection,
    const QLocale& locale = QLocale());
// The day key of the bar nearest data x, none without rows.
std::optional<std::string> dayAt(const std::vector<ReportedTokenDay>& rows, double x);

} // namespace ModelTokenBars

} // namespace tallyvane
