#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/NetworkInterface.h"
#include "BandwidthCore/WiFiLinkSource.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/OutsideHosts.h"

// The machine's network environment as the bandwidth views show it: the active connections,
// the current Wi-Fi link and the public address. Nothing here fails: what cannot be read reads
// "Unavailable". No state is kept between calls.
namespace tallyvane::NetworkIdentity {

inline constexpr const char* kUnavailable = "Unavailable";
inline constexpr const char* kNotApplicable = "N/A";
inline constexpr const char* kWiFi = "Wi-Fi";

// The IP-geolocation service: HTTPS GET of "/json/" gives "ip", "city", "region", "country_name".
inline constexpr const char* kGeolocationHost = OutsideHosts::kGeolocation;
inline constexpr std::int64_t kGeolocationByteLimit = 64 * 1024;
// The document is a flat object; anything nested deeper is not it.
inline constexpr int kGeolocationMaxDepth = 4;

// One active connection: an interface with an IPv4 address.
struct Connection {
    std::string id; // the interface name, unique within a list
    std::string type; // "Wi-Fi", else the interface's display name
    std::string name; // Wi-Fi: the network name; else the same as type
    std::string localIP;
    std::string signal; // Wi-Fi: the signal text; else "N/A"
    std::string symbolName; // "wifi" or "network"
    bool operator==(const Connection&) const = default;
};

struct WiFiInfo {
    std::optional<std::string> interfaceName;
    std::string networkName; // trimmed, controls visible; "Unavailable" when none
    std::string signal; // "70% (-65 dBm)"; "Unavailable" when the strength is 0
    bool operator==(const WiFiInfo&) const = default;
};

struct PublicNetworkInfo {
    std::string ipAddress;
    std::string location; // "city, region, country", from what is there
    bool operator==(const PublicNetworkInfo&) const = default;
};

// The network name shown beside the connection's type, "Name unavailable" where the system
// withholds it. A wired interface's name is its type, so its row names it twice.
std::string shownName(const Connection& connection);

// Strengths clamped to -100 ... -50 dBm read 0 ... 100 %, in steps of 2.
int signalPercent(int rssi);

// The reading of the link, or of no Wi-Fi interface at all.
WiFiInfo wifiInfo(const std::optional<WiFiLink>& link);

// The display name of an interface of that kind: "Wi-Fi", "Ethernet", "Bridge", else its name.
std::string displayName(const NetworkInterface& interface);

// Each interface that is up, not loopback, backed by a device or a bridge, with its first IPv4
// address that converted; the Wi-Fi one first, the rest by name in natural order ("Ethernet 2"
// before "Ethernet 10").
std::vector<Connection> connections(const std::vector<NetworkInterface>& interfaces, const WiFiInfo& wifi);

// Both readings from the platform; an unreadable interface list gives no connections.
std::vector<Connection> connections(const NetworkInterfaceSource& interfaces, const WiFiLinkSource& wifi);

// Compares as people read names with numbers in them: digit runs by value, letters ignoring case.
bool naturalLess(std::string_view a, std::string_view b);

// The public identity from one answer of the geolocation service: "Unavailable" for both fields
// on a status outside 200 ... 299, a body that is not a JSON object, or a known key that is not
// text or null.
PublicNetworkInfo publicNetworkInfo(const HttpResponse& response);

// Asks the geolocation service once through `http` (whose options set the time-outs). Every
// failure reads "Unavailable"; Cancelled when stopped.
PublicNetworkInfo publicNetworkInfo(BoundedHTTP& http, std::stop_token stop = {});

} // namespace tallyvane::NetworkIdentity
