/*
 * Checks the reader of per-interface byte counters against three sources: the running machine, a
 * made-up tree of files, and a pair of network namespaces with a real download. The counters come
 * from a table in the format of /proc/net/dev, while whether an interface is up, loopback or
 * backed by a device comes from a sysfs-like folder. An InterfaceSampler then turns successive
 * reads into traffic, so it needs one pass as a baseline before a later one can report anything.
 * The download test adds up such samples and compares the sum with the kernel's own counter.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "BandwidthCore/InterfaceSampler.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Linux/InterfaceCounterReader.h"
#include "Platform/Linux/ProcNetDev.h"
#include "Platform/Linux/tests/DownloadServer.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"

using namespace tallyvane;

namespace {

// Opening the stream truncates the file, so a second call on the same path replaces its text. With
// empty text the file and its folders still appear, which is how the tests make a device folder.
void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// tvc's received bytes as the kernel's table gives them now, in this thread's namespace.
std::uint64_t kernelReceived(const std::string& name)
{
    // Network namespaces belong to threads: /proc/self would show that of the process's main
    // thread, whichever thread asks.
    std::ifstream table("/proc/thread-self/net/dev");
    const std::string text((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    for (const auto& entry : ProcNetDev::parse(text))
        if (entry.name == name)
            return entry.received;
    // An interface that is not in the table counts as 0 bytes, like one that has received nothing.
    return 0;
}

} // namespace

TEST(InterfaceCounterReader, ReadsThisMachine)
{
    InterfaceCounterReader reader;
    const auto table = reader.readTable();
    ASSERT_TRUE(table);
    const auto interfaces = reader.read();
    ASSERT_TRUE(interfaces);
    // The two reads happen at different moments, so only the number of interfaces is compared:
    // byte counts may have moved on in between.
    EXPECT_EQ(interfaces->size(), ProcNetDev::parse(*table).size());
    const auto lo = std::find_if(interfaces->begin(), interfaces->end(), [](const auto& i) { return i.name == "lo"; });
    ASSERT_NE(lo, interfaces->end());
    EXPECT_TRUE(lo->up);
    EXPECT_TRUE(lo->loopback);
    EXPECT_FALSE(lo->physical);
    for (const auto& entry : *interfaces) {
        EXPECT_EQ(entry.physical, std::filesystem::exists("/sys/class/net/" + entry.name + "/device")) << entry.name;
    }

    InterfaceSampler sampler(std::make_shared<InterfaceCounterReader>());
    // The first pass has no earlier counters to subtract, so it gives no sample.
    EXPECT_FALSE(sampler.sample());
    EXPECT_FALSE(sampler.interfaces().contains("lo"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    // An idle machine moves no bytes in 300 ms, so a rate of zero is as good as a positive one.
    EXPECT_GE(sample->download, 0);
    EXPECT_GE(sample->upload, 0);
}

using InterfaceCounterReaderTree = TemporaryHome;

TEST_F(InterfaceCounterReaderTree, TellsPhysicalUpAndLoopbackApart)
{
    const auto proc = root() / "net-dev";
    const auto sys = root() / "class-net";
    // After two header lines each row has eight receive columns and eight transmit columns, bytes
    // first in both. For eth0 that makes 5000 received and 700 sent.
    write(proc,
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n"
        "    lo: 100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
        "  eth0: 5000 1 0 0 0 0 0 0 700 1 0 0 0 0 0 0\n"
        "   br0: 9000 1 0 0 0 0 0 0 900 1 0 0 0 0 0 0\n"
        " wlan0: 3000 1 0 0 0 0 0 0 300 1 0 0 0 0 0 0\n"
        " gone0: 1 1 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n");
    // Bit 0x1 means up and bit 0x8 loopback: 0x9 is both, 0x1003 is up, and 0x1002 lacks the
    // lowest bit and so is down.
    write(sys / "lo" / "flags", "0x9\n");
    write(sys / "eth0" / "flags", "0x1003\n");
    write(sys / "eth0" / "device" / "uevent", "");
    write(sys / "br0" / "flags", "0x1003\n");
    write(sys / "wlan0" / "flags", "0x1002\n");
    write(sys / "wlan0" / "device" / "uevent", "");

    const auto interfaces = InterfaceCounterReader(proc, sys).read();
    ASSERT_TRUE(interfaces);
    const std::vector<InterfaceCounters> expected = {
        { "lo", true, true, false, 100, 100 },
        { "eth0", true, false, true, 5'000, 700 },
        { "br0", true, false, false, 9'000, 900 },
        { "wlan0", false, false, true, 3'000, 300 },
    };
    EXPECT_EQ(*interfaces, expected) << "gone0 has no sysfs entry and is left out";

    // A table that cannot be read gives no result at all, which callers can tell from an empty
    // list.
    EXPECT_FALSE(InterfaceCounterReader(root() / "missing", sys).read());
}

// The table and the flags are read on every pass; whether an interface has a device is looked up
// again only when the set of interfaces changes.
TEST_F(InterfaceCounterReaderTree, KeepsEachInterfacesFactsUntilTheSetChanges)
{
    const auto proc = root() / "net-dev";
    const auto sys = root() / "class-net";
    const auto table = [&](const std::string& lines) {
        write(proc,
            "Inter-|   Receive                                                |  Transmit\n"
            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
            "carrier compressed\n"
                + lines);
    };
    table("    lo: 100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
          "  eth0: 5000 1 0 0 0 0 0 0 700 1 0 0 0 0 0 0\n");
    write(sys / "lo" / "flags", "0x9\n");
    write(sys / "eth0" / "flags", "0x1003\n");
    write(sys / "eth0" / "device" / "uevent", "");
    const InterfaceCounterReader reader(proc, sys);
    EXPECT_EQ(reader.read(),
        (std::vector<InterfaceCounters> {
            { "lo", true, true, false, 100, 100 }, { "eth0", true, false, true, 5'000, 700 } }));
    // One lookup for each of the two interfaces.
    EXPECT_EQ(reader.factLookups(), 2u);

    // Taken down, with more bytes: the same interfaces.
    table("    lo: 200 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0\n"
          "  eth0: 6000 1 0 0 0 0 0 0 800 1 0 0 0 0 0 0\n");
    write(sys / "eth0" / "flags", "0x1002\n");
    std::filesystem::remove_all(sys / "eth0" / "device");
    // The new flags take eth0 down at once, yet it still counts as physical although its device
    // folder is gone.
    EXPECT_EQ(reader.read(),
        (std::vector<InterfaceCounters> {
            { "lo", true, true, false, 200, 200 }, { "eth0", false, false, true, 6'000, 800 } }));
    EXPECT_EQ(reader.factLookups(), 2u) << "the device link is a fact of the interface, kept";

    // Another interface: every fact is looked up again.
    table("    lo: 200 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0\n"
          "  eth0: 6000 1 0 0 0 0 0 0 800 1 0 0 0 0 0 0\n"
          " wlan0: 3000 1 0 0 0 0 0 0 300 1 0 0 0 0 0 0\n");
    write(sys / "wlan0" / "flags", "0x1003\n");
    write(sys / "wlan0" / "device" / "uevent", "");
    // Now the removed folder shows: eth0 is no longer physical. It is also still down, its flags
    // being 0x1002 since the second pass.
    EXPECT_EQ(reader.read(),
        (std::vector<InterfaceCounters> { { "lo", true, true, false, 200, 200 },
            { "eth0", false, false, false, 6'000, 800 }, { "wlan0", true, false, true, 3'000, 300 } }));
    // Two lookups from the first pass and three from this one, as lo and eth0 are looked up again
    // along with wlan0.
    EXPECT_EQ(reader.factLookups(), 5u);
}

// A machine whose only way out is a veth (a container's): its downloads are the machine's traffic.
// The routes and counters are the kernel's; sysfs, which shows the machine's namespace, is stood in
// for by the link's flags alone, without a device link.
TEST_F(InterfaceCounterReaderTree, CountsAVethThatIsTheWayOut)
{
    std::string whyNot;
    const auto namespaces = NetworkNamespaces::create(whyNot);
    if (!namespaces)
        GTEST_SKIP() << whyNot;
    namespaces->routeClientOut();
    const auto listener = namespaces->listen();
    // Declared after the listener and so destroyed before it: the destructor has to shut the
    // listening socket down to wake its accepting thread.
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));
    write(root() / "sys" / "lo" / "flags", "0x9\n");
    write(root() / "sys" / "tvc" / "flags", "0x1003\n");

    // Must come before the reads and the download below: the reader's table, kernelReceived and
    // the forked client all use the namespace of this thread.
    const NetworkNamespaces::Inside inside(namespaces->client());
    const auto reader = std::make_shared<InterfaceCounterReader>("/proc/thread-self/net/dev", root() / "sys");
    const auto listed = reader->read();
    ASSERT_TRUE(listed);
    const auto link = std::ranges::find(*listed, std::string("tvc"), &InterfaceCounters::name);
    ASSERT_NE(link, listed->end());
    // The link has no device folder, so the default route alone makes it count as the machine's
    // traffic.
    EXPECT_TRUE(link->defaultRoute);
    EXPECT_FALSE(link->physical);

    InterfaceSampler sampler(reader);
    // Sets the baseline. It sits right next to the kernel's first reading so that both sums start
    // from nearly the same byte.
    sampler.sample();
    const std::uint64_t kernelBefore = kernelReceived("tvc");
    constexpr std::uint64_t kBytes = 4'000'000;
    // 4,000,000 bytes are 61 full chunks of 65,536 and a rest of 2,304, so at least 62 sends. With
    // 2 ms after each, the pauses alone take 124 ms or more.
    const pid_t client = DownloadServer::download(address, { kBytes, 2'000 });
    double counted = 0;
    int status = 0;
    // Returns 0 while the client runs. The call that finds it finished also reaps it and fills in
    // the status, so it must not be waited for again.
    while (::waitpid(client, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (const auto sample = sampler.sample())
            counted += sample->downloadedBytes;
    }
    // One more pass picks up what arrived after the loop's last sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (const auto sample = sampler.sample())
        counted += sample->downloadedBytes;
    const std::uint64_t kernel = kernelReceived("tvc") - kernelBefore;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::printf("downloaded %llu bytes; sampler %.0f, /proc/net/dev tvc received %llu\n",
        static_cast<unsigned long long>(kBytes), counted, static_cast<unsigned long long>(kernel));
    EXPECT_EQ(sampler.interfaces(), std::set<std::string> { "tvc" });
    // The interface counts whole frames, headers included, so the sum cannot be below the payload.
    EXPECT_GE(counted, double(kBytes));
    // Only the link's own chatter (neighbour discovery) may fall between the two readers' reads.
    EXPECT_NEAR(counted, double(kernel), 4'000) << "the samples add up to the kernel's counter";
}
