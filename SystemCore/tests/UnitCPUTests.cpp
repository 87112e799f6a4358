// A unit's CPU over an interval is the growth of its cgroup's cpu.stat; a unit that started since
// the previous read counts all of it, and one removed since counts what its folder kept of it.

#include <gtest/gtest.h>

#include "MeterCore/tests/ProcessReadingFixtures.h"
#include "SystemCore/UnitCPU.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;

namespace {

constexpr std::uint64_t second = 1'000'000'000;
const std::string apps = userUnit("app.slice");
const std::string player = apps + "/app-org.example.Player-1.scope";
const std::string editor = apps + "/app-org.example.Editor-2.scope";

CgroupCPU folder(std::uint64_t nanos, std::map<std::string, std::uint64_t> children, bool holdsProcesses = false)
{
    return CgroupCPU { .nanos = nanos, .holdsProcesses = holdsProcesses, .children = std::move(children) };
}

ProcessReading in(const std::string& unit, std::int32_t pid, double startedAgo = 100)
{
    auto reading = process(pid, 1, "/opt/app/app", unit);
    reading.start = at(-startedAgo);
    return reading;
}

// A pass 10 s after one that saw `before` (none: the folder was not read then), on 8 cores.
UnitCPU::Figures secondPass(
    const std::optional<CgroupCPU>& before, const CgroupCPU& now, const std::vector<ProcessReading>& readings)
{
    UnitCPU units;
    UnitFolders first;
    if (before)
        first.emplace(apps, *before);
    units.figures(first, {}, at(-10), 0, 8);
    return units.figures({ { apps, now } }, readings, at(0), 10, 8);
}

TEST(UnitCPU, ALiveUnitCountsItsGrowthAndANewOneAllItUsed)
{
    struct Case {
        const char* what;
        std::optional<CgroupCPU> before;
        CgroupCPU now;
        std::vector<ProcessReading> readings;
        ProcessAttribution::PercentByUnit expected;
    };
    const std::string name = "app-org.example.Player-1.scope";
    const Case cases[] = {
        { "grown by 4 s", folder(10 * second, { { name, 10 * second } }),
            folder(14 * second, { { name, 14 * second } }), { in(player, 10) }, { { player, 40 } } },
        { "new to a folder read before", folder(0, {}), folder(3 * second, { { name, 3 * second } }),
            { in(player, 10) }, { { player, 30 } } },
        { "in a folder not read before, every process started since", std::nullopt,
            folder(3 * second, { { name, 3 * second } }), { in(player, 10, 5), in(player, 11, 2) },
            { { player, 30 } } },
        { "in a folder not read before, a process older than the interval", std::nullopt,
            folder(3 * second, { { name, 3 * second } }), { in(player, 10, 5), in(player, 11, 60) }, {} },
        { "above the machine: 8 cores", folder(0, {}), folder(90 * second, { { name, 90 * second } }),
            { in(player, 10) }, { { player, 800 } } },
    };
    for (const auto& c : cases) {
        const auto figures = secondPass(c.before, c.now, c.readings);
        EXPECT_EQ(figures.live, c.expected) << c.what;
        EXPECT_TRUE(figures.ended.empty()) << c.what;
    }
}

// The manager removes a unit once its processes have ended; its folder keeps what it used.
TEST(UnitCPU, AUnitRemovedSinceThePreviousReadCountsWhatItsFolderKept)
{
    const ProcessAttribution::UnitTrails trails { { player, { "org.example.Player", 300 } },
        { editor, { "org.example.Editor", 301 } } };
    struct Case {
        const char* what;
        CgroupCPU now;
        std::vector<ProcessReading> readings;
        std::map<std::string, double> expected; // by group
    };
    const Case cases[] = {
        { "removed: the folder's growth beyond the editor's",
            folder(16 * second, { { "app-org.example.Editor-2.scope", 6 * second } }), { in(editor, 20) },
            { { "org.example.Player", 50 } } },
        { "kept, empty: its own growth",
            folder(16 * second,
                { { "app-org.example.Player-1.scope", 10 * second },
                    { "app-org.example.Editor-2.scope", 6 * second } }),
            { in(editor, 20) }, { { "org.example.Player", 50 } } },
        { "both removed: shared by their CPU before", folder(16 * second, {}), {},
            { { "org.example.Player", 0 }, { "org.example.Editor", 70 } } },
        { "processes in the folder itself: unknown", folder(16 * second, {}, true), {}, {} },
    };
    for (const auto& c : cases) {
        UnitCPU units;
        // Two reads before: the editor used 2 s, the player nothing, over the interval before.
        units.figures({ { apps,
                          folder(7 * second,
                              { { "app-org.example.Player-1.scope", 5 * second },
                                  { "app-org.example.Editor-2.scope", 2 * second } }) } },
            {}, at(-20), 0, 8);
        units.figures({ { apps,
                          folder(9 * second,
                              { { "app-org.example.Player-1.scope", 5 * second },
                                  { "app-org.example.Editor-2.scope", 4 * second } }) } },
            { in(player, 10), in(editor, 20) }, at(-10), 10, 8);
        units.trails() = trails;
        const auto figures = units.figures({ { apps, c.now } }, c.readings, at(0), 10, 8);
        std::map<std::string, double> got;
        for (const auto& ended : figures.ended)
            got[ended.trail.group] = ended.cpu;
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        for (const auto& [group, cpu] : c.expected)
            EXPECT_NEAR(got[group], cpu, 1e-9) << c.what << ": " << group;
    }
}

// A unit that started and was removed between two reads is known only from the watch of young
// processes, which saw the folder before it; its launcher is the parent outside it.
TEST(UnitCPU, AUnitMadeAndRemovedBetweenReadsCountsWhatItsFolderGrewBy)
{
    const std::string name = "app-org.example.Player-1.scope";
    UnitsBetweenReads between;
    // The player's make (10, started by 300) and its child (11).
    between.parents[player] = { { 10, 300 }, { 11, 10 } };
    struct Case {
        const char* what;
        std::optional<CgroupCPU> previous;
        UnitsBetweenReads between;
        CgroupCPU now;
        double expected; // percent of one core over the 10 s
    };
    auto seen = between;
    // At the watch's look the player had used 1 s of the folder's 5 s.
    seen.folders.emplace(apps, folder(4 * second, { { name, 0 } }));
    const Case cases[] = {
        { "in a folder not read before", std::nullopt, seen, folder(8 * second, {}), 40 },
        { "in a folder read before, beside the editor",
            folder(9 * second, { { "app-org.example.Editor-2.scope", 4 * second } }), between,
            folder(16 * second, { { "app-org.example.Editor-2.scope", 6 * second } }), 50 },
    };
    for (const auto& c : cases) {
        UnitCPU units;
        UnitFolders first;
        if (c.previous)
            first.emplace(apps, *c.previous);
        units.figures(first, {}, at(-10), 0, 8);
        const auto figures = units.figures({ { apps, c.now } }, {}, at(0), 10, 8, c.between);
        ASSERT_EQ(figures.ended.size(), 1u) << c.what;
        EXPECT_EQ(figures.ended[0].trail, (ProcessAttribution::UnitTrail { "org.example.Player", 300 })) << c.what;
        EXPECT_NEAR(figures.ended[0].cpu, c.expected, 1e-9) << c.what;
        EXPECT_TRUE(figures.live.empty()) << c.what;
    }
}

} // namespace
