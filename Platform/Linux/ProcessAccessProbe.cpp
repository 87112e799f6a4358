/*
 * Measures how much of each process's /proc data the calling user can read and gathers the counts
 * in one JSON report. run lists the pids, and readListed turns them into the table of readable
 * records on which the filters, the second pass, the argument reads and the region walk all work,
 * so it has to come first. The sections share the report, the open proc folder and the table
 * source, and each writes its own keys. The ps and top runs and the helper section do not need the
 * table and are reported even when the proc folder cannot be opened.
 */
#include "Platform/Linux/ProcessAccessProbe.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/ProcessRunner.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/ProcTextFormats.h"

namespace tallyvane::ProcessAccessProbe {

namespace {

using nlohmann::json;

constexpr double kGigabyte = 1'073'741'824.0;
// The report key "procargs2_ok_of_400" carries this number, so the two change together.
constexpr std::size_t kArgumentProbes = 400;
// Limits only the processes listed one by one; the walk's totals cover every process walked.
constexpr std::size_t kRegionEntries = 12;
// Caps the count of one process, not the sum over all of them.
constexpr std::size_t kMaxRegions = 200'000;
constexpr std::size_t kMaxMapsBytes = 64 * 1024 * 1024;
constexpr double kToolTimeout = 5;
constexpr std::size_t kToolOutputLimit = 4 * 1024 * 1024;

// The total, in units of kGigabyte, stands beside the entry so that sorting need not look into the
// JSON.
struct Walked {
    json entry;
    double total = 0;
};

// Counts as readable only if the resident page figure parses as well. The buffer belongs to the
// caller, so a loop over pids can use one string throughout.
bool statmReadable(int proc, std::int32_t pid, std::string& buffer)
{
    const auto statm = ProcFile::readAt(proc, (std::to_string(pid) + "/statm").c_str(), buffer, 256);
    return statm && ProcPidFormats::statmResidentPages(*statm);
}

// What the readable usage records add up to; `sameUser` by the owner the caller names.
struct UsageSums {
    std::int64_t readable = 0;
    std::int64_t sameUser = 0;
    double footprintGB = 0;
    double cpuSeconds = 0;

