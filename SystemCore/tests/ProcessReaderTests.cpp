#include <gtest/gtest.h>

#include <fmt/format.h>

#include "SystemCore/ProcessReader.h"
#include "SystemCore/tests/FakeProcessTable.h"

using namespace tallyvane;
using fixtures::FakeProcessTable;

namespace {

const std::string kNoTool;

class ProcessReaderTest : public ::testing::Test {
protected:
    FakeProcessTable table;
    ManualClock clock { dateFromUnixSeconds(1'700'000'000) };
    ProcessReader reader { table, clock, [](const std::string&, const std::vector<std::string>&) { return kNoTool; } };

    Date ago(double seconds) const { return clock.now() - Seconds(seconds); }
    // Process 1 and a build (`make`) running in an application's unit; the unit's cgroup path.
    std::string buildInAUnit(std::int32_t make)
    {
        const std::string unit = "/user.slice/user-1000.slice/app.slice/app-org.example.Build-42.scope";
        table.add(1, 0, "init", ago(1000), 2, 0);
        table.add(make, 1, "make", ago(5), 100);
        table.cgroups[make] = unit;
        return unit;
    }
    const ProcessReading* find(const std::vector<ProcessReading>& readings, std::int32_t pid)
    {
        const auto found = std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.pid == pid; });
        return found == readings.end() ? nullptr : &*found;
    }
};

} // namespace

TEST_F(ProcessReaderTest, ReadsEveryProcessWithItsFigures)
{
    table.add(0, 0, "swapper", ago(1000), 1);
    table.add(1, 0, "init", ago(1000), 2, 0);
    table.add(42, 1, "worker", ago(100), 7000).childNanos = 9;
    table.paths[42] = "/usr/bin/worker";
    table.cgroups[42] = "/user.slice/user-1000.slice/session-2.scope";

    const auto readings = reader.read();
    ASSERT_EQ(readings.size(), 2u); // pid 0 gives no reading
    const auto* worker = find(readings, 42);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->ppid, 1);
    EXPECT_EQ(worker->name, "worker");
    EXPECT_EQ(worker->path, "/usr/bin/worker");
    EXPECT_EQ(worker->label, "worker");
    EXPECT_EQ(worker->start, ago(100));
    EXPECT_EQ(worker->cpuNanos, 7000u);
    EXPECT_EQ(worker->resident, 4096u);
    // From the built-in snapshot: the footprint and the reaped children's CPU.
    EXPECT_EQ(worker->footprint, 2048u);
    EXPECT_EQ(worker->childNanos, 9u);
    EXPECT_FALSE(worker->cpuPercent);
    EXPECT_EQ(worker->cgroup, "/user.slice/user-1000.slice/session-2.scope");
    // Every user's figures are readable from /proc.
    EXPECT_EQ(find(readings, 1)->cpuNanos, 2u);

    const auto snapshot = reader.lastSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->helperVersion, "built-in");
}

