/*
 * Checks the parsers that turn the text of Linux /proc files into values: memory fields, pressure
 * stalls, wireless levels, TCP openings and mounts. Text goes straight into a parser, from a
 * stored sample or a literal, so exact results can be expected; one test also reads the running
 * machine's meminfo and there compares two parses with each other. Bad input is met in two ways:
 * memInfo and mountInfo drop the bad line and keep the rest, while pressure, wireless and
 * tcpOpenings give no result at all.
 */
#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "Platform/Linux/ProcTextFormats.h"
#include "Platform/Linux/tests/TestFiles.h"
#include "SystemCore/MachineFigures.h"

using namespace tallyvane;
namespace PTF = tallyvane::ProcTextFormats;

TEST(ProcTextFormats, MemInfoOfThisMachine)
{
    // A stored sample, so the figures hold on whatever machine runs the test. Values marked kB
    // come back in bytes, hence the factor 1024.
    const auto info = PTF::memInfo(testData("meminfo.txt"));
    EXPECT_EQ(info.at("MemTotal"), 24'682'156ull * 1024);
    EXPECT_EQ(info.at("Active(anon)"), 292u * 1024);
    EXPECT_EQ(info.at("HugePages_Total"), 0u); // a count, no unit
    const auto memory = MachineFigures::memory(info);
    ASSERT_EQ(memory.size(), 6u);
    // at() throws for an absent name, so this also proves that a zero figure is reported rather
    // than left out.
    EXPECT_EQ(memory.at("memory.compressed"), 0);
    EXPECT_EQ(MachineFigures::swapUsed(info), 0);
}

