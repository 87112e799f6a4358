#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "SystemCore/ProcessTableSource.h"

namespace tallyvane {

// A process table the test fills; every process runs a program of the user's home folder, so it
// counts among the command-line tools unless its unit makes it an application. `helper` gives the legacy helper's
// snapshot file, if any.
class FakeProcessTable final : public ProcessTableSource {
public:
    std::vector<std::int32_t> pids() override
    {
        ++looks;
        std::lock_guard lock(m_mutex);
        std::vector<std::int32_t> result;
        for (const auto& [pid, entry] : entries)
            result.push_back(pid);
        return result;
    }
    std::optional<ProcessEntry> entry(std::int32_t pid, bool) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = entries.find(pid);
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> executablePath(std::int32_t pid) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = entries.find(pid);
        return found == entries.end() ? std::nullopt : std::optional("/home/user/bin/" + found->second.name);
    }
    std::optional<std::vector<std::string>> arguments(std::int32_t) override { return std::vector<std::string> {}; }
    std::optional<std::string> cgroup(std::int32_t pid) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = cgroups.find(pid);
        return found == cgroups.end() ? "/user.slice/user-1000.slice/session-2.scope" : found->second;
    }
    // A unit reads its own time; the folder of units, theirs and what its removed ones used.
    std::optional<CgroupCPU> cgroupCPU(const std::string& cgroup) override
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = unitNanos.find(cgroup); found != unitNanos.end())
            return CgroupCPU { .nanos = found->second, .holdsProcesses = true, .children = {} };
        CgroupCPU folder;
        for (const auto& [unit, nanos] : unitNanos) {
            if (unit.substr(0, unit.rfind('/')) != cgroup)
                continue;
            folder.children.emplace(unit.substr(unit.rfind('/') + 1), nanos);
            folder.nanos += nanos;
        }
        const auto removed = removedNanos.find(cgroup);
        if (folder.children.empty() && removed == removedNanos.end())
            return std::nullopt;
        folder.nanos += removed == removedNanos.end() ? 0 : removed->second;
        return folder;
    }
    std::optional<std::string> sandboxApp(std::int32_t, const std::optional<std::string>&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> helperSnapshotFile() override
    {
        std::lock_guard lock(m_mutex);
        return helper ? helper() : std::nullopt;
    }
    std::uint32_t userId() override { return 1000; }
    std::optional<std::int32_t> newestPid() override
    {
        ++looks;
        return std::nullopt;
    }

    void setHelper(std::function<std::optional<std::string>()> file)
    {
        std::lock_guard lock(m_mutex);
        helper = std::move(file);
    }
    // Adds CPU time to a unit's cgroup.
    void spendInUnit(const std::string& unit, std::uint64_t nanos)
    {
        std::lock_guard lock(m_mutex);
        unitNanos[unit] += nanos;
    }
    // The unit's cgroup goes, as its manager removes it once empty; its folder keeps its time.
    void removeUnit(const std::string& unit)
    {
        std::lock_guard lock(m_mutex);
        removedNanos[unit.substr(0, unit.rfind('/'))] += unitNanos.at(unit);
        unitNanos.erase(unit);
    }
    // Adds CPU time to one process.
    void spend(std::int32_t pid, std::uint64_t nanos)
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = entries.find(pid); found != entries.end())
            found->second.cpuNanos = found->second.cpuNanos.value_or(0) + nanos;
    }

    std::map<std::int32_t, ProcessEntry> entries;
    // A process's own unit, where it runs as a desktop application.
    std::map<std::int32_t, std::string> cgroups;
    // The CPU time of units' cgroups.
    std::map<std::string, std::uint64_t> unitNanos;
    // What removed units used, by the folder they were in.
    std::map<std::string, std::uint64_t> removedNanos;
    std::function<std::optional<std::string>()> helper;
    // Looks at the table: listings and asks for the newest pid.
    std::atomic<int> looks = 0;

private:
    std::mutex m_mutex;
};

} // namespace tallyvane