// Arguments are read once per process, and only where they name it: an interpreter's or a shell's
// script, or the whole name of a process whose executable may not be read.
TEST_F(ProcessReaderTest, ArgumentsAreReadOncePerProcessAndOnlyWhereTheyNameIt)
{
    table.add(10, 1, "PYTHON3.12", ago(100), 1);
    table.commandLines[10] = { "python3", "-m", "http.server" };
    table.add(11, 1, "node", ago(100), 1);
    table.paths[11] = "/usr/bin/Node";
    table.commandLines[11] = { "node", "/srv/app.js" };
    table.add(12, 1, "x", ago(100), 1);
    table.paths[12] = "/home/u/.local/bin/uvx";
    table.commandLines[12] = { "uvx", "mcp-server.py" };
    table.add(13, 1, "nodejs", ago(100), 1);
    table.commandLines[13] = { "nodejs", "/srv/other.js" };
    // The kernel's names cut at 15 bytes; the second process is another user's (no exe link).
    table.add(14, 1, "gnome-terminal-", ago(100), 1);
    table.paths[14] = "/usr/libexec/gnome-terminal-server";
    table.commandLines[14] = { "/usr/libexec/gnome-terminal-server" };
    table.add(15, 1, "Isolated Web Co", ago(100), 1);
    table.commandLines[15] = { "/usr/lib/firefox/firefox", "-contentproc", "/home/u/secret" };

    auto readings = reader.read();
    EXPECT_EQ(find(readings, 10)->label, "http.server");
    EXPECT_EQ(find(readings, 11)->label, "app.js");
    EXPECT_EQ(find(readings, 12)->label, "mcp-server.py");
    EXPECT_EQ(find(readings, 13)->label, "nodejs");
    for (const auto& [pid, name] : { std::pair(14, "gnome-terminal-server"), std::pair(15, "firefox") }) {
        EXPECT_EQ(find(readings, pid)->name, name);
        EXPECT_EQ(find(readings, pid)->label, name);
    }
    EXPECT_EQ(find(readings, 15)->script, std::nullopt) << "arguments read for the name alone give no script";
    EXPECT_EQ(table.argumentReads, 5);
    EXPECT_EQ(table.pathReads, 6);

    table.processes[14].name = "renamed"; // the kernel's name changes; the process stays itself
    reader.read();
    EXPECT_EQ(table.argumentReads, 5);
    EXPECT_EQ(table.pathReads, 6);

    // A new process behind an old pid (another start) is read afresh.
    table.processes[11].start = ago(5);
    readings = reader.read();
    EXPECT_EQ(table.argumentReads, 6);
}

TEST_F(ProcessReaderTest, AnEmptyTableChangesNothing)
{
    table.add(10, 1, "a", ago(100), 1);
    reader.read();
    const auto snapshot = reader.lastSnapshot();
    const auto saved = table.processes;
    table.processes.clear();
    EXPECT_TRUE(reader.read().empty());
    EXPECT_EQ(reader.lastSnapshot(), snapshot);
    table.processes = saved;
    reader.read();
    EXPECT_EQ(table.pathReads, 1); // the cache survived the empty read
}

// A read into a former read's list leaves nothing of it: the same readings as a read into a new
// list. Once two lists exist, each read takes the room of the one before the last.
TEST_F(ProcessReaderTest, AReadIntoAFormerListGivesOnlyTheNewReadings)
{
    for (std::int32_t pid = 10; pid < 20; ++pid)
        table.add(pid, 1, fmt::format("p{}", pid), ago(100), std::uint64_t(pid));
    auto first = reader.read();
    ASSERT_EQ(first.size(), 10u);
    const auto* room = first.data();
    auto former = reader.read(std::move(first));

    table.processes.erase(table.processes.find(13), table.processes.end());
    table.processes[12].cpuNanos = 777;
    ProcessReader fresh { table, clock, [](const std::string&, const std::vector<std::string>&) { return kNoTool; } };
    const auto expected = fresh.read();
    const auto readings = reader.read(std::move(former));
    EXPECT_EQ(readings, expected);
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(find(readings, 12)->cpuNanos, 777u);
    EXPECT_EQ(readings.data(), room) << "the room of the list before the last";
}

