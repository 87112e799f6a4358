/*
 * Checks what the recorder keeps of usage fetches. The first test feeds the same random readings
 * to the recorder and to PlainRows, a slow model that works everything out again, and compares
 * rows and fetch keys after each round. It starts with more rows than the cap allows and later
 * moves the clock on, so rows are lost in both ways. The second test takes snapshots, records once
 * more and checks that they kept their content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "ModelsCore/QuotaAnalysis.h"
#include "Tallyvane/Models/UsageRecorder.h"

namespace tallyvane {
namespace {

const Date kStart = dateFromUnixSeconds(1'765'000'000);

// The rows as the plain rule keeps them: every new fetch appended, then all rows through
// recentRows, the fetch keys rebuilt from what is left.
struct PlainRows {
    std::vector<QuotaObservation> rows;
    std::set<std::string> keys;

    // Keys of dropped rows vanish here, so a fetch whose rows are all gone counts as new when it
    // comes again. The key joins display name and read time as record() does, and the two forms
    // must stay the same.
    void rebuild()
    {
        keys.clear();
        for (const auto& row : rows)
            keys.insert(row.provider + secondsText(row.fetchedAt));
    }
    void record(const ModelReadings& readings, const std::vector<ModelKind>& kinds, Date now)
    {
        bool fresh = false;
        for (const auto& kind : kinds) {
            const auto found = readings.find(kind.rawValue);
            // The insert both tests and marks the fetch: a false second means this provider's read
            // time is already kept, and the reading is skipped whole.
            if (found == readings.end() || !keys.insert(kind.displayName() + secondsText(found->second.readAt)).second)
                continue;
            fresh = true;
            for (const auto& w : found->second.windows)
                rows.push_back({ kind.displayName(), w.title, w.used, found->second.observed, found->second.readAt,
                    w.reset, w.resetText, found->second.confirmed });
        }
        // Trimming waits until all kinds are in. A call without a new fetch trims nothing, even if
        // now has moved on.
        if (fresh) {
            rows = QuotaAnalysis::recentRows(rows, now);
            rebuild();
        }
    }
};

// Random fetches, some read long ago, some repeated, some with values out of range or twice the
// same title, recorded over a full store that crosses the 50,000-row cap: the store's incremental
// keeping must end exactly where the plain rule does, rows and keys alike.
TEST(UsageRecorderTest, IncrementalKeepingMatchesThePlainRule)
{
    std::mt19937 random(7);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    const std::vector<std::string> titles { "5 hours", "7 days", "Seven Day Opus" };
    std::vector<QuotaObservation> stored;
    for (int i = 0; i < 52'000; ++i)
        stored.push_back({ i % 2 ? "Codex" : "Claude", titles[std::size_t(i) % 3], uniform(0, 100), std::nullopt,
            kStart - Seconds(std::floor(uniform(0, 31 * 86'400))), std::nullopt, std::nullopt, true });

    Date now = kStart;
    UsageRecorder recorder({}, stored, now);
    PlainRows plain { QuotaAnalysis::recentRows(stored, now), {} };
    plain.rebuild();
    ASSERT_EQ(std::vector(recorder.rows().begin(), recorder.rows().end()), plain.rows);

    const std::vector<ModelKind> kinds { ModelKind::codex(), ModelKind::claude(), ModelKind::gemini() };
    // Read times of all kinds share this pool, so a drawn one may repeat a kind's own fetch or be
    // new to that kind.
    std::vector<Date> earlier { now };
    bool capped = false;
    for (int round = 0; round < 24; ++round) {
        // Ten rounds at the cap, then the oldest rows age out.
        if (round >= 10)
            now += Seconds(std::floor(uniform(0, 3 * 3'600)));
        ModelReadings readings;
        for (const auto& kind : kinds) {
            const double pick = uniform(0, 1);
            Date readAt = now;
            if (pick < 0.2)
                readAt = earlier[std::size_t(uniform(0, double(earlier.size())))];
            else if (pick < 0.35)
                readAt = now - Seconds(std::floor(uniform(0, 40 * 86'400)));
            earlier.push_back(readAt);
            std::vector<UsageWindow> windows;
            for (int w = 0; w < 4; ++w) {
                const double used = uniform(0, 1) < 0.15 ? 130 : std::round(uniform(0, 100));
                // Four draws from three titles repeat at least one title in each reading.
                windows.push_back({ titles[std::size_t(uniform(0, 3))], used, std::nullopt, std::nullopt });
            }
            readings[kind.rawValue] = { windows, readAt, readAt, true };
        }
        recorder.record(readings, kinds, now);
        plain.record(readings, kinds, now);
        ASSERT_EQ(std::vector(recorder.rows().begin(), recorder.rows().end()), plain.rows) << "round " << round;
        capped = capped || recorder.rows().size() == QuotaAnalysis::kMaximumRows;
        // Asks also for pairs that were never fetched and for fetches whose rows are gone; both
        // must be unknown.
        for (const auto& readAt : earlier)
            for (const auto& kind : kinds)
                ASSERT_EQ(recorder.knowsFetch(kind.displayName(), readAt),
                    plain.keys.contains(kind.displayName() + secondsText(readAt)));
    }
    // Without these two checks the run could pass without having met the cap or the ageing.
    EXPECT_TRUE(capped);
    EXPECT_LT(recorder.rows().size(), QuotaAnalysis::kMaximumRows);
}

TEST(UsageRecorderTest, ASnapshotKeepsItsContentWhileTheListsChange)
{
    UsageRecorder recorder({}, std::vector<QuotaObservation> {}, kStart);
    const std::vector<ModelKind> kinds { ModelKind::codex() };
    ModelReadings readings { { "codex", { { { "7 days", 10, std::nullopt, std::nullopt } }, kStart, kStart, true } } };
    recorder.record(readings, kinds, kStart);
    const auto rows = recorder.rowsSnapshot();
    const auto history = recorder.historySnapshot();
    // The new read time makes this a second fetch; under the old one it would count as already
    // recorded.
    readings["codex"].readAt = kStart + Seconds(60);
    readings["codex"].observed = kStart + Seconds(60);
    recorder.record(readings, kinds, kStart + Seconds(60));
    EXPECT_EQ(rows->size(), 1u);
    EXPECT_EQ(history->size(), 1u);
    EXPECT_EQ(recorder.rows().size(), 2u);
    EXPECT_EQ(recorder.history().size(), 2u);
}

} // namespace
} // namespace tallyvane
