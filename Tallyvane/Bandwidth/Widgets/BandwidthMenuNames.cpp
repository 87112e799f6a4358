#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"

#include <QString>

#include <array>
#include <unordered_set>

#include "MeterCore/ProcessAttribution.h"

namespace tallyvane::BandwidthMenu {

namespace {

// Daemons of the other desktop that the bundle-style names of imported history still carry.
const std::unordered_set<std::string_view>& systemProcessNames()
{
    static const std::unordered_set<std::string_view> names { "kernel_task", "system services", "launchd",
        "mdnsresponder", "nsurlsessiond", "rapportd", "remotepairingd", "cloudd", "apsd", "trustd", "identityservicesd",
        "configd", "softwareupdated", "akd", "netbiosd", "syspolicyd", "timed", "networkserviceproxy", "sharingd",
        "symptomsd", "bird", "parsecd", "ocspd", "nehelper" };
    return names;
}

FriendlyName systemName()
{
    return { std::string(ProcessAttribution::systemGroup), std::string(fileManagerOwner) };
}

} // namespace

FriendlyName friendlyName(std::string_view name, const DesktopEntryMatch& hasDesktopEntry)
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
    if (systemProcessNames().contains(view))
        return systemName();
    const bool daemonLike
        = !name.empty() && name.find(' ') == std::string_view::npos && lowered == original && name.ends_with('d');
    if (daemonLike && !(hasDesktopEntry && hasDesktopEntry(name)))
        return systemName();
    std::string shown(name.substr(0, name.find(" Helper")));
    return { shown, shown };
}

std::string signalQuality(double rssi)
{
    if (rssi >= -55)
        return "excellent";
    if (rssi >= -67)
        return "good";
    if (rssi >= -75)
        return "fair";
    return "weak";
}

} // namespace tallyvane::BandwidthMenu