// A process still running keeps its reading from the list the last read returned, texts and all;
// the figures are the ones a reader that never keeps readings gives, while processes change,
// end, start, take over an ended one's pid, and the snapshot switches between the helper's file
// and the built-in one.
TEST_F(ProcessReaderTest, AKeptReadingGivesWhatAReadingMadeAfreshGives)
{
    ProcessReader plain { table, clock, [](const std::string&, const std::vector<std::string>&) { return kNoTool; } };
    const std::string slice = "/user.slice/user-1000.slice/app.slice/app-editor-1234.scope";
    table.add(0, 0, "swapper", ago(1000), 1);
    table.add(1, 0, "init", ago(1000), 2, 0);
    for (std::int32_t pid = 20; pid < 26; ++pid) {
        table.add(pid, 1, fmt::format("worker{}", pid), ago(200), std::uint64_t(pid) * 10).childNanos = pid;
        table.paths[pid] = fmt::format("/usr/lib/some-application/bin/worker-{}", pid);
        table.cgroups[pid] = slice;
    }
    table.add(30, 1, "python3", ago(200), 5);
    table.commandLines[30] = { "python3", "/home/user/projects/tools/long-running-script.py" };
    table.add(31, 1, "other", ago(200), 5, 0);
    table.processes[31].cpuNanos.reset();

    std::vector<ProcessReading> kept;
    const auto readBoth = [&](const char* step) {
        SCOPED_TRACE(step);
        kept = reader.read(std::move(kept));
        EXPECT_EQ(kept, plain.read());
        EXPECT_EQ(reader.lastSnapshot(), plain.lastSnapshot());
    };
    readBoth("first");
    // A steady table: the texts move over, nothing is copied.
    const auto* path = find(kept, 22)->path->data();
    const auto* cgroup = find(kept, 22)->cgroup->data();
    const auto* script = find(kept, 30)->script->data();
    readBoth("steady");
    EXPECT_EQ(find(kept, 22)->path->data(), path);
    EXPECT_EQ(find(kept, 22)->cgroup->data(), cgroup);
    EXPECT_EQ(find(kept, 30)->script->data(), script);

    table.processes[25].start += Seconds(0.25); // the same whole second, told finer
    table.processes[20].cpuNanos = 9999;
    table.processes[20].resident = 1 << 20;
    table.processes[21].footprint.reset();
    table.processes[21].childNanos.reset();
    table.processes[22].name = "renamed";
    table.processes[22].ppid = 30;
    table.processes.erase(23);
    table.add(24, 1, "successor", ago(1), 3); // another process at an ended one's pid
    table.paths[24] = "/opt/successor/bin/successor-of-the-former";
    table.add(15, 1, "newcomer", ago(2), 4); // below the pids already read
    table.processes[25].resident.reset(); // its own figures no longer whole
    table.processes[30].cpuNanos = 6;
    readBoth("changed");

    // A young process of the user, watched, then gone: its ended reading trails the list.
    table.add(40, 1, "brief", ago(3), 1);
    readBoth("young");
    clock.advance(Seconds(1));
    table.processes[40].cpuNanos = 500;
    reader.trackYoung(clock.now());
    plain.trackYoung(clock.now());
    table.processes.erase(40);
    table.processes[1].childNanos.reset();
    readBoth("ended");
    EXPECT_TRUE(find(kept, 40) && find(kept, 40)->ended);
    readBoth("after the ended");

    const auto start = std::int64_t(unixSeconds(ago(200)));
    table.helperFile = fmt::format(R"({{"version":1,"helperVersion":"legacy 3","time":{},"processes":[
        {{"pid":21,"start":{},"uid":1000,"footprint":111,"childNanos":5}},
        {{"pid":31,"start":{},"uid":0,"footprint":222,"cpuPercent":7.5,"resident":333}}]}})",
        unixSeconds(clock.now()), start, start);
    readBoth("helper file");
    table.helperFile.reset();
    readBoth("built-in again");

    // A list that is not the last one returned lends its room only.
    auto copy = kept;
    for (auto& reading : copy)
        reading.label = "not the reader's";
    kept = reader.read(std::move(copy));
    EXPECT_EQ(kept, plain.read());
}

