/*
 * Checks how network interfaces are classified, addressed and turned into the connections shown to
 * the user. Kinds are tested on a made-up sysfs folder; addresses, routes and link state on a real
 * veth pair between two network namespaces, or skipped where these cannot be created. The test
 * thread enters the client's namespace first, because the reader reports the interfaces of the
 * namespace it runs in. NetworkIdentity then picks the connections from what was read.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/NetworkIdentity.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/NetworkInterfaceReader.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"

using namespace tallyvane;
using Kind = NetworkInterface::Kind;

TEST(NetworkInterfaceReader, TellsKindsFromSysfs)
{
    const auto root = makeTemporaryFolder("tallyvane-sysfs-");
    // Makes one interface: a folder with its type number and an empty folder for each entry, since
    // the tests need these only to exist.
    const auto make
        = [&](const std::string& name, const std::string& type, std::initializer_list<const char*> entries) {
              std::filesystem::create_directories(root / name);
              std::ofstream(root / name / "type") << type << "\n";
              for (const char* entry : entries)
                  std::filesystem::create_directories(root / name / entry);
          };
    make("wlan0", "1", { "device", "wireless" });
    // Either entry, wireless or phy80211, is enough to make an interface Wi-Fi.
    make("wlp2s0", "1", { "device", "phy80211" });
    make("eth0", "1", { "device" });
    make("br0", "1", { "bridge" });
    make("veth0", "1", {});
    // The reverse of veth0: it has a device but not the Ethernet type, and so is not Ethernet
    // either.
    make("wwan0", "65534", { "device" });
    const NetworkInterfaceReader reader(root);
    EXPECT_EQ(reader.kind("wlan0"), Kind::wifi);
    EXPECT_EQ(reader.kind("wlp2s0"), Kind::wifi);
    EXPECT_EQ(reader.kind("eth0"), Kind::ethernet);
    EXPECT_EQ(reader.kind("br0"), Kind::bridge);
    EXPECT_EQ(reader.kind("veth0"), Kind::other) << "Ethernet framing, but no device";
    EXPECT_EQ(reader.kind("wwan0"), Kind::other);
    // An interface without a folder falls back to the same kind as an unrecognised one, without an
    // error.
    EXPECT_EQ(reader.kind("gone"), Kind::other);
    EXPECT_TRUE(reader.physical("eth0"));
    EXPECT_FALSE(reader.physical("br0"));
    std::filesystem::remove_all(root);
}

TEST(NetworkInterfaceReader, ReadsTheAddressesOfANamespace)
{
    std::string whyNot;
    const auto namespaces = NetworkNamespaces::create(whyNot);
    if (!namespaces)
        GTEST_SKIP() << whyNot;
    NetworkNamespaces::Inside client(namespaces->client());
    const auto interfaces = NetworkInterfaceReader().read();
    ASSERT_TRUE(interfaces);
    // A new namespace holds only its own loopback and the client end of the pair, so the machine's
    // interfaces must not show up here.
    ASSERT_EQ(interfaces->size(), 2u);
    EXPECT_EQ(interfaces->at(0), (NetworkInterface { "lo", true, true, false, Kind::other, "127.0.0.1" }));
    EXPECT_EQ(interfaces->at(1),
        (NetworkInterface { "tvc", true, false, false, Kind::other, NetworkNamespaces::kClientAddress }));
    EXPECT_EQ(NetworkInterfaceReader::ipv4Address("tvc"), NetworkNamespaces::kClientAddress);
    EXPECT_EQ(NetworkInterfaceReader::ipv4Address("nothing"), std::nullopt);
    EXPECT_TRUE(NetworkIdentity::connections(*interfaces, NetworkIdentity::wifiInfo(std::nullopt)).empty())
        << "neither loopback nor a veth pair is a connection";

    // Once the veth is the way out, it is the connection.
    namespaces->routeClientOut();
    const auto routed = NetworkInterfaceReader().read();
    ASSERT_TRUE(routed);
    ASSERT_EQ(routed->size(), 2u);
    EXPECT_FALSE(routed->at(0).defaultRoute);
    EXPECT_TRUE(routed->at(1).defaultRoute);
    const auto connections = NetworkIdentity::connections(*routed, NetworkIdentity::wifiInfo(std::nullopt));
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].id, "tvc");
    EXPECT_EQ(connections[0].localIP, NetworkNamespaces::kClientAddress);

    // The far end gone: the client end stays administratively up without carrier, and is no
    // connection until the far end is back.
    namespaces->setServerLink(false);
    const auto cut = NetworkInterfaceReader().read();
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 2u);
    // Being up therefore takes a working link and not just the administrative flag.
    EXPECT_FALSE(cut->at(1).up);
    EXPECT_TRUE(NetworkIdentity::connections(*cut, NetworkIdentity::wifiInfo(std::nullopt)).empty());
    namespaces->setServerLink(true);
    const auto back = NetworkInterfaceReader().read();
    ASSERT_TRUE(back);
    // The connection returns with the link alone; the route is not set up again.
    EXPECT_EQ(NetworkIdentity::connections(*back, NetworkIdentity::wifiInfo(std::nullopt)).size(), 1u);
}

// A name of bytes that are not UTF-8 (a veth named $'\377\376x' carrying the default route) is
// read as valid text, so the connection it makes can be stored and shown.
TEST(NetworkInterfaceReader, NamesAnInterfaceWhoseNameIsNotUtf8InValidText)
{
    std::string whyNot;
    const auto namespaces = NetworkNamespaces::create(whyNot);
    if (!namespaces)
        GTEST_SKIP() << whyNot;
    // A hex escape ends at the first character that is not a hex digit, here the x, so the name is
    // the bytes ff and fe followed by the letter x.
    namespaces->renameClientLink("\xff\xfex");
    namespaces->routeClientOut();
    NetworkNamespaces::Inside client(namespaces->client());
    const auto interfaces = NetworkInterfaceReader().read();
    ASSERT_TRUE(interfaces);
    ASSERT_EQ(interfaces->size(), 2u);
    // Each of the two invalid bytes becomes one replacement character, and the valid x is kept.
    EXPECT_EQ(interfaces->at(1).name, "\uFFFD\uFFFDx");
    EXPECT_TRUE(interfaces->at(1).defaultRoute);
    const auto connections = NetworkIdentity::connections(*interfaces, NetworkIdentity::wifiInfo(std::nullopt));
    ASSERT_EQ(connections.size(), 1u);
    // By default dump throws on a string that is not valid UTF-8, so getting through it proves
    // that the id can be stored.
    EXPECT_NO_THROW((void)nlohmann::json(connections[0].id).dump());
}