TEST(ProcTextFormats, MemInfoSkipsLinesThatDoNotRead)
{
    // The dropped lines have, in order: no colon, a value that overflows 64 bits once multiplied
    // by 1024, a unit other than kB, a negative value, no name, text after the unit, and no value.
    const auto info = PTF::memInfo("MemTotal: 10 kB\n"
                                   "Broken 5 kB\n"
                                   "Huge:   18446744073709551615 kB\n"
                                   "Odd:    5 MB\n"
                                   "Neg:    -5 kB\n"
                                   ": 5 kB\n"
                                   "Extra:  1 kB more\n"
                                   "Empty:  \t \n"
                                   "Tab:\t7\tkB\n"
                                   "Count:  42\n"
                                   "Zswap:  2 kB");
    // 10 kB becomes 10 * 1024 = 10240, and tabs separate as well as spaces. 42 has no unit and
    // stays as it is; the last line counts without a newline.
    EXPECT_EQ(info, (MemInfo { { "MemTotal", 10'240 }, { "Tab", 7168 }, { "Count", 42 }, { "Zswap", 2048 } }));
}

// Only the fields the figures read are kept, and the figures are those of the whole file.
TEST(ProcTextFormats, MemInfoOfTheFiguresFieldsGivesTheSameFigures)
{
    const auto machine = AppFiles::readBytes("/proc/meminfo", 64 * 1024);
    ASSERT_TRUE(machine);
    for (const auto& text : { testData("meminfo.txt"), *machine }) {
        const auto whole = PTF::memInfo(text);
        const auto kept = PTF::memInfo(text, MachineFigures::kMemInfoFields);
        // At most, not exactly: the running kernel may lack some of the fields.
        EXPECT_LE(kept.size(), MachineFigures::kMemInfoFields.size());
        for (const auto& [name, value] : kept)
            EXPECT_EQ(whole.at(name), value) << name;
        EXPECT_EQ(MachineFigures::memory(kept), MachineFigures::memory(whole));
        EXPECT_EQ(MachineFigures::swapUsed(kept), MachineFigures::swapUsed(whole));
        EXPECT_EQ(
            MachineFigures::pressureLevel(std::nullopt, kept), MachineFigures::pressureLevel(std::nullopt, whole));
    }
    EXPECT_EQ(PTF::memInfo(testData("meminfo.txt"), MachineFigures::kMemInfoFields).size(),
        MachineFigures::kMemInfoFields.size())
        << "every field is in that kernel's text";
}

TEST(ProcTextFormats, Pressure)
{
    EXPECT_EQ(PTF::pressure(testData("pressure-memory.txt")), (PressureStall { 0, 0 }));
    // The pair is avg10 of the "some" line, then of the "full" line; the longer averages are not
    // part of it.
    EXPECT_EQ(PTF::pressure("some avg10=12.50 avg60=3.00 avg300=1.00 total=99\n"
                            "full avg10=5.25 avg60=1.00 avg300=0.10 total=7\n"),
        (PressureStall { 12.5, 5.25 }));
    EXPECT_FALSE(PTF::pressure("some avg10=1.00 avg60=0 avg300=0 total=0\n"));
    EXPECT_FALSE(PTF::pressure("some avg10=x\nfull avg10=1\n"));
    // Common number parsers accept nan and inf, so these need refusing on their own.
    EXPECT_FALSE(PTF::pressure("some avg10=nan\nfull avg10=inf\n"));
    EXPECT_FALSE(PTF::pressure(""));
}

TEST(ProcTextFormats, Wireless)
{
    const std::string table = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                              " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                              "wlp2s0: 0000   54.  -56.  -256        0      0      0      0     12        0\n"
                              " wlan1: 0000   40.  -70.  -95.        0      0      0      0      0        0\n";
    // The level column gives -56. A noise of -256 counts as no reading, whereas the -95 of wlan1
    // is kept.
    EXPECT_EQ(PTF::wireless(table, "wlp2s0"), (RadioReading { -56, std::nullopt, std::nullopt, std::nullopt }));
    EXPECT_EQ(PTF::wireless(table, "wlan1"), (RadioReading { -70, -95, std::nullopt, std::nullopt }));
    EXPECT_FALSE(PTF::wireless(table, "eth0"));
    EXPECT_FALSE(PTF::wireless("wlan0: 0000 54.\n", "wlan0"));
    // A usable noise value does not rescue a line whose level is not a number.
    EXPECT_FALSE(PTF::wireless("wlan0: 0000 54. nan. -90.\n", "wlan0"));
}

TEST(ProcTextFormats, TcpOpenings)
{
    // Active openings come first, then passive.
    EXPECT_EQ(PTF::tcpOpenings(testData("proc-net-snmp.txt")), (PTF::TcpOpenings { 16'631, 15'321 }));
    // Found by name, wherever the kernel puts them.
    EXPECT_EQ(PTF::tcpOpenings("Ip: Forwarding\nIp: 1\nTcp: PassiveOpens MaxConn ActiveOpens\nTcp: 3 -1 2\n"),
        (PTF::TcpOpenings { 2, 3 }));
    EXPECT_FALSE(PTF::tcpOpenings("Tcp: ActiveOpens PassiveOpens\n")) << "no value line";
    // Both wanted values are there, yet the line is refused because it has fewer values than
    // names.
    EXPECT_FALSE(PTF::tcpOpenings("Tcp: ActiveOpens PassiveOpens MaxConn\nTcp: 1 2\n")) << "a value missing";
    EXPECT_FALSE(PTF::tcpOpenings("Tcp: ActiveOpens CurrEstab\nTcp: 1 2\n")) << "a name missing";
    EXPECT_FALSE(PTF::tcpOpenings("Tcp: ActiveOpens PassiveOpens\nTcp: 1 x\n"));
}

TEST(ProcTextFormats, MountInfoAndTheMountHoldingAFolder)
{
    // Between the options and the lone dash stand zero, one or two optional fields here, so type
    // and source have to be found from the dash, not by a fixed position.
    const auto mounts = PTF::mountInfo("27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                                       "40 27 254:2 / /home rw,relatime shared:1 master:2 - ext4 /dev/vdb1 rw\n"
                                       "41 40 0:44 / /home/u/My\\040Disk rw - fuse.sshfs host:/x rw\n"
                                       "42 27 0:45 / /homework rw - tmpfs tmpfs rw\n"
                                       "garbage line\n"
                                       "43 27 0:46 / /nodash rw ext4 /dev/x rw\n");
    ASSERT_EQ(mounts.size(), 4u);
    // The kernel writes a space in a path as the octal escape \040, which has to be decoded before
    // paths are compared.
    EXPECT_EQ(mounts[2].mountPoint, "/home/u/My Disk");
    EXPECT_EQ(mounts[1].source, "/dev/vdb1");
    EXPECT_EQ(mounts[2].type, "fuse.sshfs");
    EXPECT_EQ(mounts[0].root, "/");
    struct Case {
        const char* path;
        const char* mountPoint;
    };
    // The deepest mount containing the path wins: the file on My Disk also lies under /home and /.
    // A mount point belongs to its own mount, and /root falls back to /.
    const Case cases[] = {
        { "/home/u", "/home" },
        { "/home", "/home" },
        { "/homework/u", "/homework" },
        { "/home/u/My Disk/file", "/home/u/My Disk" },
        { "/root", "/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PTF::mountHolding(mounts, c.path)->mountPoint, c.mountPoint) << c.path;
    EXPECT_FALSE(PTF::mountHolding({}, "/x"));
}
