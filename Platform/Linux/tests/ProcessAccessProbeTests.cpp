/*
 * Runs ProcessAccessProbe::run against the live system and against fixtures, and checks the JSON
 * report it returns. A test fills an Options value with tool paths, a helper snapshot or a process
 * folder, then compares figures and, in three of the tests, the exact set of keys. Those key
 * checks start from one full list and subtract what the scenario must lack, so a key that appears
 * or vanishes unexpectedly fails. Tests that are not about ps and top point them at paths that do
 * not exist. Each test works in a temporary folder of its own and removes it as its last step.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <unistd.h>

#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcessAccessProbe.h"
#include "Platform/Linux/tests/FakeProcTree.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// The report's keys in the order the probe computes them. Each tool, the helper section and the
// table add only some of theirs: an error or marker text stands in for the figures.
const std::vector<std::string> kReportKeys { "listallpids", "pidpath", "pid_rusage", "pid_rusage_footprint_gb",
    "pid_rusage_cpu_seconds", "pidinfo_taskinfo", "pidinfo_bsdinfo", "bsdinfo_same_user", "sysctl_kern_proc_all",
    "sysctl_nonzero_pctcpu", "sysctl_nonzero_estcpu", "sysctl_with_start_time", "sysctl_with_ppid",
    "sysctl_same_user", "retry_pid_rusage_ok", "retry_pid_rusage_failed", "retry_pid_rusage_same_user_ok",
    "retry_pid_rusage_other_user_ok", "retry_footprint_gb", "retry_cpu_seconds", "retry_taskinfo_ok",
    "retry_pidpath_ok", "procargs2_ok_of_400", "region_walk", "region_walk_processes", "region_walk_total_regions",
    "region_walk_total_gb", "region_walk_seconds", "ps_lines", "ps_nonzero_rss", "ps_status", "ps_error",
    "helper_container", "helper_read", "helper_rows", "helper_time", "top_lines", "top_status", "top_error" };

// Collects the top-level keys only, so the fields inside the region_walk entries do not count. A
// set makes the comparison independent of order.
std::set<std::string> keysOf(const json& report)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : report.items())
        keys.insert(key);
    return keys;
}

// Erasing a name that is not in the list does nothing, so a misspelt name in `left` leaves the
// real key expected and the comparison fails instead of passing by accident.
std::set<std::string> reportKeysWithout(const std::set<std::string>& left)
{
    std::set<std::string> keys(kReportKeys.begin(), kReportKeys.end());
    for (const auto& key : left)
        keys.erase(key);
    return keys;
}

// Tools that are not there: the probe reports their errors without running anything.
ProcessAccessProbe::Options withoutTools(const std::filesystem::path& folder)
{
    ProcessAccessProbe::Options options;
    // Only the two tool paths change. The process folder keeps its default, so a test that wants a
    // fixture table must set `proc` itself, and the helper snapshot stays unset until a test names
    // one.
    options.ps = folder / "no-ps";
    options.top = folder / "no-top";
    return options;
}

} // namespace

// Uses the default tools and the live process table, where processes come and go, so most figures
// are checked as bounds or as sums that must agree. Only the helper's figures are exact, because
// this test writes that file.
TEST(ProcessAccessProbe, ReportsWhatThisProgramCanRead)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    // Two empty objects are enough: helper_rows counts the entries of `processes` without needing
    // anything inside them, and helper_time repeats `time` with its fraction.
    writeFile(folder / "processes.json", R"({"version":1,"time":1700000000.5,"processes":[{},{}]})");
    ::chmod((folder / "processes.json").c_str(), 0600);
    ProcessAccessProbe::Options options;
    options.helperSnapshot = folder / "processes.json";
    const auto report = ProcessAccessProbe::run(options);

    EXPECT_GT(report.at("listallpids").get<std::int64_t>(), 1);
    // Only listed processes can be read, so the readable count never exceeds the listed one.
    EXPECT_GE(report.at("listallpids"), report.at("pid_rusage"));
    EXPECT_GT(report.at("pid_rusage").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("pid_rusage_footprint_gb").get<double>(), 0);
    EXPECT_GT(report.at("procargs2_ok_of_400").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("ps_lines").get<std::int64_t>(), 0);
    EXPECT_GT(report.at("ps_nonzero_rss").get<std::int64_t>(), 0);
    EXPECT_EQ(report.at("ps_status"), 0);
    EXPECT_EQ(report.at("helper_rows"), 2);
    EXPECT_EQ(report.at("helper_time"), 1'700'000'000.5);
    // Both keys are failure markers, so neither may stand beside the helper's figures.
    EXPECT_FALSE(report.contains("helper_read"));
    EXPECT_FALSE(report.contains("helper_container"));
    // Only the type is checked, because the number of lines top prints here is not fixed.
    EXPECT_TRUE(report.at("top_lines").is_number_integer());
    // Every key of the report, less the four that stand for a failure.
    EXPECT_EQ(keysOf(report), reportKeysWithout({ "ps_error", "top_error", "helper_container", "helper_read" }));
    for (const auto* count : { "sysctl_kern_proc_all", "sysctl_nonzero_pctcpu", "sysctl_nonzero_estcpu",
             "retry_pid_rusage_ok", "retry_taskinfo_ok", "retry_pidpath_ok" })
        EXPECT_GT(report.at(count).get<std::int64_t>(), 0) << count;
    // The second pass reads the table's processes again: each reads or fails, by one user or another.
    EXPECT_EQ(report.at("retry_pid_rusage_ok").get<std::int64_t>() + report.at("retry_pid_rusage_failed").get<std::int64_t>(),
        report.at("sysctl_kern_proc_all"));
    // The split by owner covers the successful reads only; failed ones are in neither count.
    EXPECT_EQ(report.at("retry_pid_rusage_same_user_ok").get<std::int64_t>()
            + report.at("retry_pid_rusage_other_user_ok").get<std::int64_t>(),
        report.at("retry_pid_rusage_ok"));
    EXPECT_GT(report.at("retry_footprint_gb").get<double>(), 0);

    const auto& walk = report.at("region_walk");
    ASSERT_TRUE(walk.is_array());
    // The walk lists at most twelve processes.
    EXPECT_LE(walk.size(), 12u);
    // Must stop the test on failure, since walk[0] is read below.
    ASSERT_FALSE(walk.empty());
    // Entries descend by resident plus swapped memory together, not by either alone: 2 GB resident
    // with 2 GB swapped comes before 3 GB resident with none. Starting at 1 keeps `i - 1` in
    // range.
    for (std::size_t i = 1; i < walk.size(); ++i)
        EXPECT_GE(walk[i - 1].at("resident_gb").get<double>() + walk[i - 1].at("swapped_gb").get<double>(),
            walk[i].at("resident_gb").get<double>() + walk[i].at("swapped_gb").get<double>());
    EXPECT_EQ(walk[0].size(), 6u);
    // A process can end between the listing and its walk (other tests start and end processes
    // all the time), so at least one walk must have succeeded, not necessarily the first.
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [](const json& w) { return w.at("ok").get<bool>(); }));

    // Printed: pretty, keys sorted at every level, one line feed at the end.
    const auto text = ProcessAccessProbe::printed(report);
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    // Iterating the report yields its keys sorted, so rising positions mean the text has the same
    // order. The line feed and exactly two spaces in the search match top-level keys only, as
    // nested ones are indented further. A key missing from the text gives npos, the largest
    // position, which breaks the order unless it is the last key.
    std::vector<std::size_t> positions;
    for (const auto& [key, value] : report.items())
        positions.push_back(text.find("\n  \"" + key + "\": "));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // These two comparisons cover the nested level: none of the three names is a top-level key, so
    // their first occurrences lie inside a nested object.
    EXPECT_LT(text.find("\"dirtied_gb\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"name\""), text.find("\"resident_gb\""));
    EXPECT_LT(text.find("\"bsdinfo_same_user\""), text.find("\"listallpids\""));
    std::filesystem::remove_all(folder);
}

// Takes the helper section through its failure states: no snapshot configured, a missing file,
// JSON of the wrong shape, and an object without the expected fields. Each must give a value in
// the report, not an exception out of run().
TEST(ProcessAccessProbe, HelperAndToolFailuresBecomeValues)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    auto options = withoutTools(folder);
    // With no snapshot path set, the section holds the container marker instead of a read result.
    EXPECT_EQ(ProcessAccessProbe::run(options).at("helper_container"), "unavailable");

    options.helperSnapshot = folder / "missing.json";
    auto report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("helper_read"), "failed");
    // A failed read adds no row count, and a tool that cannot be started adds its error text
    // without any line count.
    EXPECT_FALSE(report.contains("helper_rows"));
    EXPECT_TRUE(report.at("ps_error").is_string());
    EXPECT_FALSE(report.contains("ps_lines"));
    EXPECT_TRUE(report.at("top_error").is_string());

    // Both files are valid JSON. The array fails as a read because the top level must be an
    // object; the object reads, but has no `processes`, so its rows are -1 and helper_time is left
    // out.
    writeFile(folder / "array.json", "[1,2]");
    writeFile(folder / "object.json", R"({"other":1})");
    ::chmod((folder / "array.json").c_str(), 0600);
    ::chmod((folder / "object.json").c_str(), 0600);
    options.helperSnapshot = folder / "array.json";
    EXPECT_EQ(ProcessAccessProbe::run(options).at("helper_read"), "failed");
    options.helperSnapshot = folder / "object.json";
    report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("helper_rows"), -1);
    EXPECT_FALSE(report.contains("helper_time"));
    std::filesystem::remove_all(folder);
}

TEST(ProcessAccessProbe, AFloodOfBracketsInTheHelperFileIsRefusedWithBoundedMemory)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    // The file's size cap; building its levels once took hundreds of megabytes. The rest of the
    // probe walks every process of this busy machine, which takes some tens of megabytes.
    const std::string flood(8 << 20, '[');
    // The allowance for the rest of the probe is 100 MiB, passed apart from the flood's own
    // 8,388,608 bytes.
    constexpr long kProbeWalkKiB = 100 * 1024;
    writeFile(folder / "processes.json", flood);
    ::chmod((folder / "processes.json").c_str(), 0600);
    auto options = withoutTools(folder);
    options.helperSnapshot = folder / "processes.json";
    // value() with a default returns an empty string when helper_read is absent, so a report
    // without the marker makes the predicate false rather than throwing.
    expectRefusedWithBoundedMemory(
        [&] { return ProcessAccessProbe::run(options).value("helper_read", "") == "failed"; }, flood.size(),
        kProbeWalkKiB);
    std::filesystem::remove_all(folder);
}

// A tool that starts, prints and then exits with a failure still has its output counted; the
// status is reported beside the figures. The error text is for a tool that does not run at all.
TEST(ProcessAccessProbe, ReportsTheToolsExitStatus)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    // Stand-ins that print and then fail, the way ps does when it meets an option it refuses.
    writeFile(folder / "ps", "#!/bin/sh\necho '  1  0.0  1234'\necho '  2  0.0     0'\nexit 3\n");
    writeFile(folder / "top", "#!/bin/sh\necho top\nexit 1\n");
    ::chmod((folder / "ps").c_str(), 0700);
    ::chmod((folder / "top").c_str(), 0700);
    ProcessAccessProbe::Options options;
    options.ps = folder / "ps";
    options.top = folder / "top";
    const auto report = ProcessAccessProbe::run(options);
    // The ps script prints two rows whose last columns are 1234 and 0, so two lines are counted
    // but only one nonzero size, and its exit code 3 arrives unchanged.
    EXPECT_EQ(report.at("ps_status"), 3);
    EXPECT_EQ(report.at("ps_lines"), 2);
    EXPECT_EQ(report.at("ps_nonzero_rss"), 1);
    EXPECT_FALSE(report.contains("ps_error"));
    EXPECT_EQ(report.at("top_status"), 1);
    EXPECT_EQ(report.at("top_lines"), 1);
    std::filesystem::remove_all(folder);
}

// A fixture table: one busy process of this user, one idle one of another user, and one listed
// folder whose stat does not read, so it is listed but not in the table.
TEST(ProcessAccessProbe, CountsTheTableAndReadsItAgain)
{
    FakeProcTree tree;
    const auto uid = ::getuid();
    // Writes the three files the table needs for one process. `cpuTicks` fills both the user and
    // the system time of stat, and the four Uid columns are equal, so it does not matter which of
    // them the probe compares.
    const auto setProcess = [&tree](std::int32_t pid, std::uint32_t owner, int cpuTicks, int utilisation) {
        tree.setFile(pid, "stat",
            fmt::format("{0} (fixture) S 1 {0} {0} 0 -1 4194304 97 0 0 0 {1} {1} 0 0 20 0 1 0 500 3133440 50 "
                        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 4 0 0 0 0 0 1 1 1 1 1 1 1 0\n",
                pid, cpuTicks));
        tree.setFile(pid, "status", fmt::format("Name:\tfixture\nUid:\t{0}\t{0}\t{0}\t{0}\nRssAnon:\t1024 kB\n", owner));
        tree.setFile(pid, "sched", fmt::format("se.avg.util_sum  :  21288655\nse.avg.util_avg  :  {}\n", utilisation));
    };
    setProcess(100, uid, 7, 448);
    setProcess(200, uid + 1, 0, 0);
    // In pages: 500 resident less 250 shared leaves 250 anonymous. Process 200 is given no statm,
    // so its figure comes from the 1024 kB of RssAnon in its status.
    tree.setFile(100, "statm", "900 500 250 10 0 600 0\n");
    std::filesystem::create_symlink("/usr/bin/fixture", tree.path() / "100" / "exe");
    // Process 300 makes the two counts differ: three folders are listed, but only two rows reach
    // the table, and the second pass covers only those two.
    tree.setFile(300, "stat", "garbage\n");

    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    auto options = withoutTools(folder);
    options.proc = tree.path();
    auto report = ProcessAccessProbe::run(options);
    EXPECT_EQ(report.at("listallpids"), 3);
    EXPECT_EQ(report.at("sysctl_kern_proc_all"), 2);
    EXPECT_EQ(report.at("sysctl_nonzero_pctcpu"), 1);
    EXPECT_EQ(report.at("sysctl_nonzero_estcpu"), 1);
    EXPECT_EQ(report.at("sysctl_same_user"), 1);
    EXPECT_EQ(report.at("retry_pid_rusage_ok"), 2);
    EXPECT_EQ(report.at("retry_pid_rusage_failed"), 0);
    EXPECT_EQ(report.at("retry_pid_rusage_same_user_ok"), 1);
    EXPECT_EQ(report.at("retry_pid_rusage_other_user_ok"), 1);
    // Anonymous memory: statm's resident less shared pages where it reads, else status's RssAnon.
    const double anonymous = 250.0 * double(::sysconf(_SC_PAGESIZE)) + 1024 * 1024;
    // With 4096-byte pages this is 1,024,000 + 1,048,576 = 2,072,576 bytes, about 0.00193 GB,
    // since the report divides by 2^30.
    EXPECT_DOUBLE_EQ(report.at("retry_footprint_gb").get<double>(), anonymous / 1'073'741'824);
    EXPECT_EQ(report.at("retry_taskinfo_ok"), 1);
    EXPECT_EQ(report.at("retry_pidpath_ok"), 1);
    EXPECT_EQ(keysOf(report), reportKeysWithout({ "ps_lines", "ps_nonzero_rss", "ps_status", "top_lines",
                                  "top_status", "helper_read", "helper_rows", "helper_time" }));

    // A kernel built without scheduler statistics has no sched files: the estimate is not there.
    std::filesystem::remove(tree.path() / "100" / "sched");
    // Both files have to go, so that no process offers an estimate.
    std::filesystem::remove(tree.path() / "200" / "sched");
    report = ProcessAccessProbe::run(options);
    // Here -1 says that the figure cannot be had, while 0 would say that no process was busy. The
    // CPU time count comes from stat and stays at 1.
    EXPECT_EQ(report.at("sysctl_nonzero_estcpu"), -1);
    EXPECT_EQ(report.at("sysctl_nonzero_pctcpu"), 1);
    std::filesystem::remove_all(folder);
}

TEST(ProcessAccessProbe, AnUnreadableProcessTableReadsMinusOneAndLeavesItsSectionsOut)
{
    const auto folder = makeTemporaryFolder("tallyvane-probe-");
    auto options = withoutTools(folder);
    options.proc = folder / "no-proc";
    const auto report = ProcessAccessProbe::run(options);
    // The first pass counts an unreadable folder as no processes, 0, while the table reports -1,
    // so a table that failed differs from an empty one.
    EXPECT_EQ(report.at("listallpids"), 0);
    EXPECT_EQ(report.at("pid_rusage"), 0);
    EXPECT_EQ(report.at("sysctl_kern_proc_all"), -1);
    const auto keys = keysOf(report);
    // The set comparison below covers this too, but this loop names the offending key.
    for (const auto& key : keys)
        EXPECT_FALSE(key.starts_with("sysctl_") && key != "sysctl_kern_proc_all") << key;
    // Twelve keys remain: the eight of the first pass, the table's -1, and the markers for ps, top
    // and the helper.
    EXPECT_EQ(keys, reportKeysWithout({ "sysctl_nonzero_pctcpu", "sysctl_nonzero_estcpu", "sysctl_with_start_time",
                        "sysctl_with_ppid", "sysctl_same_user", "retry_pid_rusage_ok", "retry_pid_rusage_failed",
                        "retry_pid_rusage_same_user_ok", "retry_pid_rusage_other_user_ok", "retry_footprint_gb",
                        "retry_cpu_seconds", "retry_taskinfo_ok", "retry_pidpath_ok", "procargs2_ok_of_400",
                        "region_walk", "region_walk_processes", "region_walk_total_regions", "region_walk_total_gb",
                        "region_walk_seconds", "ps_lines", "ps_nonzero_rss", "ps_status", "top_lines", "top_status",
                        "helper_read", "helper_rows", "helper_time" }));
    std::filesystem::remove_all(folder);
}
