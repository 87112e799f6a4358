#include "Tallyvane/Overview/Page/MeterCardContent.h"

#include <cmath>

#include <fmt/format.h>

#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane::MeterCards {

std::string meterName(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return "Models";
    case OverviewMeter::network:
        return "Bandwidth";
    case OverviewMeter::system:
        return "System";
    case OverviewMeter::weather:
        return "Weather";
    }
    return "";
}

std::string pageKey(OverviewMeter meter)
{
    switch (meter) {
    case OverviewMeter::models:
        return "models";
    case OverviewMeter::network:
        return "bandwidth";
    case OverviewMeter::system:
        return "system";
    case OverviewMeter::weather:
        return "weather";
    }
    return "";
}

std::string toneWord(OverviewBriefing::Tone tone)
{
    switch (tone) {
    case OverviewBriefing::Tone::bad:
        return "Act";
    case OverviewBriefing::Tone::warn:
        return "Watch";
    case OverviewBriefing::Tone::good:
    case OverviewBriefing::Tone::plain:
        return "Normal";
    }
    return "Normal";
}

std::string wholeText(double value)
{
    return ModelTexts::wholeNumberText(value);
}

} // namespace tallyvane::MeterCards

namespace tallyvane {

std::string MeterCardContent::spokenLabel() const
{
    auto label = MeterCards::meterName(meter) + ", " + MeterCards::toneWord(tone);
    if (reason)
        label += ", " + *reason;
    return label;
}

} // namespace tallyvane
