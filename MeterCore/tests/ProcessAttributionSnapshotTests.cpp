/*
 * Checks how one pass of process readings becomes a usage snapshot, from raw counters to
 * per-application totals and their JSON form. The first tests take the steps for ended children
 * alone: time is charged to whichever ancestor reaped it, then turned into percents of the
 * interval. The later ones call PA::snapshot, which takes those percents, the previous pass's
 * counters and the memory estimates as arguments, so each test can fix every input. Times are
 * given as offsets from at(0), the moment of the pass, and earlier counters are found by process
 * key, so a reading's start must be set before its key is taken.
 */
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/tests/ProcessReadingFixtures.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;
namespace PA = tallyvane::ProcessAttribution;

namespace {

// Stands in turn for a bad interval, a bad percent from the source and a bad total. Comparisons
// with NaN are false, so a plain check such as "less than zero" would let it through into the
// sums.
constexpr double kSnapshotNaN = std::numeric_limits<double>::quiet_NaN();
// In nanoseconds, the unit of the CPU counters. Intervals and start offsets in these tests are
// plain seconds instead, so 2 * second over an interval of 10 is 20 %.
constexpr std::uint64_t second = 1'000'000'000;

const auto editorUnit = userUnit("app.slice/app-gnome-org.example.Editor-10.scope");

// Gives a pointer into the snapshot's own list, good only while that snapshot lives unchanged, and
// null where no application has the name. Callers therefore assert on it before reading through
// it.
const AppUsage* app(const ProcessUsageSnapshot& snapshot, const std::string& name)
{
    for (const auto& usage : snapshot.apps) {
        if (usage.name == name)
            return &usage;
    }
    return nullptr;
}

} // namespace

// A parent's count of reaped children is a running total, so its percent comes from the growth
// since the previous pass, less the time already counted from children seen ending. From 1 s to 3
// s over 10 s is 20 %; with 1 s of that already counted, 10 % is left.
TEST(ProcessAttribution, CPUOfEndedChildren)
{
    struct Case {
        const char* what;
        // Nothing here differs from 0: without a value the process was not seen before, and its
        // growth is unknown unless it started recently, while 0 makes the whole present count
        // growth.
        std::optional<std::uint64_t> previous;
        std::uint64_t present;
        std::uint64_t ended;
        int processors;
        double interval;
        // No value means that the result has no entry for the parent at all, not an entry of 0.
        std::optional<double> expected;
        double startedAgo = 100; // seconds before the pass
    };
    // The ceiling is 100 % for each processor, and reaching it is allowed: 80 s over 10 s is 800 %
    // and stays with 8 processors, 85 s is 850 % and is dropped whole rather than cut to 800. The
    // second row started 10.5 s ago, a little more than the interval of 10, and still counts as
    // new, so its 3 s less the 1 s already counted give 20 %.
    const Case cases[] = {
        { "growth over the interval", 1 * second, 3 * second, 0, 4, 10, 20 },
        { "started since the previous pass: all of it", std::nullopt, 3 * second, 1 * second, 4, 10, 20, 10.5 },
        { "less what ended children already counted", 1 * second, 3 * second, 1 * second, 4, 10, 10 },
        { "all of it already counted", 1 * second, 3 * second, 2 * second, 4, 10, std::nullopt },
        { "no previous value", std::nullopt, 3 * second, 0, 4, 10, std::nullopt },
        { "no growth", 3 * second, 3 * second, 0, 4, 10, std::nullopt },
        { "counter went down", 4 * second, 3 * second, 0, 4, 10, std::nullopt },
        { "850 % with 8 processors is dropped", 0, 85 * second, 0, 8, 10, std::nullopt },
        { "800 % with 8 processors stays", 0, 80 * second, 0, 8, 10, 800 },
        { "0 processors count as 1: 100 % stays", 0, 10 * second, 0, 0, 10, 100 },
        { "1 processor: 110 % is dropped", 0, 11 * second, 0, 1, 10, std::nullopt },
        { "interval 0", 1 * second, 3 * second, 0, 4, 0, std::nullopt },
        { "NaN interval", 1 * second, 3 * second, 0, 4, kSnapshotNaN, std::nullopt },
    };
    for (const auto& c : cases) {
        auto parent = process(10, 1, "/usr/bin/make");
        // Set before key() is called below: the key holds the start's whole second, and a later
        // change would leave the previous count filed under another process.
        parent.start = at(-c.startedAgo);
        parent.childNanos = c.present;
        PA::NanosByIdentity previous;
        if (c.previous)
            previous[parent.key()] = *c.previous;
        // The running cc is passed along with its parent, and the size check below shows that it
        // gets no entry of its own.
        const auto result = PA::cpuPercents({ parent, process(11, 10, "/usr/bin/cc") }, previous, c.processors,
            { { parent.key(), c.ended } }, at(0), c.interval);
        if (c.expected) {
            ASSERT_EQ(result.size(), 1u) << c.what;
            EXPECT_DOUBLE_EQ(result.at(parent.key()), *c.expected) << c.what;
        } else {
            EXPECT_TRUE(result.empty()) << c.what;
        }
    }
    EXPECT_TRUE(PA::cpuPercents({}, {}, 4, {}, at(0), 10).empty());
}