namespace {

// A listing that names one pid twice.
struct DoubledListing final : ProcessTableSource {
    FakeProcessTable& table;
    std::int32_t doubled;
    DoubledListing(FakeProcessTable& inner, std::int32_t pid)
        : table(inner)
        , doubled(pid)
    {
    }
    std::vector<std::int32_t> pids() override
    {
        auto pids = table.pids();
        pids.insert(std::find(pids.begin(), pids.end(), doubled), doubled);
        return pids;
    }
    std::optional<ProcessEntry> entry(std::int32_t pid, bool memory) override { return table.entry(pid, memory); }
    std::optional<std::string> executablePath(std::int32_t pid) override { return table.executablePath(pid); }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) override { return table.arguments(pid); }
    std::optional<std::string> cgroup(std::int32_t pid) override { return table.cgroup(pid); }
    std::optional<std::string> sandboxApp(std::int32_t pid, const std::optional<std::string>& path) override
    {
        return table.sandboxApp(pid, path);
    }
    std::optional<std::string> helperSnapshotFile() override { return table.helperSnapshotFile(); }
    std::uint32_t userId() override { return table.userId(); }
};

} // namespace

// The built-in snapshot's rows are met in the table's order: a pid listed twice takes its row
// twice and leaves the next process's row to it.
TEST_F(ProcessReaderTest, APidListedTwiceLeavesTheNextProcessItsRow)
{
    for (std::int32_t pid = 10; pid < 13; ++pid)
        table.add(pid, 1, "p", ago(100), 1).childNanos = std::uint64_t(pid);
    DoubledListing doubled(table, 11);
    ProcessReader twice { doubled, clock, [](const std::string&, const std::vector<std::string>&) { return kNoTool; } };
    const auto readings = twice.read();
    ASSERT_EQ(readings.size(), 4u);
    for (const auto& reading : readings) {
        EXPECT_EQ(reading.footprint, 2048u) << reading.pid;
        EXPECT_EQ(reading.childNanos, std::uint64_t(reading.pid)) << reading.pid;
    }
}

TEST_F(ProcessReaderTest, AFreshHelperFileIsLaidOverTheReadings)
{
    table.add(10, 1, "own", ago(100), 50);
    table.add(11, 1, "other", ago(100), 1, 0);
    table.processes[11].cpuNanos.reset();
    table.processes[11].resident.reset();
    const auto start = std::int64_t(unixSeconds(ago(100)));
    table.helperFile = fmt::format(R"({{"version":1,"helperVersion":"legacy 3","time":{},"processes":[
        {{"pid":10,"start":{},"uid":1000,"footprint":111,"cpuPercent":9,"resident":1,"childNanos":5}},
        {{"pid":11,"start":{},"uid":0,"footprint":222,"cpuPercent":7.5,"resident":333,"childNanos":6}},
        {{"pid":11,"start":{},"uid":0,"footprint":999}}]}})",
        unixSeconds(clock.now()) - 10, start, start, start - 1);
    const auto readings = reader.read();
    EXPECT_EQ(reader.lastSnapshot()->helperVersion, "legacy 3");
    const auto* own = find(readings, 10);
    EXPECT_EQ(own->resident, 4096u);
    EXPECT_EQ(own->footprint, 111u);
    EXPECT_EQ(own->childNanos, 5u);
    EXPECT_FALSE(own->cpuPercent);
    const auto* other = find(readings, 11);
    EXPECT_FALSE(other->cpuNanos);
    EXPECT_EQ(other->resident, 333u);
    EXPECT_EQ(other->cpuPercent, 7.5);
    EXPECT_EQ(other->footprint, 222u);
    EXPECT_FALSE(other->childNanos);

    // A stale file falls back to the built-in snapshot.
    clock.advance(Seconds(40));
    reader.read();
    EXPECT_EQ(reader.lastSnapshot()->helperVersion, "built-in");
}

