/*
 * Checks that the kernel's IPv4 and IPv6 route tables yield the names of the interfaces with a
 * usable default route. The first test hands table text straight to the two parsers; the second
 * goes through a Reader on a temporary folder whose files change between reads.
 */
#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/DefaultRoutes.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;

// The tables as the kernel writes them.
TEST(DefaultRoutes, OnlyUsableRoutesToEverywhere)
{
    // Only veth0 passes every condition: zero destination, zero mask, the up bit (1) set and the
    // reject bit (0200) clear. The last row ends before its flags and must be skipped.
    const std::string ipv4 = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                             "veth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                             "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" // a network, not everywhere
                             "docker0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n" // half the world
                             "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n" // down
                             "tun1\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n" // rejects
                             "eth0:1\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n" // no interface's name
                             "short\t00000000\n";
    EXPECT_EQ(DefaultRoutes::fromIPv4Table(ipv4), (std::set<std::string> { "veth0" }));

    // The second column is the prefix length in hex: 40 is 64 bits, so the eth0 row is a network.
    // The lo row has length 0, but its flags 00200200 include the reject bit and lack the up bit.
    const std::string ipv6 = "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
                             "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
                             "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                             "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     wg0\n"
                             "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                             "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    EXPECT_EQ(DefaultRoutes::fromIPv6Table(ipv6), (std::set<std::string> { "wg0" }))
        << "the kernel's unreachable default on lo is no way out";

    // Empty or malformed text gives an empty set, not an error.
    EXPECT_TRUE(DefaultRoutes::fromIPv4Table("").empty());
    EXPECT_TRUE(DefaultRoutes::fromIPv6Table("not a table\n").empty());
}

// Both tables of a folder, read again from their start at every read: a default route that moves
// between two reads is seen, and a machine without IPv6 has only the IPv4 table.
TEST(DefaultRoutes, TheReaderReadsBothTablesAgainAtEveryRead)
{
    const auto folder = makeTemporaryFolder("tallyvane-routes-");
    const auto route = [](const char* name) {
        return std::string("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n")
            + name + "\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    };
    writeFile(folder / "route", route("eth0"));
    // One reader serves both reads, so a remembered result or a file position left at the end
    // would show up in the second.
    DefaultRoutes::Reader reader(folder);
    EXPECT_EQ(reader.read(), (std::set<std::string> { "eth0" }));

    writeFile(folder / "route", route("wlan0"));
    writeFile(folder / "ipv6_route",
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     wg0\n");
    // The result joins both tables. The IPv6 file did not exist when the reader was made, and eth0
    // must be gone.
    EXPECT_EQ(reader.read(), (std::set<std::string> { "wg0", "wlan0" }));

    // A missing folder counts as no routes.
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(DefaultRoutes::Reader(folder).read().empty());
}
