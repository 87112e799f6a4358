/*
 * Builds a snapshot of per-process CPU and memory figures from a process table, and turns to `ps`
 * when at least one entry lacks its own CPU time or resident size. The `ps` text comes through a
 * replaceable runner, is made valid UTF-8, parsed into figures by pid and kept in m_others until
 * the next call replaces or clears them. A row carries either CPU nanoseconds from the table or a
 * CPU percentage from `ps`, not both.
 */
#include "SystemCore/LocalProcessCollector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

std::string runTool(const std::string& path, const std::vector<std::string>& arguments)
{
    // A failed run ends as empty text, which looks like a tool that printed nothing and parses to
    // an empty map.
    try {
        return ProcessRunner::run(path, arguments, std::nullopt, std::nullopt, LocalProcessCollector::kToolTimeout,
            LocalProcessCollector::kToolOutputLimit);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

LocalProcessCollector::LocalProcessCollector(std::uint32_t uid, CommandRunner runner)
    : m_uid(uid)
    , m_runner(runner ? std::move(runner) : CommandRunner(runTool))
{
}

HelperSnapshot LocalProcessCollector::readProcesses(
    const std::vector<ProcessEntry>& table, Date now, HelperSnapshot storage)
{
    const auto hasOwnFigures = [](const ProcessEntry& entry) { return entry.cpuNanos && entry.resident; };
    // One entry without figures is enough to start the tool. An empty table passes the test, so it
    // starts none.
    if (!std::all_of(table.begin(), table.end(), hasOwnFigures))
        refreshOthers();
    else
        m_others.clear();

    HelperSnapshot snapshot { 1, std::string(HelperSnapshots::builtInVersion), now, std::move(storage.processes) };
    snapshot.processes.clear();
    snapshot.processes.reserve(table.size());
    for (const auto& entry : table) {
        if (entry.pid < 0)
            continue;
        HelperRow row { entry.pid, std::int64_t(unixSeconds(entry.start)), entry.uid, {}, {}, {}, {}, {} };
        if (hasOwnFigures(entry)) {
            row.footprint = entry.footprint;
            row.cpuNanos = entry.cpuNanos;
            row.resident = entry.resident;
            row.childNanos = entry.childNanos;
        } else if (const auto other = m_others.find(entry.pid); other != m_others.end()) {
            // `ps` was asked for a percentage, not a time, so cpuNanos and childNanos stay unset
            // in these rows.
            row.footprint = other->second.footprint;
            row.cpuPercent = other->second.cpu;
            row.resident = other->second.resident;
        } else {
            continue;
        }
        snapshot.processes.push_back(row);
    }
    return snapshot;
}

std::string LocalProcessCollector::commandOutput(const std::string& path, const std::vector<std::string>& arguments)
{
    return Utf8Text::replacingInvalid(m_runner(path, arguments));
}

void LocalProcessCollector::refreshOthers()
{
    m_others = parseOthers(commandOutput("/bin/ps", { "-eo", "pid=,uid=,pcpu=,rss=" }), m_uid, m_others);
}

LocalProcessCollector::Others LocalProcessCollector::parseOthers(
    std::string_view output, std::uint32_t uid, const Others& previous)
{
    Others result;
    for (const auto line : Text::pieces(output, '\n')) {
        const auto pieces = Text::pieces(line, ' ');
        if (pieces.size() != 4)
            continue;
        const auto pid = Text::integer<std::int32_t>(pieces[0]);
        const auto owner = Text::integer<std::uint32_t>(pieces[1]);
        // The user's own processes are dropped here, so one of them without figures in the table
        // gets no row at all.
        if (!pid || !owner || *owner == uid)
            continue;
        const auto cpu = Text::decimal(pieces[2]);
        const auto rss = Text::integer<std::int64_t>(pieces[3]);
        // `ps` counts in KiB. The upper bound keeps the multiplication by 1024 below from
        // wrapping; 2048 becomes 2,097,152 bytes.
        if (!cpu || !std::isfinite(*cpu) || !rss || *rss < 0
            || std::uint64_t(*rss) > std::numeric_limits<std::uint64_t>::max() / 1024)
            continue;
        const auto known = previous.find(*pid);
        // Should a pid occur twice, its later line wins.
        result[*pid] = Other { *cpu, std::uint64_t(*rss) * 1024,
            known != previous.end() ? known->second.footprint : std::nullopt };
    }
    return result;
}

std::optional<std::uint64_t> LocalProcessCollector::memoryBytes(std::string_view text)
{
    text = Text::trimmed(text, "+-");
    if (!text.empty()) {
        // The last character is taken for a unit before it is known to be one. "1.5K" gives 1.5 ×
        // 1024 = 1536, while "4096" gives 409 here, which is ignored because its last digit leaves
        // the unit at 0.
        const auto number = Text::decimal(text.substr(0, text.size() - 1));
        double unit = 0;
        switch (text.back()) {
        case 'K':
            unit = 1024;
            break;
        case 'M':
            unit = 1'048'576;
            break;
        case 'G':
            unit = 1'073'741'824;
            break;
        case 'B':
            unit = 1;
            break;
        default:
            break;
        }
        if (number && unit > 0) {
            const double bytes = std::trunc(*number * unit);
            // 2^64 itself does not fit; every double below it does.
            if (!std::isfinite(bytes) || bytes < 0 || bytes >= 18'446'744'073'709'551'616.0)
                return std::nullopt;
            return std::uint64_t(bytes);
        }
    }
    // Plain digits end here as a byte count.
    return Text::integer<std::uint64_t>(text);
}

} // namespace tallyvane