// A builder's shell ends and leaves its child, which process 1 (or a subreaper on the way) reaps:
// what the child had counted must come off that reaper's growth, not the builder's.
TEST(ProcessAttribution, WhatAReaperDidNotReapGoesToTheAncestorsThatDid)
{
    // The chain of parents runs from 100 through 50 to 1, the order in which time that the builder
    // did not reap is offered on.
    auto init = process(1, 0, std::nullopt);
    auto subreaper = process(50, 1, "/usr/lib/systemd/systemd");
    auto builder = process(100, 50, "/usr/bin/make");
    struct Case {
        const char* what;
        std::uint64_t builderCharged;
        std::uint64_t builderGrew;
        std::uint64_t subreaperGrew;
        std::uint64_t initGrew;
        std::map<std::int32_t, std::uint64_t> expected; // charged, by pid
        bool newBuilder = false;
    };
    // Each process takes at most its own growth, and the rest moves up. In the third row 10 s are
    // charged but the builder grew by 3, which leaves 7; the subreaper takes the 4 it grew by and
    // process 1 the last 3, though it grew by 9. In the fourth, process 1 has room for only 2 of
    // the 7, and 5 are lost.
    const Case cases[] = {
        { "the builder reaped it all", 3, 5, 0, 0, { { 100, 3 } } },
        { "the orphan went to the subreaper", 10, 3, 9, 0, { { 100, 3 }, { 50, 7 } } },
        { "beyond the subreaper, process 1", 10, 3, 4, 9, { { 100, 3 }, { 50, 4 }, { 1, 3 } } },
        { "what no one reaped is dropped", 10, 3, 0, 2, { { 100, 3 }, { 1, 2 } } },
        { "a builder started since the previous pass grew by all its count", 10, 10, 0, 0, { { 100, 10 } }, true },
    };
    for (const auto& c : cases) {
        PA::NanosByIdentity previous;
        std::vector<ProcessReading> readings;
        // The builder comes last because the charge below is filed under readings.back().
        for (auto [reading, grew] :
            { std::pair(init, c.initGrew), std::pair(subreaper, c.subreaperGrew), std::pair(builder, c.builderGrew) }) {
            // A fresh builder started 5 s ago, inside the interval of 10, and has no previous
            // count, so its whole count is its growth. The others stand at 100 s before and 100 s
            // plus their growth now, which shows that the growth is used and not the total.
            const bool fresh = c.newBuilder && reading.pid == builder.pid;
            if (fresh)
                reading.start = at(-5);
            else
                previous[reading.key()] = 100 * second;
            reading.childNanos = (fresh ? grew : 100 + grew) * second;
            readings.push_back(reading);
        }
        PA::NanosByIdentity charged { { readings.back().key(), c.builderCharged * second } };
        // Changes the map in place: the builder's entry shrinks to what it reaped, and entries for
        // its ancestors appear.
        PA::chargeReapers(charged, readings, previous, at(0), 10);
        // Back to whole seconds by pid, leaving out zeros, so that an ancestor charged nothing
        // compares the same whether or not it has an entry.
        std::map<std::int32_t, std::uint64_t> got;
        for (const auto& [identity, nanos] : charged)
            if (nanos > 0)
                got[identity.pid] = nanos / second;
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Follows one process through the choice of its CPU figure: the source's percent if there is one,
// else the counter's growth plus the percent of its ended children.
TEST(ProcessAttribution, CPUPercentOfEachReading)
{
    struct Case {
        const char* what;
        std::optional<double> cpuPercent;
        std::optional<std::uint64_t> cpuNanos;
        std::optional<std::uint64_t> previous;
        double childCPU;
        double startedBefore; // seconds before the pass
        double interval;
        double expected;
    };
    // Growth from 1 s to 3 s over 5 s is 40 %, and 5 % of ended children make 45. The ended
    // children are added to neither the source's percent (12.5 stays 12.5, not 62.5) nor a counter
    // that went down. A process first seen counts in full only if it started within the interval:
    // 1 s of CPU over the 5 s is 20 %, measured against the interval and not against the half
    // second it has lived.
    const Case cases[] = {
        { "the source's percent wins", 12.5, 9 * second, 0, 50, 100, 5, 12.5 },
        { "counter growth plus ended children", std::nullopt, 3 * second, 1 * second, 5, 100, 5, 45 },
        { "counter went down", std::nullopt, 1 * second, 3 * second, 5, 100, 5, 0 },
        { "new process: all its time counts", std::nullopt, 1 * second, std::nullopt, 0, 0.5, 5, 20 },
        { "first seen but not new", std::nullopt, 1 * second, std::nullopt, 0, 10, 5, 0 },
        { "interval 0", std::nullopt, 3 * second, 1 * second, 0, 100, 0, 0 },
        { "NaN from the source", kSnapshotNaN, std::nullopt, std::nullopt, 0, 100, 5, 0 },
        { "no counter", std::nullopt, std::nullopt, std::nullopt, 0, 100, 5, 0 },
    };
    for (const auto& c : cases) {
        auto reading = process(10, 1, "/opt/editor/editor", editorUnit);
        reading.start = at(-c.startedBefore);
        reading.cpuPercent = c.cpuPercent;
        reading.cpuNanos = c.cpuNanos;
        PA::NanosByIdentity previous;
        if (c.previous)
            previous[reading.key()] = *c.previous;
        // The total of 1000 lies far above every expected figure, so the unattributed rest is a
        // true difference here and never meets its floor of 0.
        const auto snapshot = PA::snapshot(
            { reading }, previous, {}, std::nullopt, 1000.0, at(0), { { reading.key(), c.childCPU } }, c.interval);
        ASSERT_EQ(snapshot.apps.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(snapshot.apps[0].cpu, c.expected) << c.what;
        EXPECT_DOUBLE_EQ(snapshot.unattributedCPU, 1000 - c.expected) << c.what;
    }
}

// A reading that cannot be read adds to the total count only. Its CPU stays in the unattributed
// part, 100 less the visible 30, instead of being charged to its application.
TEST(ProcessAttribution, UnreadableReadingsAreCountedButNotGrouped)
{
    auto visible = process(10, 1, "/opt/editor/editor", editorUnit);
    visible.cpuPercent = 30;
    auto hidden = process(11, 1, "/opt/editor/helper", editorUnit);
    // With no resident size, footprint or percent left, the CPU counter alone does not make a
    // reading readable.
    hidden.resident.reset();
    hidden.cpuNanos = 50 * second; // new process: would be charged 1000 % if it were grouped
    hidden.start = at(-0.5);
    const auto snapshot = PA::snapshot({ visible, hidden }, {}, {}, std::nullopt, 100.0, at(0), {}, 5);
    EXPECT_EQ(snapshot.total, 2);
    EXPECT_EQ(snapshot.readable, 1);
    ASSERT_EQ(snapshot.apps.size(), 1u);
    EXPECT_EQ(snapshot.apps[0].processCount, 1);
    EXPECT_DOUBLE_EQ(snapshot.unattributedCPU, 70);
}

// The applications' sum can exceed the measured total, as 80 does 50, since the figures are
// measured separately. The rest is then 0, as it is when the total is absent or not a number.
TEST(ProcessAttribution, UnattributedCPUIsNeverNegative)
{
    auto busy = process(10, 1, "/opt/editor/editor", editorUnit);
    busy.cpuPercent = 80;
    for (const auto total :
        { std::optional<double>(50.0), std::optional<double>(), std::optional<double>(kSnapshotNaN) }) {
        const auto snapshot = PA::snapshot({ busy }, {}, {}, std::nullopt, total, at(0), {}, 5);
        EXPECT_EQ(snapshot.unattributedCPU, 0);
    }
}

// The unit is returned as the path from the root down to the innermost application unit, with
// anything below it cut off, so that it can serve as the key of the per-unit CPU. An "app-" name
// is not enough by itself: under /system.slice it gives nothing.
TEST(ProcessAttribution, TheApplicationUnitOfACgroup)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { editorUnit, editorUnit },
        { editorUnit + "/sub", editorUnit },
        { userUnit("app.slice/app-org.example.Files@12.service"),
            userUnit("app.slice/app-org.example.Files@12.service") },
        { userUnit("app.slice/app-org.example.Outer-1.scope/app-org.example.Inner-2.scope"),
            userUnit("app.slice/app-org.example.Outer-1.scope/app-org.example.Inner-2.scope") },
        { userUnit("session.slice/org.gnome.Shell@x11.service"), std::nullopt }, // the desktop's own
        { "/user.slice/user-1000.slice/session-2.scope", std::nullopt }, // a login session
        { "/system.slice/app-daemon-1.scope", std::nullopt }, // the system manager's
        { "/user.slice/user-1000.slice/app-org.example.Make-4.scope",
            "/user.slice/user-1000.slice/app-org.example.Make-4.scope" }, // no user manager
        { "/app-org.example.Make-4.scope/sub", "/app-org.example.Make-4.scope" },
        { "/", std::nullopt },
    };
    for (const auto& [cgroup, unit] : cases) {
        const auto found = PA::applicationUnit(cgroup);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, unit) << cgroup;
    }
}

