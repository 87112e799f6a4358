#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QUrl>

#include "BandwidthCore/AppIdentity.h"
#include "BandwidthCore/BandwidthUISettings.h"

// What the app detail window shows of one resolved row. Pure.
namespace tallyvane::AppDetailContent {

inline constexpr const char* kSearchHost = "www.google.com";

struct Header {
    std::string symbol; // "gearshape.2", "app.badge" or "questionmark.app"
    std::string colorKey; // "blue", "green" or "orange"
    std::string spoken; // what the symbol says to a screen reader
    bool offersSearch = false; // only for an unknown process
};
Header header(AppIdentity::Confidence confidence);

struct Metric {
    std::string title;
    std::string value;
    std::string colorKey;
    bool operator==(const Metric&) const = default;
};
// Down, Up (rates in the settings' units), 24h Down, 24h Up (byte totals).
std::vector<Metric> metrics(const AppIdentity& identity, const BandwidthUISettings& settings);

// Bundle ID, Signed By, Team, Path with their fallbacks.
std::vector<std::pair<std::string, std::string>> identityLines(const AppIdentity& identity);
// The pid in decimal, or "Not available" for 0 and below.
std::string pidText(std::int32_t pid);

// https://<search host>/search?q=<the identity's search text>, the query percent-encoded.
QUrl searchURL(const AppIdentity& identity);

} // namespace tallyvane::AppDetailContent
