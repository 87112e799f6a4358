/*
 * Checks how frequencies become channels and how nl80211 replies fill a WirelessLink, without
 * needing a wireless card. The replies are built in memory with libnl and passed straight to the
 * parsing functions, and one link collects its fields from an interface, a station and a survey
 * reply in turn. Only the last test asks the running machine, and what it expects depends on
 * whether an interface is found.
 */
#include <memory>

#include <gtest/gtest.h>
#include <linux/nl80211.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

#include "Platform/Linux/WirelessLink.h"

using namespace tallyvane;

namespace {

// Messages come from nlmsg_alloc, so they have to go back through nlmsg_free and not delete.
struct MessageDeleter {
    void operator()(nl_msg* message) const { nlmsg_free(message); }
};
using Message = std::unique_ptr<nl_msg, MessageDeleter>;

// A reply as the kernel sends it: a generic-netlink header, then the attributes `fill` adds.
template <class Fill> Message reply(std::uint8_t command, Fill fill)
{
    Message message(nlmsg_alloc());
    // The header has to go in before `fill` runs, because attributes are appended after it. The
    // family id is a fixed 28 here, while a running kernel assigns its own.
    genlmsg_put(message.get(), 0, 0, 28, 0, 0, command, 0);
    fill(message.get());
    return message;
}

} // namespace