// A unit's CPU stands for its processes where every one of them is the unit's application: it
// holds what a detached child used after its shell let go of it, which no process's times show.
TEST(ProcessAttribution, AnApplicationUnitCountsAtItsCgroupsCPU)
{
    const auto terminalUnit = userUnit("app.slice/app-gnome-org.example.Terminal-20.scope");
    auto shell = process(20, 1, "/usr/bin/bash", terminalUnit);
    shell.cpuNanos = 3 * second;
    auto editor = process(10, 1, "/opt/editor/editor", editorUnit);
    editor.cpuNanos = 2 * second;
    auto page = process(11, 10, "/usr/lib/webkit/WebKitWebProcess", editorUnit); // web pages: a mixed unit
    page.cpuNanos = 1 * second;
    // Over the interval of 10 s the shell grows by 2 s (20 %), the editor by 1 s (10 %) and the
    // page by 1 s (10 %). The page belongs to the web pages group although its cgroup is the
    // editor's.
    PA::NanosByIdentity previous { { shell.key(), 1 * second }, { editor.key(), 1 * second }, { page.key(), 0 } };

    struct Case {
        const char* what;
        PA::PercentByUnit units;
        double terminal;
        double editor;
    };
    // The terminal's unit at 47 replaces the shell's 20, the extra 27 being the detached child's.
    // The editor's unit at 90 is not used: it also holds the page, and charging it whole would
    // count the page's 10 under two groups.
    const Case cases[] = {
        { "no unit read twice: the processes", {}, 20, 10 },
        { "the terminal's unit: its detached child too", { { terminalUnit, 47 } }, 47, 10 },
        { "a unit shared with web pages stays with its processes", { { terminalUnit, 47 }, { editorUnit, 90 } }, 47,
            10 },
    };
    for (const auto& c : cases) {
        const auto snapshot
            = PA::snapshot({ shell, editor, page }, previous, {}, std::nullopt, 800.0, at(0), {}, 10, c.units);
        const auto* terminal = app(snapshot, "org.example.Terminal");
        const auto* own = app(snapshot, "org.example.Editor");
        ASSERT_TRUE(terminal && own) << c.what;
        EXPECT_DOUBLE_EQ(terminal->cpu, c.terminal) << c.what;
        // An application's CPU may therefore be more than the sum of its items; the difference
        // belongs to no process in the readings.
        EXPECT_DOUBLE_EQ(terminal->items.at(0).cpu, 20) << c.what << ": the shell's item keeps its own";
        EXPECT_DOUBLE_EQ(own->cpu, c.editor) << c.what;
        // The 10 is the page's share, which counts as attributed under its own group. With the
        // terminal's unit the rest is 800 - 47 - 10 - 10 = 733.
        EXPECT_DOUBLE_EQ(snapshot.unattributedCPU, 800 - c.terminal - c.editor - 10) << c.what;
    }
}