    // A record without a footprint or CPU time still counts as readable and adds 0 to that sum.
    // CPU time goes from nanoseconds to seconds: 2,500,000,000 adds 2.5.
    void add(const ProcessEntry& entry, bool ownedByProbe)
    {
        ++readable;
        sameUser += ownedByProbe ? 1 : 0;
        footprintGB += double(entry.footprint.value_or(0)) / kGigabyte;
        cpuSeconds += double(entry.cpuNanos.value_or(0)) / 1e9;
    }
};

// The listed processes, route by route; the ones whose stat and status read make the table.
std::vector<ProcessEntry> readListed(
    json& report, int proc, ProcTableSource& source, const std::vector<std::int32_t>& pids, uid_t uid)
{
    std::vector<ProcessEntry> table;
    std::int64_t paths = 0, withMemory = 0;
    UsageSums usage;
    std::string buffer;
    // The three reads are counted independently: a process whose exe link is refused can still
    // count for statm and enter the table.
    for (const auto pid : pids) {
        paths += source.executablePath(pid) ? 1 : 0;
        withMemory += statmReadable(proc, pid, buffer) ? 1 : 0;
        if (auto entry = source.entry(pid, true)) {
            // Summed before the next line moves the record away.
            usage.add(*entry, entry->uid == uid);
            table.push_back(std::move(*entry));
        }
    }
    report["pidpath"] = paths;
    report["pid_rusage"] = usage.readable;
    report["pid_rusage_footprint_gb"] = usage.footprintGB;
    report["pid_rusage_cpu_seconds"] = usage.cpuSeconds;
    report["pidinfo_taskinfo"] = withMemory;
    // The same count as "pid_rusage", since one call to entry stands for both keys.
    report["pidinfo_bsdinfo"] = usage.readable;
    report["bsdinfo_same_user"] = usage.sameUser;
    return table;
}

// The scheduler's utilisation average stands for the other desktops' estimated CPU; a kernel built
// without scheduler statistics has no sched files, and then the count reads -1.
std::int64_t withSchedulerUse(int proc, const std::vector<ProcessEntry>& table)
{
    std::int64_t readable = 0, used = 0;
    std::string buffer;
    for (const auto& record : table) {
        const auto sched = ProcFile::readAt(proc, (std::to_string(record.pid) + "/sched").c_str(), buffer, 16 * 1024);
        const auto utilisation = sched ? ProcPidFormats::schedUtilisation(*sched) : std::nullopt;
        readable += utilisation ? 1 : 0;
        used += utilisation.value_or(0) != 0 ? 1 : 0;
    }
    // The -1 needs a table with processes in it; an empty table gives 0.
    return readable == 0 && !table.empty() ? -1 : used;
}

// Works on the records of the first pass; only the scheduler count reads files again.
void tableFilters(json& report, int proc, const std::vector<ProcessEntry>& table, uid_t uid)
{
    const auto count = [&table](auto predicate) { return std::count_if(table.begin(), table.end(), predicate); };
    report["sysctl_nonzero_pctcpu"] = count([](const auto& e) { return e.cpuNanos.value_or(0) != 0; });
    report["sysctl_nonzero_estcpu"] = withSchedulerUse(proc, table);
    // Leaves out a start time at or before the Unix epoch, which is no real start.
    report["sysctl_with_start_time"] = count([](const auto& e) { return unixSeconds(e.start) >= 1; });
    // Processes with parent 0, such as pid 1, are not counted.
    report["sysctl_with_ppid"] = count([](const auto& e) { return e.ppid >= 1; });
    report["sysctl_same_user"] = count([uid](const auto& e) { return e.uid == uid; });
}

// Every table process read a second time, by the table's pid: what ended or changed hands since
// the first pass shows here.
void retryByTable(json& report, int proc, ProcTableSource& source, const std::vector<ProcessEntry>& table, uid_t uid)
{
    std::int64_t failed = 0, taskInfo = 0, paths = 0;
    UsageSums usage;
    std::string buffer;
    for (const auto& record : table) {
        if (record.pid < 1)
            continue;
        // Ownership comes from the first pass, not from the new record, so a process that has
        // changed user since stays in its old group. Readable and failed together make up the
        // table records with a pid of at least 1.
        if (const auto again = source.entry(record.pid, true))
            usage.add(*again, record.uid == uid);
        else
            ++failed;
        taskInfo += statmReadable(proc, record.pid, buffer) ? 1 : 0;
        paths += source.executablePath(record.pid) ? 1 : 0;
    }
    report["retry_pid_rusage_ok"] = usage.readable;
    report["retry_pid_rusage_failed"] = failed;
    report["retry_pid_rusage_same_user_ok"] = usage.sameUser;
    report["retry_pid_rusage_other_user_ok"] = usage.readable - usage.sameUser;
    report["retry_footprint_gb"] = usage.footprintGB;
    report["retry_cpu_seconds"] = usage.cpuSeconds;
    report["retry_taskinfo_ok"] = taskInfo;
    report["retry_pidpath_ok"] = paths;
}

// The resident, swapped and dirtied bytes of one process from smaps_rollup, and its regions.
Walked walkRegions(int proc, const ProcessEntry& process)
{
    std::string buffer;
    const auto prefix = std::to_string(process.pid) + "/";
    const auto rollup = ProcFile::readAt(proc, (prefix + "smaps_rollup").c_str(), buffer, 64 * 1024);
    // The parsed fields own their names, so the buffer can be filled again with maps below. An
    // unreadable rollup leaves no fields, and each figure taken from it becomes 0.
    const auto info = rollup ? ProcTextFormats::memInfo(*rollup) : MemInfo {};
    const auto field = [&](const char* name) {
        const auto found = info.find(name);
        return found == info.end() ? 0.0 : double(found->second);
    };
    std::size_t regions = 0;
    // Without a rollup maps is not read: the region count stays 0 and "ok" is false.
    if (rollup) {
        if (const auto maps = ProcFile::readAt(proc, (prefix + "maps").c_str(), buffer, kMaxMapsBytes))
            regions = std::min(Text::pieces(*maps, '\n').size(), kMaxRegions);
    }
    // Taken from the table record rather than the rollup, so a process whose rollup is refused
    // still has its resident size and its place in the order.
    const double resident = double(process.resident.value_or(0)) / kGigabyte;
    const double swapped = field("Swap") / kGigabyte;
    Walked walked;
    walked.entry = json {
        { "name", process.name },
        { "resident_gb", resident },
        { "swapped_gb", swapped },
        { "dirtied_gb", (field("Private_Dirty") + field("Shared_Dirty")) / kGigabyte },
        { "regions", regions },
        { "ok", rollup.has_value() && regions > 0 },
    };
    // Dirtied bytes stay out, as those pages are already part of the resident ones: 1.5 resident
    // and 0.5 swapped give 2.0.
    walked.total = resident + swapped;
    return walked;
}

void regionWalk(json& report, int proc, const std::vector<ProcessEntry>& table)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Walked> walked;
    for (const auto& process : table) {
        // A record without a resident figure is not walked and does not count in
        // "region_walk_processes".
        if (process.resident)
            walked.push_back(walkRegions(proc, process));
    }
    // Largest first; processes of equal size keep their table order.
    std::stable_sort(walked.begin(), walked.end(), [](const Walked& a, const Walked& b) { return a.total > b.total; });
    json top = json::array();
    std::int64_t regions = 0;
    double total = 0;
    for (std::size_t i = 0; i < walked.size(); ++i) {
        // The entry is copied, not moved, because its region count is read just below.
        if (i < kRegionEntries)
            top.push_back(walked[i].entry);
        regions += walked[i].entry["regions"].get<std::int64_t>();
        total += walked[i].total;
    }
    report["region_walk"] = std::move(top);
    report["region_walk_processes"] = walked.size();
    report["region_walk_total_regions"] = regions;
    report["region_walk_total_gb"] = total;
    report["region_walk_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a tool; its standard error is drained and dropped, a hung tool is stopped after 5 s. A tool
// that exits with an error still reports what it printed, with its exit status.
void runTool(json& report, const std::string& key, const std::filesystem::path& tool,
    const std::vector<std::string>& arguments, bool countResident)
{
    // A failure ends up in the report as, for example, "ps_error", and the sections after it still
    // run.
    try {
        const auto completed = ProcessRunner::runToEnd(tool, arguments, {}, {}, kToolTimeout, kToolOutputLimit);
        const auto output = Utf8Text::replacingInvalid(completed.output);
        // The lines are views into `output`, which therefore has to outlive them.
        const auto lines = Text::pieces(output, '\n');
        report[key + "_lines"] = lines.size();
        if (countResident) {
            report[key + "_nonzero_rss"] = std::count_if(lines.begin(), lines.end(), [](std::string_view line) {
                const auto fields = Text::pieces(line, ' ');
                // The resident size is the last column requested, so the last piece is right
                // whatever padding stands before it: "812 0.3 20480" counts, a line ending in 0
                // does not.
                const auto rss = fields.empty() ? std::nullopt : Text::integer<std::int64_t>(fields.back());
                return rss && *rss >= 1;
            });
        }
        report[key + "_status"] = completed.status;
    } catch (const std::exception& error) {
        report[key + "_error"] = error.what();
    }
}

void helperSection(json& report, const Options& options)
{
    if (!options.helperSnapshot) {
        report["helper_container"] = "unavailable";
        return;
    }
    const auto bytes = ProcTableSource(options.proc, options.helperSnapshot).helperSnapshotFile();
    // An unread snapshot and one that does not parse both become a JSON null, which the object
    // test below reports as failed.
    const auto document = bytes ? parseWithinDepth(*bytes).value_or(json()) : json();
    if (!document.is_object()) {
        report["helper_read"] = "failed";
        return;
    }
    const auto processes = document.find("processes");
    // -1 marks a missing or wrongly typed list, apart from 0 for an empty one.
    report["helper_rows"] = processes != document.end() && processes->is_array() ? std::int64_t(processes->size()) : -1;
    if (const auto time = document.find("time"); time != document.end())
        report["helper_time"] = *time;
}

} // namespace

json run()
{
    return run(Options {});
}

json run(const Options& options)
{
    json report = json::object();
    ProcTableSource source(options.proc);
    // May be negative on failure; the check comes only after readListed, so its keys are in the
    // report either way.
    const FileDescriptor proc(::open(options.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto uid = ::getuid();
    const auto pids = source.pids();
    report["listallpids"] = pids.size();
    const auto table = readListed(report, proc.get(), source, pids, uid);
    // Without the proc folder there is no table to read: the sections over it stay out.
    if (proc.get() < 0) {
        report["sysctl_kern_proc_all"] = -1;
    } else {
        report["sysctl_kern_proc_all"] = table.size();
        tableFilters(report, proc.get(), table, uid);
        retryByTable(report, proc.get(), source, table, uid);
        std::int64_t arguments = 0;
        // A table of 1000 processes gets 400 reads, one of 90 gets 90.
        for (std::size_t i = 0; i < std::min(table.size(), kArgumentProbes); ++i)
            arguments += source.arguments(table[i].pid) ? 1 : 0;
        report["procargs2_ok_of_400"] = arguments;
        regionWalk(report, proc.get(), table);
    }
    // The "=" after each column name suppresses the heading, so the line count is a count of
    // processes.
    runTool(report, "ps", options.ps, { "-eo", "pid=,pcpu=,rss=" }, true);
    helperSection(report, options);
    runTool(report, "top", options.top, { "-b", "-n", "1" }, false);
    return report;
}

std::string printed(const nlohmann::json& report)
{
    // dump throws on a string that is not valid UTF-8, so text put into the report has to be valid
    // by then.
    return report.dump(2) + "\n";
}

} // namespace tallyvane::ProcessAccessProbe
