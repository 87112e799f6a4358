/*
 * Checks ProcNetDev::parse on text handed to it as a string, from a stored kernel table down to
 * single broken lines, so no live interface is read. A malformed line is expected to yield no
 * entry rather than an error.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Linux/ProcNetDev.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;

TEST(ProcNetDev, ParsesTheKernelTable)
{
    const auto entries = ProcNetDev::parse(testData("proc-net-dev.txt"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (ProcNetDev::Entry { "lo", 19'743, 19'743 }));
    EXPECT_EQ(entries[3], (ProcNetDev::Entry { "eth0", 28'088'917, 40'979 }));
}

TEST(ProcNetDev, SkipsMalformedLines)
{
    // The values equal their column numbers, so the entry { "eth0", 1, 9 } checked at the end
    // shows that column 1 (bytes received) and column 9 (bytes sent) are the ones taken.
    const std::string sixteen = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
    struct Case {
        std::string line;
        bool parses;
    };
    const Case cases[] = {
        { "  eth0:" + sixteen, true },
        { "eth0:18446744073709551615 0 0 0 0 0 0 0 18446744073709551615 0 0 0 0 0 0 0", true },
        { "eth0:18446744073709551616 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0", false }, // over 64 bits
        { "eth0: 1 2 3", false },
        { "eth0:" + sixteen + " 17", false },
        { "eth0: -1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", false },
        { "eth0: 1x 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", false },
        { "../x:" + sixteen, false },
        { "..:" + sixteen, false },
        { ":" + sixteen, false },
        { "averyveryverylongname:" + sixteen, false },
        { "Inter-|   Receive", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcNetDev::parse(c.line).size(), c.parses ? 1u : 0u) << c.line;
    const auto entry = ProcNetDev::parse("  eth0:" + sixteen);
    EXPECT_EQ(entry.front(), (ProcNetDev::Entry { "eth0", 1, 9 }));
}

TEST(ProcNetDev, StopsAtTheEntryCap)
{
    std::string table;
    // The names differ and the sixteen columns are valid, so a line can be dropped only because of
    // the cap, not as malformed or as a duplicate.
    for (std::size_t i = 0; i < ProcNetDev::kMaxEntries + 10; ++i)
        table += "e" + std::to_string(i) + ": 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
    EXPECT_EQ(ProcNetDev::parse(table).size(), ProcNetDev::kMaxEntries);
}
