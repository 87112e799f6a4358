/*
 * Finds the first wireless interface in sysfs that is up and collects its link details into one
 * WirelessLink. Three nl80211 requests run in turn over one generic netlink socket, and the
 * handler of each parses a reply and sets the fields whose attributes it carries. If they yield
 * neither a signal nor a frequency, the signal and noise are looked up in the text of the wireless
 * table under /proc. Netlink failures are not reported: the fields concerned simply stay empty.
 */
#include "Platform/Linux/WirelessLink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <fmt/format.h>
#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>
#include <sys/socket.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"
#include "Platform/Linux/ProcTextFormats.h"

namespace tallyvane::WirelessLinks {

namespace {

constexpr std::size_t kMaxSmallFile = 4096;
constexpr std::size_t kMaxWirelessTable = 64 * 1024;
constexpr std::size_t kMaxSSIDBytes = 32;

using Attributes = std::array<nlattr*, NL80211_ATTR_MAX + 1>;

// Fills `attributes` by attribute type, with null for a type the reply lacks. The pointers lead
// into the message's own buffer, so they may be used only while the message lives.
bool parseReply(nl_msg* message, Attributes& attributes)
{
    auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(message)));
    return nla_parse(
               attributes.data(), NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0), nullptr)
        == 0;
}

// Rates come in units of 100 kbit/s; the 32-bit attribute exists for rates above 6.5 Gbit/s.
std::optional<double> transmitRate(nlattr* rate)
{
    std::array<nlattr*, NL80211_RATE_INFO_MAX + 1> info {};
    if (!rate || nla_parse_nested(info.data(), NL80211_RATE_INFO_MAX, rate, nullptr) != 0)
        return std::nullopt;
    // The wider attribute is tried first, as the 16-bit one ends at 65535, which is 6553.5 Mbit/s.
    // A value of 12010 gives 1201.0.
    if (info[NL80211_RATE_INFO_BITRATE32])
        return nla_get_u32(info[NL80211_RATE_INFO_BITRATE32]) / 10.0;
    if (info[NL80211_RATE_INFO_BITRATE])
        return nla_get_u16(info[NL80211_RATE_INFO_BITRATE]) / 10.0;
    return std::nullopt;
}

struct SocketDeleter {
    void operator()(nl_sock* socket) const { nl_socket_free(socket); }
};
struct MessageDeleter {
    void operator()(nl_msg* message) const { nlmsg_free(message); }
};

// Sends one nl80211 request for `interfaceIndex` and hands every reply to `add`.
template <class Add>
void request(
    nl_sock* socket, int family, std::uint8_t command, bool dump, unsigned interfaceIndex, WirelessLink& link, Add add)
{
    std::unique_ptr<nl_msg, MessageDeleter> message(nlmsg_alloc());
    // The zero after the family is the size of a family header, which nl80211 does not have. A
    // dump asks for all matching entries, a plain request for one object.
    if (!message || !genlmsg_put(message.get(), NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, dump ? NLM_F_DUMP : 0, command, 0)
        || nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, interfaceIndex) != 0)
        return;
    // The callbacks are plain C functions without captures, so their state travels through this
    // struct. The socket keeps its address after the return, so each request has to install its
    // own callbacks before it receives anything.
    struct Context {
        WirelessLink* link;
        Add* add;
        bool done = false;
    } context { &link, &add };
    const auto onReply = [](nl_msg* reply, void* argument) -> int {
        auto* target = static_cast<Context*>(argument);
        (*target->add)(*target->link, reply);
        return NL_OK;
    };
    // Serves both endings: a dump closes with a finish message, a single request with an
    // acknowledgement. Waiting for it also keeps leftovers of this request from reaching the next
    // one on the same socket.
    const auto onEnd = [](nl_msg*, void* argument) -> int {
        static_cast<Context*>(argument)->done = true;
        return NL_STOP;
    };
    // A refusal by the kernel, such as an unsupported command, ends only this request; what `link`
    // already holds stays.
    const auto onError = [](sockaddr_nl*, nlmsgerr*, void* argument) -> int {
        static_cast<Context*>(argument)->done = true;
        return NL_STOP;
    };
    nl_socket_modify_cb(socket, NL_CB_VALID, NL_CB_CUSTOM, onReply, &context);
    nl_socket_modify_cb(socket, NL_CB_FINISH, NL_CB_CUSTOM, onEnd, &context);
    nl_socket_modify_cb(socket, NL_CB_ACK, NL_CB_CUSTOM, onEnd, &context);
    nl_socket_modify_err_cb(socket, NL_CB_CUSTOM, onError, &context);
    if (nl_send_auto(socket, message.get()) < 0)
        return;
    // Until the kernel's acknowledgement, the end of the dump, an error or the receive time-out.
    while (!context.done && nl_recvmsgs_default(socket) >= 0) { }
}

