#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"

namespace tallyvane {

// What a traffic row is: a known system service, a desktop application, or unknown. The bundle
// of another desktop is a desktop entry here: its id and the path of its .desktop file. Code
// signatures have no Linux counterpart, so the signing fields stay absent.
struct AppIdentity {
    enum class Confidence { knownSystemService, resolvedApp, unknown };

    AppBandwidth app;
    Confidence confidence = Confidence::unknown;
    std::string summary;
    std::string explanation;
    std::optional<std::string> bundleIdentifier; // the desktop entry's id ("org.gnome.Maps")
    std::optional<std::string> bundlePath; // its .desktop file
    std::optional<std::string> signingIdentifier;
    std::optional<std::string> teamIdentifier;
    std::optional<std::string> signingName;
    std::vector<std::string> rawProcesses; // the row's process names, split and trimmed

    // Display name, process name as stored, then the bundle identifier and the signing name when
    // present, joined with single spaces: the query of a web search for the row.
    std::string searchText() const;

    bool operator==(const AppIdentity&) const = default;
};

} // namespace tallyvane
