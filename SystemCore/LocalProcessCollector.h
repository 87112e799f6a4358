#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MeterCore/Date.h"
#include "SystemCore/HelperSnapshot.h"
#include "SystemCore/ProcessTableSource.h"

namespace tallyvane {

// The built-in source of per-process CPU time and memory, shaped like a legacy helper snapshot.
// /proc gives every user's figures, so the rows come from the table itself; only when the kernel
// refused a listed process's figures (a hidepid mount) is `ps` asked for the other users'
// processes. Not shared between threads: the process reader is its only caller.
class LocalProcessCollector {
public:
    // Runs a tool and returns its standard output; the empty text when it fails.
    using CommandRunner
        = std::function<std::string(const std::string& path, const std::vector<std::string>& arguments)>;

    // What `ps` says of another user's process.
    struct Other {
        double cpu = 0; // percent of one CPU
        std::uint64_t resident = 0; // bytes
        std::optional<std::uint64_t> footprint;
        bool operator==(const Other&) const = default;
    };
    using Others = std::unordered_map<std::int32_t, Other>;

    static constexpr double kToolTimeout = 5;
    static constexpr std::size_t kToolOutputLimit = 4 * 1024 * 1024;

    // `uid` is the user running this program; `runner` defaults to ProcessRunner with a 5-s
    // time-out and a 4 MiB output cap.
    explicit LocalProcessCollector(std::uint32_t uid, CommandRunner runner = {});

    // A snapshot of version 1, helper version "built-in", time `now`: a row per table entry with
    // its own figures, else from the latest `ps` output for another user's process, else none,
    // in the table's order. `storage`, a former snapshot, lends its room.
    HelperSnapshot readProcesses(const std::vector<ProcessEntry>& table, Date now, HelperSnapshot storage = {});

    const Others& others() const { return m_others; }

    // `ps -eo pid=,uid=,pcpu=,rss=` output: lines of exactly four fields, the user's own processes
    // and unreadable lines left out; a footprint known from `previous` is carried forward.
    static Others parseOthers(std::string_view output, std::uint32_t uid, const Others& previous);

    // One value of a memory column such as "12M+", "1.5K", "900B" or "4096", in bytes.
    static std::optional<std::uint64_t> memoryBytes(std::string_view text);

private:
    // The tool's standard output as valid UTF-8 text; empty when it fails.
    std::string commandOutput(const std::string& path, const std::vector<std::string>& arguments);
    void refreshOthers();

    std::uint32_t m_uid;
    CommandRunner m_runner;
    Others m_others;
};

} // namespace tallyvane
