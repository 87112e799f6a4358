#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane {

// The read side of one ledger as it stood: its buckets as small records sorted by hour, with the
// project, model and session texts replaced by numbers, plus the tokens of each hour, its
// sessions and its allowance samples. Built once per published ledger and never changed, it
// answers the ledger's range queries with the same results by binary search and a linear walk
// over contiguous memory, where the ledger's hash table costs a cache miss per bucket. The texts
// are other programs' (a folder name may hold a line feed or an escape): the project and model
// names and a session's project and branch come out on one line with their controls visible
// (`Utf8Text::visibleControls`), as every view shows them.
class LocalUsageHourIndex {
public:
    using NameId = std::uint32_t;

    struct Entry {
        std::int64_t hour = 0;
        NameId project = 0;
        NameId model = 0;
        NameId session = 0;
        std::int64_t tokens = 0;
        std::int64_t cached = 0;
        std::int64_t fresh = 0;
        std::int64_t output = 0;
        std::int64_t turns = 0;

        Date start() const { return dateFromUnixSeconds(double(hour) * 3600.0); }
    };

    struct HourTotal {
        std::int64_t hour = 0;
        std::int64_t tokens = 0;
        // Added bucket by bucket without saturating, as the weekday grid adds them.
        double plainTokens = 0;
    };

    explicit LocalUsageHourIndex(const LocalUsageLedger& ledger);

    LocalUsageTool tool() const { return m_tool; }
    std::optional<Date> scannedAt() const { return m_scannedAt; }
    std::size_t bucketCount() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }

    const std::string& projectName(NameId id) const { return m_projects[id]; }
    const std::string& modelName(NameId id) const { return m_models[id]; }
    const std::string& sessionName(NameId id) const { return m_sessionNames[id]; }
    // Whether the ledger holds the session's record, not only buckets naming it.
    bool hasSessionRecord(NameId session) const { return m_sessionRecords[session].has_value(); }

    // The entries whose hour lies between the hours of `from` and `to` (no upper bound when
    // absent), in hour order.
    std::pair<const Entry*, const Entry*> entries(Date from, std::optional<Date> to = std::nullopt) const;

    // The ledger's queries, with its results (sums taken in hour order).
    std::int64_t totalTokens(Date from, std::optional<Date> to = std::nullopt) const;
    std::vector<std::pair<std::string, std::int64_t>> groupedBuckets(
        Date since, std::string LocalUsageBucket::*field) const;
    LocalTokenMix tokenMix(Date since) const;
    std::vector<LocalSession> sessionsActive(Date since) const;
    std::map<Date, std::int64_t> dailyTotals(Date since, const Calendar& calendar) const;
    WeekdayHourGrid weekdayHourGrid(Date since, const Calendar& calendar) const;
    const std::vector<LocalRateSample>& sortedRates() const { return m_rates; }
    std::optional<Date> firstActivity() const;

private:
    const HourTotal* firstHourFrom(Date from) const;

    LocalUsageTool m_tool;
    std::optional<Date> m_scannedAt;
    std::vector<Entry> m_entries;
    std::vector<HourTotal> m_hours;
    std::vector<std::string> m_projects;
    std::vector<std::string> m_models;
    std::vector<std::string> m_sessionNames;
    std::vector<std::optional<LocalSession>> m_sessionRecords;
    std::vector<LocalRateSample> m_rates;
};

} // namespace tallyvane
