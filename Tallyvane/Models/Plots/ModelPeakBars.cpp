/*
 * Words the texts for one reset peak: heading, figure, accessible name and value, and observed
 * span. Nothing is stored or cached; the instance methods add the kind, the current time and the
 * time format to the peak they are given.
 */
#include "Tallyvane/Models/Plots/ModelPeakBars.h"

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

std::string ModelPeakBars::header(const QuotaResetPeak& peak) const
{
    const Date reset = roundedToMinute(peak.reset);
    // The comparison uses the exact reset, and only the shown time is rounded. A reset equal to
    // now already reads "Reset".
    return (peak.reset > now ? "Current cycle · resets " : "Reset ") + format.dayAndMonth(reset) + ", "
        + format.shortTime(reset);
}

std::string ModelPeakBars::peakText(const QuotaResetPeak& peak)
{
    return fmt::format("{:.0f}%", peak.peak);
}

std::string ModelPeakBars::accessibilityLabel(const QuotaResetPeak& peak) const
{
    return kind.displayName() + " " + peak.window + " highest observed usage";
}

std::string ModelPeakBars::accessibilityValue(const QuotaResetPeak& peak)
{
    return fmt::format("{:.0f} percent", peak.peak);
}

std::string ModelPeakBars::footer(const QuotaResetPeak& peak) const
{
    return "Observed " + format.abbreviatedDateTime(peak.first) + " – " + format.abbreviatedDateTime(peak.last) + " · "
        + CountText::of(peak.count, "reading");
}

} // namespace tallyvane