bool readNl80211(WirelessLink& link)
{
    // Zero means that no interface has this name, as when it vanished after the sysfs lookup.
    const unsigned interfaceIndex = if_nametoindex(link.interface.c_str());
    if (interfaceIndex == 0)
        return false;
    std::unique_ptr<nl_sock, SocketDeleter> socket(nl_socket_alloc());
    if (!socket || genl_connect(socket.get()) != 0)
        return false;
    // The kernel assigns generic netlink family numbers at run time, so the number has to be
    // looked up by name.
    const int family = genl_ctrl_resolve(socket.get(), "nl80211");
    if (family < 0)
        return false;
    // A one-second receive limit keeps a stuck driver from holding the sampler.
    const int fd = nl_socket_get_fd(socket.get());
    const timeval limit { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The order is free as far as the fields go, since the handlers set different ones, but each
    // request must end before the next is sent.
    request(socket.get(), family, NL80211_CMD_GET_INTERFACE, false, interfaceIndex, link, addInterfaceReply);
    request(socket.get(), family, NL80211_CMD_GET_STATION, true, interfaceIndex, link, addStationReply);
    request(socket.get(), family, NL80211_CMD_GET_SURVEY, true, interfaceIndex, link, addSurveyReply);
    // Only a signal or a frequency counts as success. With just an SSID the caller goes on to the
    // /proc table, and the SSID stays in `link`.
    return link.signal.has_value() || link.frequency.has_value();
}

} // namespace