TEST_F(ProcessReaderTest, YoungProcessesAreWatchedAndTheirCPUCounted)
{
    table.add(100, 1, "old", ago(500), 1'000'000);
    table.add(200, 1, "young", ago(29), 100'000'000);
    table.add(201, 1, "thirty", ago(30), 100'000'000);
    table.add(202, 1, "root-young", ago(1), 100'000'000, 0);

    // The first call divides by one second: 0.1 s of CPU is 10 %.
    EXPECT_DOUBLE_EQ(reader.trackYoung(clock.now()), 10);
    EXPECT_EQ(reader.youngCount(), 1u);
    // Same instant: nothing elapsed.
    EXPECT_EQ(reader.trackYoung(clock.now()), 0);

    table.processes[200].cpuNanos = 150'000'000;
    clock.advance(Seconds(0.25));
    EXPECT_DOUBLE_EQ(reader.trackYoung(clock.now()), 20);
    // CPU that reads lower than before adds nothing; the clock set back gives 0.
    table.processes[200].cpuNanos = 140'000'000;
    clock.advance(Seconds(1));
    EXPECT_EQ(reader.trackYoung(clock.now()), 0);
    EXPECT_EQ(reader.trackYoung(clock.now() - Seconds(5)), 0);

    // It exits: the next read reports it once, after the table's readings, with resident 0.
    table.processes.erase(200);
    clock.advance(Seconds(1));
    reader.trackYoung(clock.now());
    EXPECT_EQ(reader.youngCount(), 0u);
    auto readings = reader.read();
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.back().pid, 200);
    EXPECT_EQ(readings.back().cpuNanos, 140'000'000u);
    EXPECT_EQ(readings.back().resident, 0u);
    EXPECT_EQ(readings.back().label, "young");
    EXPECT_EQ(find(reader.read(), 200), nullptr);
}

// While the kernel hands out no pid, no process can have started: a pass looks at the watched
// processes alone, and still notices one that ended.
TEST_F(ProcessReaderTest, NoNewPidMeansNoListingYetEndedProcessesAreNoticed)
{
    table.add(100, 1, "old", ago(500), 1'000'000);
    table.add(200, 1, "young", ago(1), 10'000'000);
    table.newest = 200;
    reader.trackYoung(clock.now());
    ASSERT_EQ(table.listings, 1);
    ASSERT_EQ(reader.youngCount(), 1u);

    table.processes[200].cpuNanos = 20'000'000;
    clock.advance(Seconds(1));
    EXPECT_NEAR(reader.trackYoung(clock.now()), 1, 1e-9) << "10 ms in a second, read without a listing";
    EXPECT_EQ(table.listings, 1);

    table.processes.erase(200);
    clock.advance(Seconds(1));
    reader.trackYoung(clock.now());
    EXPECT_EQ(table.listings, 1);
    EXPECT_EQ(reader.youngCount(), 0u);
    ASSERT_EQ(reader.exited().size(), 1u);
    EXPECT_EQ(reader.exited().front().pid, 200);

    // A new pid: the pids above the last listing's newest are listed and the new process watched.
    table.add(201, 1, "next", ago(0), 0);
    table.newest = 201;
    clock.advance(Seconds(1));
    reader.trackYoung(clock.now());
    EXPECT_EQ(table.listings, 1);
    EXPECT_EQ(table.partListings, 1);
    EXPECT_EQ(reader.youngCount(), 1u);

    // A read between passes may have met a process the tracking never listed: the pass after a
    // read lists again, though no pid was handed out since.
    table.add(150, 1, "reused", ago(0), 0);
    (void)reader.read();
    const int afterRead = table.listings;
    clock.advance(Seconds(1));
    reader.trackYoung(clock.now());
    EXPECT_EQ(table.listings, afterRead + 1);
    EXPECT_EQ(reader.youngCount(), 2u);
}

