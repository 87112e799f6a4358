/*
 * Builds the texts that describe the machine's network: its local connections with their Wi-Fi
 * details, and its public address and place. Local data flows from the two sources through
 * wifiInfo and connections, which filters, labels and sorts the interfaces. Public data comes from
 * one bounded HTTP request whose JSON is checked for shape before use. Gaps in either path become
 * a fixed placeholder instead of an error, and text received from outside passes through shownText
 * first.
 */
#include "BandwidthCore/NetworkIdentity.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::NetworkIdentity {

namespace {

// Changes ASCII letters alone and ignores the locale, so the sort order is the same on every
// machine.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text member or nothing; anything else makes the document unreadable.
std::optional<std::string> textMember(const nlohmann::json& document, const char* key, bool& readable)
{
    // A missing member and a null both mean nothing and leave the flag untouched.
    const auto it = document.find(key);
    if (it == document.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        readable = false;
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The geolocation document as read: every member may be missing, other members are ignored.
struct PublicNetworkPayload {
    std::optional<std::string> ip;
    std::optional<std::string> city;
    std::optional<std::string> region;
    std::optional<std::string> countryName;

    // Nothing when a member holds something other than text or null.
    static std::optional<PublicNetworkPayload> decode(const nlohmann::json& document)
    {
        // The four calls share this flag and can only clear it, so one member of the wrong type
        // rejects the whole document.
        bool readable = true;
        PublicNetworkPayload payload { textMember(document, "ip", readable), textMember(document, "city", readable),
            textMember(document, "region", readable), textMember(document, "country_name", readable) };
        return readable ? std::optional(std::move(payload)) : std::nullopt;
    }
};

// A text another machine sent, as it is shown: trimmed, on one line with its controls visible.
std::string shownText(std::string_view text)
{
    // Trimming comes first, so white space at the ends is removed rather than made visible.
    return Utf8Text::visibleControls(Text::trimmed(text));
}

PublicNetworkInfo unavailable()
{
    return { kUnavailable, kUnavailable };
}

} // namespace

// Maps -100 dBm to 0 and -50 dBm to 100, two points per dBm, with anything outside held at the
// ends: -75 gives 50 and -30 gives 100.
int signalPercent(int rssi)
{
    return 2 * (std::clamp(rssi, -100, -50) + 100);
}

WiFiInfo wifiInfo(const std::optional<WiFiLink>& link)
{
    if (!link)
        return { std::nullopt, kUnavailable, kUnavailable };
    WiFiInfo info;
    // An empty name is left as no value, so it cannot match an interface in connections.
    if (!link->interfaceName.empty())
        info.interfaceName = link->interfaceName;
    // A missing name and an empty one are treated alike, as is one that is blank after trimming.
    info.networkName = shownText(link->ssid.value_or("")); // any bytes the access point sends
    if (info.networkName.empty())
        info.networkName = kUnavailable;
    // A reading of exactly 0 counts as no reading; without this case it would show as 100%.
    info.signal = link->rssi == 0 ? std::string(kUnavailable)
                                  : fmt::format("{}% ({} dBm)", signalPercent(link->rssi), link->rssi);
    return info;
}

std::string shownName(const Connection& connection)
{
    return connection.name == kUnavailable ? "Name unavailable" : connection.name;
}

std::string displayName(const NetworkInterface& interface)
{
    switch (interface.kind) {
    case NetworkInterface::Kind::wifi:
        return kWiFi;
    case NetworkInterface::Kind::ethernet:
        return "Ethernet";
    case NetworkInterface::Kind::bridge:
        return "Bridge";
    // Breaks out to the interface's own name, which is also the result for a kind that matches no
    // case.
    case NetworkInterface::Kind::other:
        break;
    }
    return interface.name;
}

// Orders names so that eth2 comes before eth10 and letter case is ignored. Names that differ in
// case or leading zeros alone, such as eth01 and eth1, are equal here: neither is less than the
// other.
bool naturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Digit runs compare by value: without leading zeros, the longer run is the larger.
            const auto runEnd = [](std::string_view text, std::size_t at) {
                while (at < text.size() && isDigit(text[at]))
                    ++at;
                return at;
            };
            const auto skipZeros = [](std::string_view text, std::size_t at, std::size_t end) {
                // Stops one short of the end so that a run of zeros still keeps a digit, and "00"
                // compares as "0".
                while (at + 1 < end && text[at] == '0')
                    ++at;
                return at;
            };
            const std::size_t aEnd = runEnd(a, i);
            const std::size_t bEnd = runEnd(b, j);
            const auto aDigits = a.substr(skipZeros(a, i, aEnd), aEnd - skipZeros(a, i, aEnd));
            const auto bDigits = b.substr(skipZeros(b, j, bEnd), bEnd - skipZeros(b, j, bEnd));
            // Comparing lengths and then text gives the numeric order without converting, so a run
            // of any length cannot overflow.
            if (aDigits.size() != bDigits.size())
                return aDigits.size() < bDigits.size();
            if (aDigits != bDigits)
                return aDigits < bDigits;
            // Equal numbers may have runs of different lengths, so each side jumps to its own end.
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (lower(a[i]) != lower(b[j]))
            return lower(a[i]) < lower(b[j]);
        ++i;
        ++j;
    }
    // At least one name is used up here, so the one with nothing left sorts first: eth before
    // eth0. Two used-up names are equal.
    return a.size() - i < b.size() - j;
}

