/*
 * Maps recorded process names to what the application list shows, and a signal level to a word.
 * friendlyName() tests its cases in order and the first match wins, so a daemon with a web or
 * assistant name is shown under that name, not as the system.
 */
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"

#include <QString>

#include "BandwidthCore/AppGrouper.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::BandwidthMenu {

namespace {

FriendlyName systemName()
{
    return { std::string(ProcessAttribution::macOSGroup), std::string(fileManagerOwner) };
}

} // namespace

FriendlyName friendlyName(std::string_view name, const ProcessPlace& place)
{
    const auto original = QString::fromUtf8(name.data(), qsizetype(name.size()));
    const auto lowered = original.toLower();
    const std::string lower = lowered.toStdString();
    const std::string_view view(lower);
    if (view.find("webkit") != std::string_view::npos || view.starts_with("com.apple.webk"))
        return { "Web pages", std::string(webBrowserOwner) };
    if (view == "claude")
        return { "Claude", "Claude" };
    if (view.starts_with("codex") || view == "chatgpt" || view.starts_with("chatgpt "))
        return { "ChatGPT", "ChatGPT" };
    if (view == Utf8Text::asciiLowercase(AppGrouper::systemServices) || place.daemon)
        return systemName();
    // "Foo Helper (GPU)" becomes "Foo". The search runs on the original spelling, and a name
    // without " Helper" stays whole.
    std::string shown(name.substr(0, name.find(" Helper")));
    return { shown, place.application.value_or(shown) };
}

std::string signalQuality(double rssi)
{
    // Comparisons with NaN are false, so such a reading falls through to the last answer.
    if (rssi >= -55)
        return "excellent";
    if (rssi >= -67)
        return "good";
    if (rssi >= -75)
        return "fair";
    return "weak";
}

} // namespace tallyvane::BandwidthMenu