// Under a churn of short-lived busy processes beside a large idle table, a pass reads the
// processes started since the last one and the watched ones, never the idle table again, and
// every busy process's CPU is counted whole: each second's and, once it ends, by the next read.
TEST_F(ProcessReaderTest, AChurnOfBusyProcessesIsTrackedWithoutReadingTheIdleTable)
{
    constexpr int kIdle = 400;
    for (int i = 0; i < kIdle; ++i)
        table.add(100 + i, 1, "sleeper", ago(600), 1'000'000);
    std::int32_t newest = 100 + kIdle - 1;
    table.newest = newest;
    reader.trackYoung(clock.now());
    ASSERT_EQ(table.listings, 1);
    ASSERT_EQ(reader.youngCount(), 0u);

    // Every quarter second a busy process starts; each runs a whole core for a second and ends
    // a quarter second later.
    std::vector<std::int32_t> running;
    std::uint64_t used = 0; // nanoseconds all of them used
    std::size_t ended = 0;
    double counted = 0; // CPU seconds the passes reported
    constexpr int kPasses = 40;
    const int readsBefore = table.entryReads;
    for (int pass = 0; pass < kPasses; ++pass) {
        clock.advance(Seconds(0.25));
        for (auto it = running.begin(); it != running.end();) {
            ProcessEntry& busy = table.processes[*it];
            const auto cpu = std::uint64_t(std::min((clock.now() - busy.start).count(), 1.0) * 1e9);
            if (cpu == *busy.cpuNanos) {
                table.processes.erase(*it);
                it = running.erase(it);
                ++ended;
                continue;
            }
            used += cpu - *busy.cpuNanos;
            busy.cpuNanos = cpu;
            ++it;
        }
        table.add(++newest, 1, "busy", clock.now(), 0);
        running.push_back(newest);
        table.newest = newest;
        counted += reader.trackYoung(clock.now()) / 100 * 0.25;
    }
    EXPECT_EQ(table.listings, 1) << "the idle table was listed again";
    EXPECT_EQ(table.partListings, kPasses);
    // Each pass reads its new process and the (at most five) others still running.
    EXPECT_LE(table.entryReads - readsBefore, kPasses * 6);
    EXPECT_NEAR(counted, double(used) / 1e9, 1e-6) << "every busy process's CPU, counted once";
    ASSERT_GT(ended, 0u);
    EXPECT_EQ(reader.exited().size(), ended);
    for (const auto& gone : reader.exited())
        EXPECT_EQ(gone.cpu, 1'000'000'000u) << gone.pid;
}

// What lets the caller skip a pass: nothing watched and no pid handed out since the last listing.
// A skipped pass still counts, so a process found after many quiet seconds is measured over one.
TEST_F(ProcessReaderTest, NothingToTrackOnlyWhileNothingIsWatchedAndNoPidWasHandedOut)
{
    table.add(100, 1, "old", ago(500), 1'000'000);
    table.newest = 100;
    EXPECT_FALSE(reader.nothingToTrack(clock.now())) << "never listed yet";
    reader.trackYoung(clock.now());
    for (int second = 0; second < 30; ++second) {
        clock.advance(Seconds(1));
        EXPECT_TRUE(reader.nothingToTrack(clock.now()));
    }
    EXPECT_EQ(table.listings, 1);

    table.add(101, 1, "new", ago(0.5), 200'000'000);
    table.newest = 101;
    clock.advance(Seconds(1));
    EXPECT_FALSE(reader.nothingToTrack(clock.now()));
    EXPECT_NEAR(reader.trackYoung(clock.now()), 20, 1e-9) << "0.2 s of CPU over the one second since the last pass";
    clock.advance(Seconds(1));
    EXPECT_FALSE(reader.nothingToTrack(clock.now())) << "101 is watched";

    table.processes.erase(101);
    reader.trackYoung(clock.now());
    ASSERT_EQ(reader.youngCount(), 0u);
    EXPECT_TRUE(reader.nothingToTrack(clock.now()));
    (void)reader.read();
    EXPECT_FALSE(reader.nothingToTrack(clock.now())) << "a read may have met a process the watch never listed";
}

// A burst of idle young processes must not cost a read of each at every pass, yet what a living
// watched process uses is never lost: it is counted at its next look, and a busy one is read at
// every pass.
TEST_F(ProcessReaderTest, IdleWatchedProcessesAreLookedAtLessOftenWithoutLosingCPU)
{
    constexpr int kIdle = 100;
    for (int i = 0; i < kIdle; ++i)
        table.add(1000 + i, 1, "idle", ago(1), 10'000'000);
    reader.trackYoung(clock.now());
    ASSERT_EQ(reader.youngCount(), std::size_t(kIdle));

    const int before = table.entryReads;
    constexpr int kPasses = 64;
    for (int pass = 0; pass < kPasses; ++pass) {
        clock.advance(Seconds(0.01));
        reader.trackYoung(clock.now());
    }
    const int reads = table.entryReads - before;
    EXPECT_LT(reads, kIdle * kPasses / 6) << reads << " reads";
    EXPECT_GE(reads, kIdle * 3) << "each is still looked at now and then";

    // One of them wakes up: its CPU comes with its next look, and then it is read at every pass.
    table.processes[1000].cpuNanos = 60'000'000;
    double counted = 0; // CPU seconds the tracking reported
    for (int pass = 0; pass <= int(ProcessReader::kMaxPassesBetweenLooks) && counted == 0; ++pass) {
        clock.advance(Seconds(0.01));
        counted += reader.trackYoung(clock.now()) / 100 * 0.01;
    }
    EXPECT_NEAR(counted, 0.05, 1e-6) << "all 50 ms, once";
    for (const std::uint64_t cpu : { 70'000'000u, 80'000'000u }) {
        table.processes[1000].cpuNanos = cpu;
        clock.advance(Seconds(0.01));
        EXPECT_NEAR(reader.trackYoung(clock.now()), 100, 0.01) << "10 ms in 10 ms, read at once";
    }

    // However idle, none waits longer than the longest gap.
    table.processes[1001].cpuNanos = 20'000'000;
    clock.advance(Seconds(ProcessReader::kMaxSecondsBetweenLooks));
    EXPECT_GT(reader.trackYoung(clock.now()), 0);
}

TEST_F(ProcessReaderTest, AnExitedChildOfAParentThatCountsReapedChildrenIsNotReported)
{
    table.add(300, 1, "shell", ago(500), 1).childNanos = 5;
    table.add(301, 300, "child", ago(1), 10);
    reader.trackYoung(clock.now());
    table.processes.erase(301);
    const auto readings = reader.read();
    EXPECT_EQ(find(readings, 301), nullptr);
    EXPECT_TRUE(reader.exited().empty());
}

// A busy child of a parent that counted reaped children at the last read is left to that count:
// looked at seldom and kept out of the passes' figure, until a read no longer finds the parent.
TEST_F(ProcessReaderTest, ABusyChildOfAParentThatCountsReapedChildrenIsLeftToThatCount)
{
    table.add(300, 1, "shell", ago(500), 1).childNanos = 5;
    (void)reader.read();
    table.add(301, 300, "child", ago(0), 0);
    const int before = table.entryReads;
    double counted = 0;
    for (int pass = 0; pass < 16; ++pass) {
        table.processes[301].cpuNanos = *table.processes[301].cpuNanos + 250'000'000;
        clock.advance(Seconds(0.25));
        counted += reader.trackYoung(clock.now());
    }
    EXPECT_EQ(counted, 0) << "a whole core for four seconds, left to the parent";
    EXPECT_LE(table.entryReads - before, 2) << "looked at when found, then after the longest gap at most";
    ASSERT_EQ(reader.youngCount(), 1u);

    // The parent has ended: the child is the watch's alone again, looked at the next pass (all it
    // used since its first look, four seconds of CPU in a quarter second) and every pass after.
    table.processes.erase(300);
    (void)reader.read();
    for (const double percent : { 1600, 100, 100 }) {
        table.processes[301].cpuNanos = *table.processes[301].cpuNanos + 250'000'000;
        clock.advance(Seconds(0.25));
        EXPECT_NEAR(reader.trackYoung(clock.now()), percent, 1e-9);
    }
}

TEST_F(ProcessReaderTest, AWatchedProcessLeavesAtSixtySecondsWithoutBeingReported)
{
    table.add(400, 1, "steady", ago(1), 10);
    reader.trackYoung(clock.now());
    EXPECT_EQ(reader.youngCount(), 1u);
    clock.advance(Seconds(58)); // 59 s old
    reader.trackYoung(clock.now());
    EXPECT_EQ(reader.youngCount(), 1u);
    clock.advance(Seconds(1));
    reader.trackYoung(clock.now());
    EXPECT_EQ(reader.youngCount(), 0u);
    EXPECT_TRUE(reader.exited().empty());
    // Known as old now: tracking no longer reads it.
    const int reads = table.entryReads;
    reader.trackYoung(clock.now());
    EXPECT_EQ(table.entryReads, reads);
}

TEST_F(ProcessReaderTest, AtMost5000ExitedProcessesWaitAndTheOldestIsDropped)
{
    table.add(999, 1, "first", ago(1), 1);
    reader.trackYoung(clock.now());
    table.processes.erase(999);
    reader.trackYoung(clock.now());
    for (int pid = 1000; pid < 1000 + 5000; ++pid)
        table.add(pid, 1, fmt::format("p{}", pid), ago(1), 1);
    reader.trackYoung(clock.now());
    table.processes.clear();
    reader.trackYoung(clock.now());
    const auto exited = reader.exited();
    EXPECT_EQ(exited.size(), 5000u);
    EXPECT_TRUE(std::none_of(exited.begin(), exited.end(), [](const auto& young) { return young.pid == 999; }));
}

TEST_F(ProcessReaderTest, EstimateMemoryAddsSwapOfTheSameProcess)
{
    table.add(10, 1, "a", ago(100), 1).swapped = 1000;
    table.add(11, 1, "b", ago(100), 1).swapped = 50;
    auto readings = reader.read();
    readings.push_back(readings.front());
    readings.back().pid = 12; // gone: resident only
    readings.back().resident = 7;
    ProcessReading noResident = readings.front();
    noResident.pid = 13;
    noResident.resident.reset();
    readings.push_back(noResident);
    table.processes[11].start = ago(1); // the pid now belongs to another process
    const auto estimates = ProcessReader::estimateMemory(readings, table);
    EXPECT_EQ(estimates.size(), 3u);
    EXPECT_EQ(estimates.at(readings[0].key()), 4096u + 1000u);
    EXPECT_EQ(estimates.at(readings[1].key()), 4096u);
    EXPECT_EQ(estimates.at(readings[2].key()), 7u);
}

// A recipe a build reaps between the table's read and its cgroup's has no cgroup of its own: it is
// read where its parent is, so it counts with the parent's application unit and not beside it.
TEST_F(ProcessReaderTest, AChildGoneBeforeItsCgroupIsReadIsWhereItsParentIs)
{
    const std::string unit = buildInAUnit(50);
    table.add(51, 50, "cc1plus", ago(1), 300); // ended: no cgroup to read

    const auto readings = reader.read();
    const auto* child = find(readings, 51);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->cgroup, unit);
    EXPECT_EQ(child->unit, find(readings, 50)->unit);
    ASSERT_TRUE(child->unit);
    EXPECT_EQ(find(readings, 1)->cgroup, std::nullopt) << "a process without a parent in the table keeps none";
}

// A recipe's shell and the busy child it ran both end before their cgroups are read; once the
// kernel's pids wrapped, the child's pid is below its parent's and comes first in the table.
TEST_F(ProcessReaderTest, AChildGoneWithItsParentIsWhereTheirNearestLivingAncestorIs)
{
    const std::string unit = buildInAUnit(500);
    table.add(32700, 500, "sh", ago(1), 10); // ended: no cgroup to read
    table.add(12, 32700, "sh", ago(1), 300); // ended too, at a pid handed out after the wrap

    const auto readings = reader.read();
    for (const std::int32_t pid : { 32700, 12 }) {
        const auto* gone = find(readings, pid);
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->cgroup, unit) << pid;
        EXPECT_EQ(gone->unit, find(readings, 500)->unit) << pid;
    }
}