std::vector<Connection> connections(const std::vector<NetworkInterface>& interfaces, const WiFiInfo& wifi)
{
    std::vector<Connection> list;
    std::set<std::string> listed;
    for (const auto& interface : interfaces) {
        if (!interface.up || interface.loopback || !interface.address)
            continue; // an address that did not convert leaves room for the next one
        // Hardware interfaces and bridges are listed as they are; another kind, such as a tunnel,
        // has to carry the default route.
        if (!interface.physical && interface.kind != NetworkInterface::Kind::bridge && !interface.defaultRoute)
            continue;
        // Names are recorded after the checks above, so an interface with several addresses is
        // listed once, with its first usable one.
        if (!listed.insert(interface.name).second)
            continue;
        const auto display = displayName(interface);
        const auto lowered = Utf8Text::asciiLowercase(display);
        // Without a known Wi-Fi interface the first comparison is false for every entry, and the
        // display name alone decides.
        const bool isWiFi = wifi.interfaceName == interface.name || lowered.find("wi-fi") != std::string::npos
            || lowered.find("airport") != std::string::npos;
        if (isWiFi)
            list.push_back({ interface.name, kWiFi, wifi.networkName, *interface.address, wifi.signal, "wifi" });
        else
            list.push_back({ interface.name, display, display, *interface.address, kNotApplicable, "network" });
    }
    // Wi-Fi comes first and the names follow in natural order; the stable sort keeps the source's
    // order among equal names.
    std::stable_sort(list.begin(), list.end(), [](const Connection& a, const Connection& b) {
        const bool aWiFi = a.type == kWiFi;
        const bool bWiFi = b.type == kWiFi;
        if (aWiFi != bWiFi)
            return aWiFi;
        return naturalLess(a.name, b.name);
    });
    return list;
}

std::vector<Connection> connections(const NetworkInterfaceSource& interfaces, const WiFiLinkSource& wifi)
{
    const auto info = wifiInfo(wifi.read());
    const auto list = interfaces.read();
    // An unreadable interface list gives no connections, whereas a missing Wi-Fi link still leaves
    // the others listed.
    return list ? connections(*list, info) : std::vector<Connection> {};
}

PublicNetworkInfo publicNetworkInfo(const HttpResponse& response)
{
    if (response.status < 200 || response.status > 299)
        return unavailable();
    // Parsing is limited in nesting depth because the body comes from another machine; a document
    // that fails or is not an object ends as unavailable.
    const auto document = parseWithinDepth(response.body, kGeolocationMaxDepth);
    if (!document || !document->is_object())
        return unavailable();
    const auto payload = PublicNetworkPayload::decode(*document);
    if (!payload)
        return unavailable();
    std::vector<std::string> place;
    for (const auto* member : { &payload->city, &payload->region, &payload->countryName }) {
        // Empty parts are skipped so the joined text has no stray separators: with no city, the
        // result is just "Region, Country".
        if (auto part = shownText(member->value_or("")); !part.empty())
            place.push_back(std::move(part));
    }
    PublicNetworkInfo info { shownText(payload->ip.value_or("")), fmt::format("{}", fmt::join(place, ", ")) };
    // The address and the place fall back separately, so one can be shown while the other is
    // unavailable.
    if (info.ipAddress.empty())
        info.ipAddress = kUnavailable;
    if (info.location.empty())
        info.location = kUnavailable;
    return info;
}

PublicNetworkInfo publicNetworkInfo(BoundedHTTP& http, std::stop_token stop)
{
    HttpRequest request;
    request.url = fmt::format("https://{}/json/", kGeolocationHost);
    try {
        // The host is named again in the list passed with the request, so it must stay the same as
        // the one in the URL.
        return publicNetworkInfo(http.data(request, { kGeolocationHost }, kGeolocationByteLimit, stop));
    } catch (const MeterError&) {
        // These two exception types become the placeholder; one unrelated to them passes on to the
        // caller.
        return unavailable();
    } catch (const TransportError&) {
        return unavailable();
    }
}

} // namespace tallyvane::NetworkIdentity
