#include "BandwidthCore/AppGrouper.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "MeterCore/Utf8Text.h"

namespace tallyvane::AppGrouper {

namespace {

constexpr std::string_view kHelper = " Helper";

// Tried in order on the lower-cased name; the first marker it contains names the family.
// Only families of programs that run on Linux: a name that merely contains another platform's
// marker ("sourcekit-lsp", a tool with "xcode" in its name) is a program of its own here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 43> kFamilies { {
    { "mdnsresponder", systemServices },
    // This desktop's own daemons (markers short enough to match the kernel's 15-byte names too):
    // systemd's units and the daemons distributions run in the system slice.
    { "systemd-", systemServices },
    { "networkmanager", systemServices },
    { "avahi-daemon", systemServices },
    { "packagekitd", systemServices },
    { "fwupd", systemServices },
    { "snapd", systemServices },
    { "containerd", systemServices },
    { "dockerd", systemServices },
    { "colord", systemServices },
    { "thermald", systemServices },
    { "dbus-daemon", systemServices },
    { "dbus-broker", systemServices },
    { "pipewire", systemServices },
    { "wireplumber", systemServices },
    { "pulseaudio", systemServices },
    { "polkitd", systemServices },
    { "udisksd", systemServices },
    { "upowerd", systemServices },
    { "accounts-daemon", systemServices },
    { "cupsd", systemServices },
    { "cups-browsed", systemServices },
    { "chronyd", systemServices },
    { "ntpd", systemServices },
    { "modemmanager", systemServices },
    { "wpa_supplicant", systemServices },
    { "bluetoothd", systemServices },
    { "dnsmasq", systemServices },
    { "dhclient", systemServices },
    { "rsyslogd", systemServices },
    { "sshd", systemServices },
    { "rtkit-daemon", systemServices },
    { "geoclue", systemServices },
    // The desktop session's daemons: virtual file systems, settings, portals, accessibility bus,
    // indexers, calendar and accounts backends.
    { "gvfs", systemServices },
    { "gsd-", systemServices },
    { "xdg-desktop-por", systemServices },
    { "xdg-document-po", systemServices },
    { "xdg-permission-", systemServices },
    { "at-spi", systemServices },
    { "tracker-miner", systemServices },
    { "evolution-", systemServices },
    { "goa-daemon", systemServices },
    { "gnome-keyring-d", systemServices },
} };

// Names matched whole: too short or too common to be looked for inside others. systemd is the
// service manager of the system (process 1) and of each user; cron and atd run scheduled jobs
// (a job itself carries its own name).
constexpr std::array<std::string_view, 6> kWholeNames { "systemd", "(sd-pam)", "init", "cron", "crond", "atd" };

// How the kernel names its own threads (children of kthreadd): a driver's or a tunnel's traffic is
// credited to them.
constexpr std::array<std::string_view, 22> kKernelThreads { "kworker/", "ksoftirqd/", "kthreadd", "napi/", "migration/",
    "cpuhp/", "irq/", "rcu_", "idle_inject/", "pool_workqueue_", "kswapd", "kcompactd", "khugepaged", "kdamond", "ksmd",
    "kauditd", "khungtaskd", "kdevtmpfs", "oom_reaper", "watchdogd", "hwrng", "jbd2/" };

std::string displayNameOfFamily(const std::string& family)
{
    const auto lower = Utf8Text::asciiLowercase(family);
    if (lower == Utf8Text::asciiLowercase(systemServices))
        return std::string(systemServices);
    std::string result = family;
    for (auto at = result.find(kHelper); at != std::string::npos; at = result.find(kHelper, at))
        result.erase(at, kHelper.size());
    // The process's own name: never shown with its control characters raw.
    return Utf8Text::visibleControls(result);
}

} // namespace

std::string family(std::string_view processName)
{
    const auto lower = Utf8Text::asciiLowercase(processName);
    if (std::find(kWholeNames.begin(), kWholeNames.end(), lower) != kWholeNames.end()
        || std::any_of(kKernelThreads.begin(), kKernelThreads.end(),
            [&lower](std::string_view prefix) { return lower.starts_with(prefix); }))
        return std::string(systemServices);
    for (const auto& [marker, name] : kFamilies) {
        if (lower.find(marker) != std::string::npos)
            return std::string(name);
    }
    return std::string(processName.substr(0, processName.find(kHelper)));
}

std::string family(const AppBandwidth& row)
{
    return row.place.daemon ? std::string(systemServices) : family(row.processName);
}

std::string displayName(std::string_view processName)
{
    return displayNameOfFamily(family(processName));
}

std::vector<AppBandwidth> group(const std::vector<AppBandwidth>& rows)
{
    std::map<std::string, std::vector<const AppBandwidth*>> families;
    for (const auto& row : rows)
        families[family(row)].push_back(&row);

    std::vector<AppBandwidth> grouped;
    grouped.reserve(families.size());
    for (const auto& [name, members] : families) {
        AppBandwidth row;
        row.id = name;
        row.displayName = displayNameOfFamily(name);
        row.pid = members.front()->pid;
        std::vector<std::string> processNames;
        for (const auto* member : members) {
            processNames.push_back(member->processName);
            row.downloadBps += member->downloadBps;
            row.uploadBps += member->uploadBps;
            row.download24h += member->download24h;
            row.upload24h += member->upload24h;
            row.sampledDownloadBytes += member->sampledDownloadBytes;
            row.sampledUploadBytes += member->sampledUploadBytes;
            row.place.daemon = row.place.daemon || member->place.daemon;
            if (!row.place.application)
                row.place.application = member->place.application;
        }
        std::sort(processNames.begin(), processNames.end());
        row.processName = fmt::format("{}", fmt::join(processNames, ", "));
        grouped.push_back(std::move(row));
    }
    std::stable_sort(grouped.begin(), grouped.end(), [](const AppBandwidth& a, const AppBandwidth& b) {
        return a.downloadBps + a.uploadBps > b.downloadBps + b.uploadBps;
    });
    return grouped;
}

} // namespace tallyvane::AppGrouper
