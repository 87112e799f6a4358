/*
 * Covers what is shown about the machine's networks: the Wi-Fi reading, the list of local
 * connections and the public address with its location. A raw radio link goes through wifiInfo,
 * and its result is passed to connections together with the interface list. The public side is
 * tested twice, first on bare HTTP responses and then through a BoundedHTTP client talking to a
 * loopback HTTPS server. Missing or rejected data becomes the text \"Unavailable\" instead of an
 * error.
 */
#include <gtest/gtest.h>

#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/tests/TestData.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"

using namespace tallyvane;
using namespace tallyvane::NetworkIdentity;
using Kind = NetworkInterface::Kind;

namespace {

// Builds an interface that is up and not loopback, so each test states only what makes its entry
// differ.
NetworkInterface up(const char* name, Kind kind, std::optional<std::string> address, bool physical = true)
{
    return { name, true, false, physical, kind, std::move(address) };
}

// The signal text must match what wifiInfo derives from -65 dBm, 2 * (-65 + 100) = 70, since
// WiFiReading compares against this value.
const WiFiInfo kHomeWiFi { "wlan0", "Home", "70% (-65 dBm)" };

} // namespace

TEST(NetworkIdentity, SignalText)
{
    const struct {
        int rssi;
        // The percentage is 2 * (rssi + 100) held within 0 to 100: -67 gives 66, -40 would give
        // 120 and stops at 100, -120 stops at 0. A reading of 0 counts as no signal, not as a
        // perfect one.
        const char* text;
    } cases[] = { { -40, "100% (-40 dBm)" }, { -50, "100% (-50 dBm)" }, { -67, "66% (-67 dBm)" },
        { -75, "50% (-75 dBm)" }, { -100, "0% (-100 dBm)" }, { -120, "0% (-120 dBm)" }, { 0, "Unavailable" } };
    for (const auto& test : cases)
        EXPECT_EQ(wifiInfo(WiFiLink { "wlan0", "Home", test.rssi }).signal, test.text) << test.rssi;
}

TEST(NetworkIdentity, WiFiReading)
{
    EXPECT_EQ(wifiInfo(std::nullopt), (WiFiInfo { std::nullopt, "Unavailable", "Unavailable" })) << "no Wi-Fi";
    EXPECT_EQ(wifiInfo(WiFiLink { "wlan0", " \tHome\n", -65 }), kHomeWiFi);
    // The interface name survives even when there is no network to report.
    EXPECT_EQ(wifiInfo(WiFiLink { "wlan0", std::nullopt, 0 }), (WiFiInfo { "wlan0", "Unavailable", "Unavailable" }))
        << "not associated";
    EXPECT_EQ(wifiInfo(WiFiLink { "wlan0", "  ", -65 }).networkName, "Unavailable");
    // An access point may name itself with any bytes: the name is shown on one line, controls visible.
    EXPECT_EQ(wifiInfo(WiFiLink { "wlan0", "Caf\xC3\xA9\nsecond\x1B[31m\xE2\x80\xAEtxt.exe\xFF", -65 }).networkName,
        "Caf\xC3\xA9\xE2\x90\x8Asecond\xE2\x90\x9B[31m<U+202E>txt.exe\xEF\xBF\xBD");
}

TEST(NetworkIdentity, Connections)
{
    const std::vector<NetworkInterface> interfaces {
        up("lo", Kind::other, "127.0.0.1"),
        up("eth1", Kind::ethernet, std::nullopt), // did not convert: the next address stands in
        up("eth1", Kind::ethernet, "192.0.2.7"), up("wlan0", Kind::wifi, "192.0.2.20"),
        up("eth0", Kind::ethernet, "192.0.2.5"),
        up("eth0", Kind::ethernet, "192.0.2.6"), // a second address of a listed interface
        up("br0", Kind::bridge, "192.0.2.30", false),
        up("veth1", Kind::other, "192.0.2.40", false), // neither a device nor a bridge
        up("tun0", Kind::other, "192.0.2.50", false),
        up("usb0", Kind::other, "192.0.2.60"), // a device of another kind keeps its own name
        { "eth2", false, false, true, Kind::ethernet, "192.0.2.8" }, // down
    };
    auto looped = interfaces;
    // The entry otherwise looks like usb0, a physical device of kind other with an address, so
    // this flag alone keeps it off the list.
    looped[0].loopback = true;
    const auto list = connections(looped, kHomeWiFi);
    // Wi-Fi comes first although it stands later in the input. The rest follow the natural order
    // of their display names, and the two called Ethernet keep their input order, eth1 before
    // eth0.
    const std::vector<Connection> expected {
        { "wlan0", "Wi-Fi", "Home", "192.0.2.20", "70% (-65 dBm)", "wifi" },
        { "br0", "Bridge", "Bridge", "192.0.2.30", "N/A", "network" },
        { "eth1", "Ethernet", "Ethernet", "192.0.2.7", "N/A", "network" },
        { "eth0", "Ethernet", "Ethernet", "192.0.2.5", "N/A", "network" },
        { "usb0", "usb0", "usb0", "192.0.2.60", "N/A", "network" },
    };
    EXPECT_EQ(list, expected);

    EXPECT_EQ(connections({ up("wlan0", Kind::wifi, std::nullopt) }, kHomeWiFi), std::vector<Connection> {})
        << "a Wi-Fi interface without an IPv4 address is no connection";
    const auto unnamed = connections({ up("wlan1", Kind::wifi, "192.0.2.9") }, wifiInfo(std::nullopt));
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].type, "Wi-Fi") << "told by its kind when the radio names no interface";
    EXPECT_EQ(unnamed[0].name, "Unavailable");
}