// The detached work was reaped by the user manager above the terminal's unit: the manager's count
// of reaped children holds the same time the unit's CPU does, and it is counted once, in the unit.
TEST(ProcessAttribution, WhatAUnitsDetachedChildrenUsedIsNotCountedAgainWhereTheyWereReaped)
{
    const auto terminalUnit = userUnit("app.slice/app-gnome-org.example.Terminal-20.scope");
    auto manager
        = process(5, 1, "/usr/lib/systemd/systemd", "/user.slice/user-1000.slice/user@1000.service/init.scope");
    manager.cpuNanos = 1 * second;
    auto shell = process(20, 5, "/usr/bin/bash", terminalUnit);
    shell.cpuNanos = 3 * second;
    const PA::NanosByIdentity previous { { manager.key(), 0 }, { shell.key(), 1 * second } };
    struct Case {
        const char* what;
        double reaped; // by the manager, percent
        double manager;
    };
    // The manager's own counter gives 10 %, and the terminal's unit shows 27 more than its shell.
    // Those 27 come off what the manager reaped: 40 leaves 13, for 23 in all, while 10 leaves
    // nothing and must not go below 0 and eat into the manager's own 10.
    const Case cases[] = {
        { "all of it the work's (47 less the shell's 20)", 27, 10 },
        { "more than the work's: the rest stays", 40, 23 },
        { "less than the work's: none stays", 10, 10 },
    };
    for (const auto& c : cases) {
        const auto snapshot = PA::snapshot({ manager, shell }, previous, {}, std::nullopt, 800.0, at(0),
            { { manager.key(), c.reaped } }, 10, { { terminalUnit, 47 } });
        const auto* terminal = app(snapshot, "org.example.Terminal");
        const auto* system = app(snapshot, "System");
        ASSERT_TRUE(terminal && system) << c.what;
        EXPECT_DOUBLE_EQ(terminal->cpu, 47) << c.what;
        // The manager's figure comes out of a subtraction of percents, so the last bits may differ
        // from the round number.
        EXPECT_NEAR(system->cpu, c.manager, 1e-9) << c.what;
    }
}

