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

struct KnownService {
    std::string_view term;
    std::string_view summary;
    std::string_view explanation;
};

constexpr std::string_view kKnownService = "Known system service";

// Rows that grouping gathered under "System Services": every one is explained here.
constexpr std::array<KnownService, 4> kSystemServices { {
    { "mDNSResponder", kKnownService,
        "mDNSResponder handles local network discovery and DNS lookups for macOS and apps." },
    { "apsd", kKnownService,
        "apsd is Apple's push notification daemon. It keeps notification connections open for apps and services." },
    { "networkserviceproxy", kKnownService,
        "networkserviceproxy is used by macOS networking features, including some Apple privacy and relay "
        "services." },
    { "cfnetwork", kKnownService,
        "CFNetwork is Apple's networking framework used by many apps for web requests and downloads." },
} };
constexpr std::string_view kSystemServicesOtherwise
    = "This row groups Apple background networking processes that do work for macOS and other apps.";

// Every other row.
constexpr std::array<KnownService, 7> kOtherServices { {
    { "webkit", "WebKit networking helper",
        "This is a WebKit networking helper commonly used by Safari and apps that embed Apple's web view." },
    { "nsurlsessiond", "Background transfer service",
        "nsurlsessiond performs background downloads and uploads for apps, including when the original app is not "
        "frontmost." },
    { "cloudd", "iCloud sync service", "This is part of iCloud Drive and iCloud document syncing." },
    { "bird", "iCloud sync service", "This is part of iCloud Drive and iCloud document syncing." },
    { "trustd", "Certificate validation service",
        "trustd validates certificates and security trust decisions for macOS and apps." },
    { "rapportd", "Apple Continuity service",
        "rapportd supports Apple device discovery and Continuity features across nearby Apple devices." },
    { "softwareupdated", "Software Update service",
        "softwareupdated downloads and checks for macOS and Apple software updates." },
} };

constexpr std::string_view kUnknownExplanation
    = "Trafficor could not match this process to a known system service or app bundle. It may be a helper, "
      "command-line tool, background agent, or a process that has already exited.";
constexpr std::string_view kResolvedExplanation
    = "Trafficor matched this network activity to an installed or running app bundle on this Mac.";

template <std::size_t N>
const KnownService* firstMatch(const std::array<KnownService, N>& table, const std::vector<std::string>& lowered)
{
    for (const auto& service : table) {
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
    std::vector<std::string> names { Utf8Text::asciiLowercase(application.id) };
    if (application.exec)
        names.push_back(Utf8Text::asciiLowercase(DesktopEntry::program(*application.exec)));
    if (application.startupWMClass)
        names.push_back(Utf8Text::asciiLowercase(*application.startupWMClass));
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return !name.empty()
            && (name == loweredDisplayName || std::find(lowered.begin(), lowered.end(), name) != lowered.end());
    });
}

// A display name used as a file name must stay one plain path component.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

std::vector<std::string> processNames(const std::string& processName)
{
    std::vector<std::string> names;
    std::string_view rest(processName);
    while (true) {
        const auto comma = rest.find(',');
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

    const bool systemServices = app.displayName == AppGrouper::systemServices;
    const KnownService* known
        = systemServices ? firstMatch(kSystemServices, lowered) : firstMatch(kOtherServices, lowered);
    if (known || systemServices) {
        identity.confidence = AppIdentity::Confidence::knownSystemService;
        identity.summary = known ? known->summary : kKnownService;
        identity.explanation = known ? known->explanation : kSystemServicesOtherwise;
        return identity;
    }

    std::optional<DesktopApplication> match;
    if (app.pid > 0)
        match = applications.running(app.pid);
    if (!match) {
        const auto displayName = Utf8Text::asciiLowercase(app.displayName);
        for (auto& running : applications.running()) {
            if (Utf8Text::asciiLowercase(running.name) == displayName || namesMatch(running, lowered, displayName)) {
                match = std::move(running);
                break;
            }
        }
    }
    if (!match && isPlainFileName(app.displayName))
        match = applications.installed(app.displayName);

    if (!match) {
        identity.confidence = AppIdentity::Confidence::unknown;
        identity.summary = "Unknown process";
        identity.explanation = kUnknownExplanation;
        return identity;
    }
    identity.confidence = AppIdentity::Confidence::resolvedApp;
    identity.summary = "Recognized app bundle";
    identity.explanation = kResolvedExplanation;
    identity.bundleIdentifier = match->id;
    identity.bundlePath = match->path;
    return identity;
}

} // namespace tallyvane::AppIdentityResolver
