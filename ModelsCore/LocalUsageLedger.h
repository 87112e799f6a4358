#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

namespace tallyvane {

// The command-line tools whose local usage logs are read, in display order.
enum class LocalUsageTool { codex, claude };

inline constexpr std::array<LocalUsageTool, 2> kLocalUsageTools { LocalUsageTool::codex, LocalUsageTool::claude };

std::string_view rawValue(LocalUsageTool tool);
std::optional<LocalUsageTool> localUsageTool(std::string_view rawValue);
std::string_view displayName(LocalUsageTool tool);
std::string_view defaultFolder(LocalUsageTool tool);

// Hour number of an instant: whole hours since 1970-01-01T00:00:00Z, floored.
std::int64_t hourNumber(Date date);

// Adds without wrapping: a sum that would overflow stays at the largest value.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
// A count the ledger keeps (tokens, turns) grown by another: it stays at the most a stored ledger
// may hold, so its file always loads back.
std::int64_t storedCountSum(std::int64_t a, std::int64_t b);

// Tokens of one UTC hour, project, model and session.
struct LocalUsageBucket {
    std::int64_t hour = 0;
    std::string project;
    std::string model;
    std::string session;
    std::int64_t tokens = 0;
    std::int64_t cached = 0;
    std::int64_t fresh = 0;
    std::int64_t output = 0;
    std::int64_t turns = 0;

    Date start() const { return dateFromUnixSeconds(double(hour) * 3600.0); }
    bool operator==(const LocalUsageBucket&) const = default;
};

struct LocalSession {
    std::string id;
    std::string project;
    std::optional<std::string> branch;
    Date start;
    Date end;
    std::int64_t turns = 0;
    std::int64_t tokens = 0;
    std::map<std::string, std::int64_t> models;

    bool operator==(const LocalSession&) const = default;
};

// An allowance reading found in a Codex log line.
struct LocalRateSample {
    Date time;
    double used = 0;
    Date reset;
    std::int64_t windowMinutes = 0;

    bool operator==(const LocalRateSample&) const = default;
};

// How far one log file has been read; the Codex fields carry a session's state across scans.
struct LocalFileCursor {
    std::uint64_t offset = 0;
    std::optional<std::string> cwd;
    std::optional<std::string> model;
    std::int64_t previousTotal = 0;

    bool operator==(const LocalFileCursor&) const = default;
};

struct LocalTokenMix {
    std::int64_t cached = 0;
    std::int64_t fresh = 0;
    std::int64_t output = 0;

    std::int64_t total() const { return saturatingAdd(saturatingAdd(cached, fresh), output); }
    bool operator==(const LocalTokenMix&) const = default;
};

using WeekdayHourGrid = std::array<std::array<double, 24>, 7>;

// One tool's hourly account of the tokens its local logs record. A plain value: the scanner is its
// only writer; everything else reads it through the queries.
struct LocalUsageLedger {
    static constexpr double kRetentionSeconds = 10'368'000; // 120 days

    explicit LocalUsageLedger(LocalUsageTool forTool)
        : tool(forTool)
    {
    }

    LocalUsageTool tool;
    std::unordered_map<std::string, LocalUsageBucket> buckets;
    std::unordered_map<std::string, LocalSession> sessions;
    std::map<std::string, LocalRateSample> rates;
    std::map<std::string, LocalFileCursor> files;
    // Claude Code message keys already counted, each with the hour of the line that counted it, so
    // that the set ages out with the data instead of growing for as long as the logs are read.
    std::unordered_map<std::string, std::int64_t> seenMessages;
    std::optional<Date> scannedAt;

    static std::string bucketKey(
        std::int64_t hour, std::string_view project, std::string_view model, std::string_view session);
    static std::string rateKey(const LocalRateSample& sample);

    // Keeps the sample unless the one already under its key was taken strictly later.
    void recordRate(const LocalRateSample& sample);
    // Adds the buckets, sessions and allowance samples that a later stretch of lines counted into
    // its own ledger, as if those lines had been counted here after everything else; sessions keep
    // the project and branch they were first seen with. Message keys and cursors are not touched.
    void absorbCounts(LocalUsageLedger&& later);
    // The oldest instant the ledger keeps at `now`: a line before it is not counted at all.
    static Date retentionCutoff(Date now) { return now - Seconds(kRetentionSeconds); }
    // Drops what is older than the retention; cursors are kept.
    void prune(Date now);

    // Calls `visit` with each bucket whose hour lies between the hours of `from` and `to` (no upper
    // bound when absent), in no particular order. The queries below read tens of thousands of
    // buckets per page redraw, so they visit in place instead of copying a selection.
    template <typename Visit> void forEachBucket(Date from, std::optional<Date> to, Visit&& visit) const
    {
        const std::int64_t lo = hourNumber(from);
        const std::int64_t hi = to ? hourNumber(*to) : std::numeric_limits<std::int64_t>::max();
        for (const auto& entry : buckets) {
            if (entry.second.hour >= lo && entry.second.hour <= hi)
                visit(entry.second);
        }
    }
    std::int64_t totalTokens(Date from, std::optional<Date> to = std::nullopt) const;
    // (text, tokens) per distinct text of `field` (project or model) among the buckets since
    // `since`, largest first, equal tokens by text.
    std::vector<std::pair<std::string, std::int64_t>> groupedBuckets(
        Date since, std::string LocalUsageBucket::*field) const;
    LocalTokenMix tokenMix(Date since) const;
    // Sessions with buckets since `since`, recounted over those buckets only, largest first.
    std::vector<LocalSession> sessionsActive(Date since) const;
    std::map<Date, std::int64_t> dailyTotals(Date since, const Calendar& calendar) const;
    // Rows Monday (0) to Sunday (6), columns the local hour.
    WeekdayHourGrid weekdayHourGrid(Date since, const Calendar& calendar) const;
    std::vector<LocalRateSample> sortedRates() const;
    std::optional<Date> firstActivity() const;
    bool isEmpty() const { return buckets.empty(); }

    bool operator==(const LocalUsageLedger&) const = default;
};

void to_json(nlohmann::json& j, const LocalUsageLedger& ledger);
// Strict: a missing or mistyped required member anywhere fails the whole ledger.
LocalUsageLedger ledgerFromJson(const nlohmann::json& j);

} // namespace tallyvane