std::optional<std::string> firstWirelessInterface(const std::filesystem::path& sysClassNet)
{
    std::error_code error;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty loop and so no interface.
    for (const auto& entry : std::filesystem::directory_iterator(sysClassNet, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the choice repeatable. It goes by characters,
    // so "wlan10" comes before "wlan2".
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const auto folder = sysClassNet / name;
        if (!std::filesystem::exists(folder / "wireless", error))
            continue;
        // "up" once associated; a radio that is off or searching has no link to read.
        const auto state = AppFiles::readBytes(folder / "operstate", kMaxSmallFile);
        if (state && Text::trimmed(*state) == "up")
            return name;
    }
    return std::nullopt;
}

std::optional<WirelessLink> read(const std::filesystem::path& sysClassNet, const std::filesystem::path& procNetWireless)
{
    const auto name = firstWirelessInterface(sysClassNet);
    if (!name)
        return std::nullopt;
    WirelessLink link;
    link.interface = *name;
    if (readNl80211(link))
        return link;
    const auto table = AppFiles::readBytes(procNetWireless, kMaxWirelessTable);
    // Without a table or a row for this interface the link is still returned, with its name and
    // whatever nl80211 had set.
    if (const auto radio = table ? ProcTextFormats::wireless(*table, *name) : std::nullopt) {
        link.signal = radio->signal;
        link.noise = radio->noise;
    }
    return link;
}

std::optional<int> channelOfFrequency(int megahertz)
{
    // Channel 14 lies off the 5-MHz grid: the formula below would give (2484 - 2407) / 5 = 15.
    if (megahertz == 2484)
        return 14;
    // 2412 gives 1, 2437 gives 6 and 2472 gives 13. A frequency between two channels is rounded
    // down by the integer division.
    if (megahertz >= 2412 && megahertz <= 2472)
        return (megahertz - 2407) / 5;
    // 6 GHz band; channel 2 sits below the 5-MHz grid.
    if (megahertz == 5935)
        return 2;
    if (megahertz >= 5955 && megahertz <= 7115)
        return (megahertz - 5950) / 5;
    // 5180 gives 36. Below 5000 the quotient is negative and 200 is added: 4920 gives -16 + 200 =
    // 184.
    if (megahertz >= 4910 && megahertz <= 5885)
        return (megahertz - 5000) / 5 + (megahertz < 5000 ? 200 : 0);
    // Channels here are 2160 MHz apart: 58320 gives 1 and 60480 gives 2.
    if (megahertz >= 58320 && megahertz <= 70200)
        return (megahertz - 56160) / 2160;
    return std::nullopt;
}

void addInterfaceReply(WirelessLink& link, nl_msg* message)
{
    Attributes attributes {};
    if (!parseReply(message, attributes))
        return;
    if (auto* frequency = attributes[NL80211_ATTR_WIPHY_FREQ]) {
        link.frequency = int(nla_get_u32(frequency));
        // Assigned together with the frequency, so a frequency outside the known bands clears the
        // channel instead of leaving an old one.
        link.channel = channelOfFrequency(*link.frequency);
    }
    if (auto* ssid = attributes[NL80211_ATTR_SSID]; ssid && nla_len(ssid) > 0) {
        // The attribute is not null-terminated, so the length is passed on explicitly, cut to the
        // 32 bytes an SSID may have.
        const auto length = std::min<std::size_t>(std::size_t(nla_len(ssid)), kMaxSSIDBytes);
        link.ssid = std::string(static_cast<const char*>(nla_data(ssid)), length);
    }
}

void addStationReply(WirelessLink& link, nl_msg* message)
{
    Attributes attributes {};
    if (!parseReply(message, attributes) || !attributes[NL80211_ATTR_STA_INFO])
        return;
    std::array<nlattr*, NL80211_STA_INFO_MAX + 1> station {};
    if (nla_parse_nested(station.data(), NL80211_STA_INFO_MAX, attributes[NL80211_ATTR_STA_INFO], nullptr) != 0)
        return;
    // The address sits beside the nested station block, not inside it. If a dump holds several
    // stations, the values of later replies replace the earlier ones.
    if (auto* mac = attributes[NL80211_ATTR_MAC]; mac && nla_len(mac) == 6) {
        const auto* bytes = static_cast<const std::uint8_t*>(nla_data(mac));
        link.bssid = fmt::format(
            "{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    }
    // The signal is a signed byte in an unsigned attribute.
    if (auto* signal = station[NL80211_STA_INFO_SIGNAL])
        link.signal = int(static_cast<std::int8_t>(nla_get_u8(signal)));
    if (const auto rate = transmitRate(station[NL80211_STA_INFO_TX_BITRATE]))
        link.transmitRate = rate;
}

void addSurveyReply(WirelessLink& link, nl_msg* message)
{
    Attributes attributes {};
    if (!parseReply(message, attributes) || !attributes[NL80211_ATTR_SURVEY_INFO])
        return;
    std::array<nlattr*, NL80211_SURVEY_INFO_MAX + 1> survey {};
    if (nla_parse_nested(survey.data(), NL80211_SURVEY_INFO_MAX, attributes[NL80211_ATTR_SURVEY_INFO], nullptr) != 0)
        return;
    // A survey has an entry for each channel, so without the in-use flag the noise of another
    // channel could end up here. The byte is signed: 161 reads as -95.
    if (survey[NL80211_SURVEY_INFO_IN_USE] && survey[NL80211_SURVEY_INFO_NOISE])
        link.noise = int(static_cast<std::int8_t>(nla_get_u8(survey[NL80211_SURVEY_INFO_NOISE])));
}

} // namespace tallyvane::WirelessLinks
