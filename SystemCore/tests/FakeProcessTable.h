/*
 * Keeps a process table in memory for tests. Entries, paths, command lines and cgroups sit in
 * separate maps by pid, and a pid missing from one of them gives no answer to that query alone.
 * Tests fill the maps through add() or directly, and the counters show which queries the code
 * under test made.
 */
#pragma once

#include <map>

#include "SystemCore/ProcessTableSource.h"

namespace tallyvane::fixtures {

// A process table a test edits; counts what the reader asks of it.
struct FakeProcessTable final : ProcessTableSource {
    // Ordered by pid, which makes listings ascend and lets a partial listing start in the middle.
    // A listing gives the key while an entry carries its own `pid`, so a test that moves a process
    // must change both.
    std::map<std::int32_t, ProcessEntry> processes;
    std::map<std::int32_t, std::string> paths;
    std::map<std::int32_t, std::vector<std::string>> commandLines;
    std::map<std::int32_t, std::string> cgroups;
    std::optional<std::string> helperFile;
    std::uint32_t uid = 1000;
    int argumentReads = 0;
    int pathReads = 0;
    int entryReads = 0;
    int listings = 0; // of the whole table
    int partListings = 0; // of the pids between two
    std::optional<std::int32_t> newest; // none: the platform does not tell

    std::vector<std::int32_t> pids() override
    {
        ++listings;
        std::vector<std::int32_t> result;
        for (const auto& [pid, entry] : processes)
            result.push_back(pid);
        return result;
    }
    // As /proc can: only the pids between are listed.
    std::vector<std::int32_t> pidsBetween(std::int32_t after, std::int32_t upTo) override
    {
        ++partListings;
        std::vector<std::int32_t> result;
        // The lower bound is left out and the upper one included: of 3, 5 and 8, the range after 3
        // up to 8 gives 5 and 8.
        for (auto it = processes.upper_bound(after); it != processes.end() && it->first <= upTo; ++it)
            result.push_back(it->first);
        return result;
    }
    std::optional<ProcessEntry> entry(std::int32_t pid, bool) override
    {
        // Counted before the lookup, so a question about a pid that is gone counts too.
        ++entryReads;
        const auto found = processes.find(pid);
        // The caller gets a copy; later edits of the table do not reach entries already handed
        // out.
        return found == processes.end() ? std::nullopt : std::optional<ProcessEntry>(found->second);
    }
    std::optional<std::string> executablePath(std::int32_t pid) override
    {
        ++pathReads;
        const auto found = paths.find(pid);
        return found == paths.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) override
    {
        ++argumentReads;
        const auto found = commandLines.find(pid);
        return found == commandLines.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> cgroup(std::int32_t pid) override
    {
        const auto found = cgroups.find(pid);
        return found == cgroups.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::optional<std::string> sandboxApp(std::int32_t, const std::optional<std::string>&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> helperSnapshotFile() override { return helperFile; }
    std::uint32_t userId() override { return uid; }
    std::optional<std::int32_t> newestPid() override { return newest; }

    // A readable process of `owner` started at `start` with `cpu` nanoseconds used.
    ProcessEntry& add(std::int32_t pid, std::int32_t ppid, std::string name, Date start, std::uint64_t cpu,
        std::optional<std::uint32_t> owner = std::nullopt)
    {
        ProcessEntry entry;
        entry.pid = pid;
        entry.ppid = ppid;
        // The owner is fixed now: changing the table's `uid` afterwards leaves this process with
        // the old one.
        entry.uid = owner.value_or(uid);
        entry.name = std::move(name);
        entry.start = start;
        entry.cpuNanos = cpu;
        entry.childNanos = 0;
        // The two sizes differ, so a test can tell which of them a result came from.
        entry.resident = 4096;
        entry.footprint = 2048;
        // Replaces an entry with the same pid. The reference is to the stored entry, so a test can
        // adjust it after the call, and it stays valid until that pid is erased.
        return processes[pid] = entry;
    }
};

} // namespace tallyvane::fixtures
