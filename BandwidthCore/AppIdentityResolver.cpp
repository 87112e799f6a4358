/*
 * Explains a traffic row by trying sources in a fixed order and stopping at the first that
 * answers. The row's process names are split and lower-cased, then looked up in one of two
 * built-in tables, chosen by whether the row is the System Services group. If that gives nothing,
 * the desktop applications are asked: by pid, then by name among the running ones, then by display
 * name among the installed ones. A row that matches nowhere still gets a summary and an
 * explanation, as an unknown process.
 */
#include "BandwidthCore/AppIdentityResolver.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "BandwidthCore/AppGrouper.h"
#include "BandwidthCore/DesktopEntry.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::AppIdentityResolver {

namespace {

// One row of a built-in table: a term to look for inside process names and the texts shown when it
// is found. The views refer to string literals, which live as long as the program.
struct KnownService {
    std::string_view term;
    std::string_view summary;
    std::string_view explanation;
};

constexpr std::string_view kKnownService = "Known system service";

// Rows that grouping gathered under "System Services" (the system's own daemons): every one is
// explained here. Names are matched as the kernel keeps them, cut at 15 bytes.
constexpr std::array<KnownService, 9> kSystemServices { {
    { "systemd-resolve", kKnownService,
        "systemd-resolved answers DNS lookups for the system and apps, over TCP when an answer is large or "
        "encrypted." },
    { "NetworkManager", kKnownService,
        "NetworkManager manages this computer's network connections and checks whether the internet is reachable." },
    { "avahi-daemon", kKnownService,
        "avahi-daemon handles local network discovery (mDNS and DNS-SD) for the system and apps." },
    { "packagekitd", kKnownService, "PackageKit checks for and downloads software updates for the system." },
    { "fwupd", kKnownService, "fwupd downloads firmware update information and firmware for this computer's devices." },
    { "snapd", kKnownService, "snapd installs and refreshes snap packages from the Snap Store." },
    { "dbus-", kKnownService,
        "The message bus carries requests between the system's services and apps; it rarely uses the network itself." },
    { "pipewire", kKnownService,
        "PipeWire routes the desktop's audio and video, including streams to and from network devices." },
    { "systemd-", kKnownService, "This is one of systemd's services, which do networking work for the system." },
} };
// Used for a System Services row when none of its process names contains a term of the table
// above.
constexpr std::string_view kSystemServicesOtherwise
    = "This row groups the system's background networking processes that do work for the system and other apps.";

// Every other row.
constexpr std::array<KnownService, 5> kOtherServices { {
    { "webkit", "WebKit networking helper",
        "This is a WebKit networking helper used by GNOME Web and apps that embed the WebKitGTK web view." },
    { "gnome-software", "Software center",
        "GNOME Software checks for and downloads application and system updates in the background." },
    { "unattended-upgr", "Automatic update service",
        "unattended-upgrades downloads and installs security updates in the background." },
    { "geoclue", "Location service", "GeoClue looks up this computer's location for apps that ask for it." },
    { "goa-daemon", "Online accounts service", "goa-daemon keeps the desktop's online accounts signed in." },
} };

constexpr std::string_view kUnknownExplanation
    = "Trafficor could not match this process to a known system service or desktop application. It may be a "
      "helper, command-line tool, background agent, or a process that has already exited.";
constexpr std::string_view kResolvedExplanation
    = "Trafficor matched this network activity to an installed or running desktop application on this computer.";

// Finds the first table row whose term occurs anywhere in one of the names, or null. The table is
// the outer loop, so its order decides, not the order of the names: "avahi-daemon,
// systemd-resolve" is explained as systemd-resolved. For the same reason a narrow term must stand
// before a wider one; with "systemd-" first, "systemd-resolve" would never be reached.
template <std::size_t N>
const KnownService* firstMatch(const std::array<KnownService, N>& table, const std::vector<std::string>& lowered)
{
    for (const auto& service : table) {
        // The names arrive lower-cased while terms such as "NetworkManager" are not, so the term
        // is lowered before the search.
        const auto term = Utf8Text::asciiLowercase(service.term);
        for (const auto& name : lowered) {
            if (name.find(term) != std::string::npos)
                return &service;
        }
    }
    return nullptr;
}

// Names of the application a process name or the row's display name may carry: its entry's id,
// the program it starts and its window class.
bool namesMatch(const DesktopApplication& application, const std::vector<std::string>& lowered,
    const std::string& loweredDisplayName)
{
    // Unlike the table search, these names must be equal as a whole: a window class "Gnome-Maps"
    // matches the process "gnome-maps" but not "gnome-maps-helper".
    std::vector<std::string> names { Utf8Text::asciiLowercase(application.id) };
    if (application.exec)
        names.push_back(Utf8Text::asciiLowercase(DesktopEntry::program(*application.exec)));
    if (application.startupWMClass)
        names.push_back(Utf8Text::asciiLowercase(*application.startupWMClass));
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        // An empty window class or program would otherwise equal an empty display name and match
        // the wrong application.
        return !name.empty()
            && (name == loweredDisplayName || std::find(lowered.begin(), lowered.end(), name) != lowered.end());
    });
}