// Processes of one application that share a label become one item, and the first of them read
// decides whether the item is a tool server.
TEST(ProcessAttribution, ItemsByLabelWithTheToolServerFlagOfTheFirst)
{
    auto node = process(11, 10, "/usr/bin/node", editorUnit);
    node.label = "server";
    node.cpuPercent = 2;
    auto other = process(12, 10, "/opt/editor/server", editorUnit);
    other.label = "server";
    other.resident = 5000;
    other.cpuPercent = 3;
    auto plain = process(13, 10, "/opt/editor/plain", editorUnit);
    auto named = process(14, 10, "/opt/editor/bridge", editorUnit);
    named.label = "GitHub-MCP-bridge";
    auto pip = process(15, 10, "/usr/bin/python3.12", editorUnit);
    pip.label = "pip";
    auto npm = process(16, 10, "/usr/bin/npm-cli", editorUnit);
    auto shellNode = process(20, 1, "/home/u/bin/node");
    auto systemNode = process(21, 1, "/usr/lib/node", "/system.slice/node-service.service");

    // The order of the readings matters: node stands before the other "server", so the merged item
    // takes its flag from node.
    const auto snapshot = PA::snapshot({ node, other, plain, named, pip, npm, shellNode, systemNode }, {}, {},
        std::nullopt, std::nullopt, at(0), {}, 5);
    const auto* editor = app(snapshot, "org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->processCount, 6);
    ASSERT_EQ(editor->items.size(), 5u);
    // CPU and memory are summed over both processes: 2 + 3 is 5 %, and 5000 with node's 1000 makes
    // 6000. No estimates are passed, so the estimate equals the resident size.
    EXPECT_EQ(editor->items[0],
        (ProcessItemUsage {
            .label = "server", .count = 2, .cpu = 5, .resident = 6000, .estimate = 6000, .isToolServer = true }));
    std::vector<std::string> toolServers;
    for (const auto& item : editor->toolServerItems())
        toolServers.push_back(item.label);
    // "plain" is the one item left out. The last name is the executable's, as that process has no
    // label, and the items of equal memory keep the order in which they were read.
    EXPECT_EQ(toolServers, (std::vector<std::string> { "server", "GitHub-MCP-bridge", "pip", "npm-cli" }));

    // No tool servers in the catch-all groups, even for node.
    for (const auto group : { PA::commandLineGroup, PA::macOSGroup }) {
        // Both groups do hold a node process here, one outside any unit and one in a system
        // service, so the empty list is not owed to missing processes.
        const auto* catchAll = app(snapshot, std::string(group));
        ASSERT_TRUE(catchAll) << group;
        EXPECT_TRUE(catchAll->toolServerItems().empty()) << group;
    }
}

TEST(ProcessAttribution, MemoryEstimates)
{
    struct Case {
        const char* what;
        std::optional<std::uint64_t> resident;
        std::optional<std::uint64_t> footprint;
        std::optional<std::uint64_t> estimate;
        std::uint64_t expected;
    };
    // A footprint is taken even where it is the smallest number, 700 against 1000 and 5000.
    // Without one the larger of the other two counts, so an estimate older than the process's
    // latest growth cannot lower the figure: 9000 wins over 5000.
    const Case cases[] = {
        { "footprint wins", 1000, 700, 5000, 700 },
        { "the larger of estimate and resident", 1000, std::nullopt, 5000, 5000 },
        { "resident when larger", 9000, std::nullopt, 5000, 9000 },
        { "estimate alone without resident", std::nullopt, std::nullopt, 5000, 5000 },
        { "resident alone", 1000, std::nullopt, std::nullopt, 1000 },
    };
    for (const auto& c : cases) {
        auto reading = process(10, 1, "/opt/editor/editor", editorUnit);
        reading.resident = c.resident;
        reading.footprint = c.footprint;
        // Keeps the reading readable in the row without a resident size; otherwise it would be
        // left out and there would be no application to check.
        reading.cpuPercent = 0;
        // The map type is shared with the CPU counters, but the values here are bytes of memory.
        PA::NanosByIdentity estimates;
        if (c.estimate)
            estimates[reading.key()] = *c.estimate;
        const auto snapshot = PA::snapshot({ reading }, {}, estimates, std::nullopt, std::nullopt, at(0), {}, 5);
        ASSERT_EQ(snapshot.apps.size(), 1u) << c.what;
        EXPECT_EQ(snapshot.apps[0].estimate, c.expected) << c.what;
        EXPECT_EQ(snapshot.apps[0].resident, c.resident.value_or(0)) << c.what;
        // A single footprint among the readings is enough to mark the snapshot as coming from the
        // helper.
        EXPECT_EQ(snapshot.fromHelper, c.footprint.has_value()) << c.what;
    }
}

// The order is by the memory figure that would be shown, estimates included, and not by the
// resident size alone: Est has only 10 resident but an estimate of 2000, which puts it first.
TEST(ProcessAttribution, SnapshotOrdersByMemoryAndPassesThroughTimes)
{
    auto big = process(10, 1, "/opt/big/big", userUnit("app.slice/app-gnome-org.example.Big-10.scope"));
    big.resident = 50;
    auto bigHelper = process(11, 10, "/opt/big/helper", userUnit("app.slice/app-gnome-org.example.Big-10.scope"));
    bigHelper.resident = 900;
    auto small = process(20, 1, "/opt/small/small", userUnit("app.slice/app-gnome-org.example.Small-20.scope"));
    small.resident = 100;
    auto estimated = process(30, 1, "/opt/est/est", userUnit("app.slice/app-gnome-org.example.Est-30.scope"));
    estimated.resident = 10;
    // The first reading of a reused identifier decides the grouping of its children.
    auto duplicate = process(10, 1, "/opt/other/other", userUnit("app.slice/app-gnome-org.example.Other-99.scope"));
    auto child = process(40, 10, "/opt/tool/tool", "/user.slice/user-1000.slice/session-2.scope");
    duplicate.resident = 5;
    child.resident = 5;

    const auto snapshot = PA::snapshot({ big, bigHelper, small, estimated, duplicate, child }, {},
        { { estimated.key(), 2000 } }, at(-30), std::nullopt, at(0), {}, 5);
    std::vector<std::string> names;
    for (const auto& usage : snapshot.apps)
        names.push_back(usage.name);
    // Est counts 2000, Big 50 + 900 + 5 + 5 = 960 and Small 100. The application of the
    // duplicate's own unit is absent, because grouping goes by pid and pid 10 was settled by its
    // first reading.
    EXPECT_EQ(names, (std::vector<std::string> { "org.example.Est", "org.example.Big", "org.example.Small" }));
    const auto* bigApp = app(snapshot, "org.example.Big");
    // Items are ordered by memory as well: the helper's 900 comes before the main process's 50,
    // though it was read later.
    EXPECT_EQ(bigApp->items.front().label, "helper");
    EXPECT_EQ(bigApp->processCount, 4); // the duplicate and the child join the first reading of pid 10
    EXPECT_EQ(snapshot.time, at(0));
    EXPECT_EQ(snapshot.estimatedAt, at(-30));
    EXPECT_FALSE(snapshot.fromHelper);
}

TEST(ProcessUsageSnapshot, JsonRoundTripAndStrictDecoding)
{
    ProcessUsageSnapshot snapshot { .time = at(0.5),
        .apps = { AppUsage { .name = "org.example.Editor",
            .cpu = 12.5,
            .resident = 1000,
            .estimate = 0,
            .processCount = 2,
            .items = { ProcessItemUsage {
                .label = "node", .count = 2, .cpu = 12.5, .resident = 1000, .estimate = 0, .isToolServer = true } } } },
        .unattributedCPU = 3.25,
        .readable = 2,
        .total = 5,
        .estimatedAt = std::nullopt,
        .fromHelper = false };
    // Goes through text and back, so number formatting and parsing are covered too, not just the
    // conversion to a JSON value.
    auto document = nlohmann::json::parse(nlohmann::json(snapshot).dump());
    // A missing time is left out of the object rather than written as null.
    EXPECT_FALSE(document.contains("estimatedAt"));
    // Times are stored as seconds from the reference epoch, not from 1970, so the Unix time is
    // shifted by the constant on the way out.
    EXPECT_EQ(document.at("time").get<double>(), t0 + 0.5 - kReferenceEpochUnixSeconds);
    EXPECT_EQ(document.get<ProcessUsageSnapshot>(), snapshot);
    EXPECT_EQ(snapshot.apps[0].memory(), 1000u);

    snapshot.estimatedAt = at(-60);
    EXPECT_EQ(nlohmann::json(snapshot).get<ProcessUsageSnapshot>(), snapshot);

    // Each change is made to a fresh copy, so every bad document has exactly one defect and the
    // failure can be put down to it.
    const auto broken = [&](auto change) {
        auto copy = nlohmann::json(snapshot);
        change(copy);
        return copy;
    };
    // Missing keys fail at each level of nesting, and so do a negative size, a fractional count
    // and a time given as text. Left to plain numeric conversion, -1 would wrap to a huge unsigned
    // size and 1.5 would become 1.
    const nlohmann::json bad[] = {
        broken([](auto& j) { j.erase("fromHelper"); }),
        broken([](auto& j) { j["apps"][0].erase("items"); }),
        broken([](auto& j) { j["apps"][0]["items"][0].erase("isToolServer"); }),
        broken([](auto& j) { j["apps"][0]["resident"] = -1; }),
        broken([](auto& j) { j["apps"][0]["items"][0]["count"] = 1.5; }),
        broken([](auto& j) { j["time"] = "2025-03-01T10:00:00Z"; }),
    };
    // The base class of the library's errors is expected, so a missing key and a value of the
    // wrong type may throw different ones.
    for (const auto& j : bad)
        EXPECT_THROW(j.get<ProcessUsageSnapshot>(), nlohmann::json::exception) << j.dump();
}