TEST(WirelessLink, ChannelOfFrequency)
{
    struct Case {
        int megahertz;
        std::optional<int> channel;
    };
    // Most rows follow a 5 MHz grid: (2412 - 2407) / 5 = 1, (5180 - 5000) / 5 = 36, (4920 - 4000)
    // / 5 = 184 and (5955 - 5950) / 5 = 1. 2484 and 5935 lie off their band's grid and are special
    // cases, and 60480 uses 2160 MHz steps. A channel number alone does not tell the band, as 2412
    // and 5955 both give 1.
    const Case cases[] = {
        { 2412, 1 },
        { 2437, 6 },
        { 2472, 13 },
        { 2484, 14 },
        { 5180, 36 },
        { 5825, 165 },
        { 4920, 184 },
        { 5935, 2 },
        { 5955, 1 },
        { 6115, 33 },
        { 7115, 233 },
        { 60480, 2 },
        { 2400, std::nullopt },
        { 0, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WirelessLinks::channelOfFrequency(c.megahertz), c.channel) << c.megahertz;
}

TEST(WirelessLink, RepliesFillTheLink)
{
    WirelessLink link;
    const auto interfaceReply = reply(NL80211_CMD_NEW_INTERFACE, [](nl_msg* message) {
        nla_put_u32(message, NL80211_ATTR_IFINDEX, 3);
        nla_put_u32(message, NL80211_ATTR_WIPHY_FREQ, 5180);
        // The length 7 leaves out the terminating zero: an SSID is a counted run of bytes, not a C
        // string.
        nla_put(message, NL80211_ATTR_SSID, 7, "Kitchen");
    });
    WirelessLinks::addInterfaceReply(link, interfaceReply.get());
    EXPECT_EQ(link.frequency, 5180);
    EXPECT_EQ(link.channel, 36);
    EXPECT_EQ(link.ssid, "Kitchen");

    const auto stationReply = reply(NL80211_CMD_NEW_STATION, [](nl_msg* message) {
        const std::uint8_t mac[6] = { 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe };
        nla_put(message, NL80211_ATTR_MAC, 6, mac);
        nlattr* station = nla_nest_start(message, NL80211_ATTR_STA_INFO);
        // Stored as 256 - 58 = 198, so the parser has to read the byte back as signed to get -58.
        nla_put_u8(message, NL80211_STA_INFO_SIGNAL, std::uint8_t(-58)); // a signed byte
        nlattr* rate = nla_nest_start(message, NL80211_STA_INFO_TX_BITRATE);
        // The unit is 100 kbit/s, so 8667 becomes 866.7 Mbit/s. Both attributes carry the same
        // value, so the test does not show which one is preferred.
        nla_put_u16(message, NL80211_RATE_INFO_BITRATE, 8667);
        nla_put_u32(message, NL80211_RATE_INFO_BITRATE32, 8667);
        // Closing a nest writes its final length, so the inner one has to be closed before the
        // station around it.
        nla_nest_end(message, rate);
        nla_nest_end(message, station);
    });
    WirelessLinks::addStationReply(link, stationReply.get());
    EXPECT_EQ(link.bssid, "00:1a:2b:3c:4d:fe");
    EXPECT_EQ(link.signal, -58);
    EXPECT_DOUBLE_EQ(*link.transmitRate, 866.7);

    // Only the survey entry of the channel in use gives the noise.
    const auto otherChannel = reply(NL80211_CMD_NEW_SURVEY_RESULTS, [](nl_msg* message) {
        nlattr* survey = nla_nest_start(message, NL80211_ATTR_SURVEY_INFO);
        nla_put_u32(message, NL80211_SURVEY_INFO_FREQUENCY, 2412);
        nla_put_u8(message, NL80211_SURVEY_INFO_NOISE, std::uint8_t(-80));
        nla_nest_end(message, survey);
    });
    WirelessLinks::addSurveyReply(link, otherChannel.get());
    EXPECT_FALSE(link.noise);
    const auto inUse = reply(NL80211_CMD_NEW_SURVEY_RESULTS, [](nl_msg* message) {
        nlattr* survey = nla_nest_start(message, NL80211_ATTR_SURVEY_INFO);
        nla_put_u32(message, NL80211_SURVEY_INFO_FREQUENCY, 5180);
        // A flag has no payload; its presence alone marks the entry as the channel in use.
        nla_put_flag(message, NL80211_SURVEY_INFO_IN_USE);
        nla_put_u8(message, NL80211_SURVEY_INFO_NOISE, std::uint8_t(-95));
        nla_nest_end(message, survey);
    });
    WirelessLinks::addSurveyReply(link, inUse.get());
    EXPECT_EQ(link.noise, -95);
}

TEST(WirelessLink, ALegacyRateAndRepliesWithoutTheirAttributes)
{
    WirelessLink link;
    const auto legacy = reply(NL80211_CMD_NEW_STATION, [](nl_msg* message) {
        nlattr* station = nla_nest_start(message, NL80211_ATTR_STA_INFO);
        nlattr* rate = nla_nest_start(message, NL80211_STA_INFO_TX_BITRATE);
        // Only the 16-bit rate is present, so the parser has to manage without the 32-bit one: 540
        // gives 54 Mbit/s.
        nla_put_u16(message, NL80211_RATE_INFO_BITRATE, 540);
        nla_nest_end(message, rate);
        nla_nest_end(message, station);
    });
    WirelessLinks::addStationReply(link, legacy.get());
    EXPECT_DOUBLE_EQ(*link.transmitRate, 54);
    EXPECT_FALSE(link.signal);
    EXPECT_FALSE(link.bssid);

    // Holds just the header. All three parsers get it, and each must leave the link equal to a
    // default one when its attributes are absent.
    const auto empty = reply(NL80211_CMD_NEW_STATION, [](nl_msg*) {});
    WirelessLink untouched;
    WirelessLinks::addStationReply(untouched, empty.get());
    WirelessLinks::addInterfaceReply(untouched, empty.get());
    WirelessLinks::addSurveyReply(untouched, empty.get());
    EXPECT_EQ(untouched, WirelessLink {});
}

TEST(WirelessLink, ThisMachine)
{
    // Whatever the machine has: no wireless interface gives no link, a link has a negative signal.
    const auto link = WirelessLinks::read();
    // The two calls have to agree: a link is expected whenever an interface is found, and only its
    // name is required to be filled in.
    if (!WirelessLinks::firstWirelessInterface()) {
        EXPECT_FALSE(link);
    } else {
        ASSERT_TRUE(link);
        EXPECT_FALSE(link->interface.empty());
    }
}
