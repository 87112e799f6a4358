#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct nl_msg;

namespace tallyvane {

// The Wi-Fi link in use, as the kernel's nl80211 interface reports it. Self-contained, so every
// meter that shows Wi-Fi details can use it.
struct WirelessLink {
    std::string interface;
    std::optional<std::string> ssid; // bytes as the access point sends them
    std::optional<std::string> bssid; // "aa:bb:cc:dd:ee:ff"
    std::optional<int> signal; // dBm
    std::optional<int> noise; // dBm, of the channel in use
    std::optional<double> transmitRate; // Mbit/s
    std::optional<int> channel;
    std::optional<int> frequency; // MHz
    bool operator==(const WirelessLink&) const = default;
};

namespace WirelessLinks {

// The first interface that is up and has a "wireless" folder under `sysClassNet`.
std::optional<std::string> firstWirelessInterface(const std::filesystem::path& sysClassNet = "/sys/class/net");

// The link of the first wireless interface: nl80211 (interface, station, survey), else
// /proc/net/wireless for the signal and noise (no rate). No value without a wireless interface.
std::optional<WirelessLink> read(const std::filesystem::path& sysClassNet = "/sys/class/net",
    const std::filesystem::path& procNetWireless = "/proc/net/wireless");

// The IEEE channel number of a centre frequency in MHz (2.4, 5, 6 and 60 GHz bands).
std::optional<int> channelOfFrequency(int megahertz);

// What one nl80211 reply adds to `link`: the frequency and SSID of an interface reply, the
// BSSID, signal and transmit rate of a station reply, the noise of the survey entry in use.
void addInterfaceReply(WirelessLink& link, nl_msg* message);
void addStationReply(WirelessLink& link, nl_msg* message);
void addSurveyReply(WirelessLink& link, nl_msg* message);

} // namespace WirelessLinks

} // namespace tallyvane