TEST(NetworkIdentity, NaturalOrder)
{
    // Runs of digits compare as numbers, so 2 precedes 10, although the character '1' sorts before
    // '2'.
    EXPECT_TRUE(naturalLess("Ethernet 2", "Ethernet 10"));
    EXPECT_FALSE(naturalLess("Ethernet 10", "Ethernet 2"));
    // Letter case is ignored; by byte value the capital E would come first.
    EXPECT_TRUE(naturalLess("bridge", "Ethernet"));
    EXPECT_TRUE(naturalLess("eth", "Ethernet")) << "a prefix first";
    // Leading zeros and letter case make no difference, so neither name is less than the other.
    // Sorting code that needs a fixed order for such names has to get it from elsewhere, such as
    // the input order.
    EXPECT_FALSE(naturalLess("eth02", "eth2"));
    EXPECT_FALSE(naturalLess("eth2", "eth02"));
    EXPECT_FALSE(naturalLess("A", "a"));
}

TEST(NetworkIdentity, PublicIdentityDocuments)
{
    const struct {
        const char* what;
        long status;
        std::string body;
        // City, region and country are joined with commas, and a missing, null or empty part is
        // skipped. A part of the wrong type, excessive nesting or a status other than 200 discards
        // the whole answer, including a valid address. The JSON escapes sit in raw strings so that
        // the JSON parser decodes them, not the C++ compiler.
        PublicNetworkInfo info;
    } cases[] = {
        { "the service's answer", 200, testData("ipapi-co-json.json"),
            { "50.1.2.3", "Sacramento, California, United States" } },
        { "without a country name", 200, testData("ipinfo-io-json.json"), { "8.8.8.8", "Mountain View, California" } },
        { "rate-limited", 429, testData("ipapi-co-429.json"), { "Unavailable", "Unavailable" } },
        { "only an address", 200, R"({"ip": " 192.0.2.1 "})", { "192.0.2.1", "Unavailable" } },
        { "an address of blanks", 200, R"({"ip": "  ", "country_name": "Chile"})", { "Unavailable", "Chile" } },
        { "an empty city", 200, R"({"ip": "192.0.2.1", "city": "", "region": null, "country_name": "Chile"})",
            { "192.0.2.1", "Chile" } },
        { "a region that is a number", 200, R"({"ip": "192.0.2.1", "region": 5})", { "Unavailable", "Unavailable" } },
        { "an array", 200, R"(["192.0.2.1"])", { "Unavailable", "Unavailable" } },
        { "not JSON", 200, "<html>", { "Unavailable", "Unavailable" } },
        { "nested too deeply", 200, R"({"ip": "192.0.2.1", "x": [[[[[1]]]]]})", { "Unavailable", "Unavailable" } },
        { "a redirect", 302, R"({"ip": "192.0.2.1"})", { "Unavailable", "Unavailable" } },
        { "controls in the texts", 200,
            R"({"ip": "192.0.2.1\u001b[2J", "city": "Two\nlines", "country_name": "\u202eelihC"})",
            { "192.0.2.1\u241B[2J", "Two\u240Alines, <U+202E>elihC" } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(publicNetworkInfo(HttpResponse { test.status, {}, test.body }), test.info) << test.what;
}

TEST(NetworkIdentity, AsksTheGeolocationServiceOverHttps)
{
    LoopbackHttpsServer server({ kGeolocationHost });
    server.get("/json/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(testData("ipapi-co-json.json"), "application/json");
    });
    BoundedHTTP http(server.clientOptions({ kGeolocationHost }));
    EXPECT_EQ(publicNetworkInfo(http), (PublicNetworkInfo { "50.1.2.3", "Sacramento, California, United States" }));
    // One lookup must cost exactly one request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/json/");

    LoopbackHttpsServer oversized({ kGeolocationHost });
    oversized.get("/json/", [](const httplib::Request&, httplib::Response& response) {
        // One byte more than the limit is the smallest body that has to be refused.
        response.set_content(std::string(kGeolocationByteLimit + 1, ' '), "application/octet-stream");
    });
    BoundedHTTP bounded(oversized.clientOptions({ kGeolocationHost }));
    EXPECT_EQ(publicNetworkInfo(bounded).ipAddress, "Unavailable") << "over the byte limit";

    // A copy of the working options with only the connection target changed, so the failed
    // connection is the sole difference. It must come back as unavailable texts, not as an
    // exception.
    auto options = server.clientOptions({ kGeolocationHost });
    options.connectTo[kGeolocationHost] = "127.0.0.1:1"; // nothing listens there
    BoundedHTTP unreachable(options);
    EXPECT_EQ(publicNetworkInfo(unreachable), (PublicNetworkInfo { "Unavailable", "Unavailable" }));
}
