#include <fstream>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/WirelessLinkSource.h"

using namespace tallyvane;

namespace {
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}
} // namespace

// A wireless interface the kernel does not know answers no nl80211 request, so the link comes
// from the /proc/net/wireless table: the bandwidth meter gets the interface and the signal.
TEST(WirelessLinkSource, HandsTheSystemReadersLinkToTheBandwidthMeter)
{
    const auto root = makeTemporaryFolder("tallyvane-wifi-");
    writeFile(root / "net" / "wlfake0" / "operstate", "up\n");
    std::filesystem::create_directories(root / "net" / "wlfake0" / "wireless");
    writeFile(root / "wireless",
        "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
        " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
        "wlfake0: 0000   54.  -56.  -256        0      0      0      0     12        0\n");
    const auto link = WirelessLinkSource(root / "net", root / "wireless").read();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->interfaceName, "wlfake0");
    EXPECT_EQ(link->rssi, -56);
    EXPECT_EQ(link->ssid, std::nullopt);

    std::filesystem::remove_all(root / "net" / "wlfake0" / "wireless");
    EXPECT_FALSE(WirelessLinkSource(root / "net", root / "wireless").read());
    std::filesystem::remove_all(root);
}