// A display name used as a file name must stay one plain path component.
bool isPlainFileName(const std::string& name)
{
    // A std::string can hold a null byte in its middle, where C file functions would take the name
    // to end, so that is refused along with the slash and the two directory names.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

// Cuts one piece per round and returns after the piece that has no comma behind it. For example,
// "curl, ,wget" gives "curl" and "wget", and an empty string gives an empty list. A name that
// itself contains a comma is split as well.
std::vector<std::string> processNames(const std::string& processName)
{
    std::vector<std::string> names;
    std::string_view rest(processName);
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma, find returns npos and substr takes the whole rest, so the last piece
        // needs no separate case.
        if (const auto name = Text::trimmed(rest.substr(0, comma)); !name.empty())
            names.emplace_back(name);
        if (comma == std::string_view::npos)
            return names;
        rest.remove_prefix(comma + 1);
    }
}

AppIdentity resolve(const AppBandwidth& app, const DesktopApplicationSource& applications)
{
    AppIdentity identity;
    identity.app = app;
    identity.rawProcesses = processNames(app.processName);
    std::vector<std::string> lowered;
    for (const auto& name : identity.rawProcesses)
        lowered.push_back(Utf8Text::asciiLowercase(name));

    // The comparison is exact, which works because grouping writes this display name from the same
    // constant.
    const bool systemServices = app.displayName == AppGrouper::systemServices;
    const KnownService* known
        = systemServices ? firstMatch(kSystemServices, lowered) : firstMatch(kOtherServices, lowered);
    // A System Services row ends here even without a table match, so it is never attributed to a
    // desktop application.
    if (known || systemServices) {
        identity.confidence = AppIdentity::Confidence::knownSystemService;
        identity.summary = known ? known->summary : kKnownService;
        identity.explanation = known ? known->explanation : kSystemServicesOtherwise;
        return identity;
    }

    std::optional<DesktopApplication> match;
    // A pid of 0 is the default of a row that has none, so it is not looked up. A grouped row
    // carries its first member's pid, and only that process is asked about.
    if (app.pid > 0)
        match = applications.running(app.pid);
    if (!match) {
        const auto displayName = Utf8Text::asciiLowercase(app.displayName);
        for (auto& running : applications.running()) {
            // The first running application that fits wins, either by its own name against the
            // display name or by one of its other names against the display name or a process
            // name.
            if (Utf8Text::asciiLowercase(running.name) == displayName || namesMatch(running, lowered, displayName)) {
                // The moved-from entry is not read again, because the loop ends here.
                match = std::move(running);
                break;
            }
        }
    }
    // The last resort, reached only when no running application matched. The display name can come
    // from a process name, so it is checked before being used to find an entry.
    if (!match && isPlainFileName(app.displayName))
        match = applications.installed(app.displayName);

    if (!match) {
        identity.confidence = AppIdentity::Confidence::unknown;
        identity.summary = "Unknown process";
        identity.explanation = kUnknownExplanation;
        return identity;
    }
    identity.confidence = AppIdentity::Confidence::resolvedApp;
    identity.summary = "Recognized desktop application";
    identity.explanation = kResolvedExplanation;
    identity.bundleIdentifier = match->id;
    identity.bundlePath = match->path;
    return identity;
}

} // namespace tallyvane::AppIdentityResolver
