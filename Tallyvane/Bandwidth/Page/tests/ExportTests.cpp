/*
 * Saves CSV files from the bandwidth page and reads them back, mostly through Python's csv module,
 * so that quoting is judged by an independent parser. The fixture seeds per-app minute buckets and
 * an aggregate archive; the page shown and the selected row decide which of the two is exported.
 * The save panel answers with the same export.csv each time, so a file has to be read before the
 * next export.
 */
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/Dates.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/tests/PageFixture.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// The exported file as Python's csv module reads it: a list of rows of fields.
json readBackWithPython(const std::filesystem::path& file)
{
    QProcess python;
    // newline='' leaves line endings to the csv module. Its reader yields text for every field, so
    // the expected numbers are strings too.
    python.start("/usr/bin/python3",
        { "-c",
            "import csv, json, sys\nwith open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    print(json.dumps(list(csv.reader(f))))",
            QString::fromStdString(file.string()) });
    // If Python prints nothing within 20 seconds, the parse below throws and the test fails.
    python.waitForFinished(20'000);
    return json::parse(python.readAllStandardOutput().toStdString());
}

class TrafficExport : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        moveClockTo(local(2026, 3, 30, 12));
        // Berlin is on summer time, two hours ahead of UTC, so 09:00 here is exported as 07:00Z.
        const Date minute = local(2026, 3, 30, 9);
        buckets = { { minute, "2:Safari", "Safari", 2, 1'000, 10 },
            { minute, "3:Safari Helper", "Safari Helper", 3, 2'000, 20 },
            { minute, "7:=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", 7, 5, 6 },
            { minute + Seconds(60), "2:Safari", "Safari", 2, 4'000, 40 },
            { minute + Seconds(60), "8:Safari", "Safari", 8, 9, 9 },
            { local(2026, 3, 29, 23, 59), "2:Safari", "Safari", 2, 1, 1 } };
        std::sort(buckets.begin(), buckets.end(),
            [](const ActivityBucket& a, const ActivityBucket& b) { return a.minute < b.minute; });
        // 1e15 shows that a large total is written out in digits, not with an exponent.
        archive = TrafficArchive(
            { { local(2026, 3, 30, 10), 60, 1'500, 250.25, 45.5 }, { local(2026, 3, 30, 11), 3'600, 1e15, 0, 3'600 } },
            local(2026, 3, 30, 11, 30));
        seed(buckets, archive);
    }
    std::vector<ActivityBucket> buckets;
    TrafficArchive archive;
};

TEST_F(TrafficExport, AggregateFileWithoutASelectionAndOnTheOtherPages)
{
    view().exportCSV();
    ASSERT_EQ(m_savedNames, (std::vector<std::string> { "Aggregate-Traffic.csv" }));
    const auto rows = readBackWithPython(root() / "export.csv");
    EXPECT_EQ(
        rows, json::parse(R"([["bucket_time_utc","bucket_seconds","download_bytes","upload_bytes","observed_seconds"],
            ["2026-03-30T08:00:00Z","60","1500.0","250.25","45.5"],
            ["2026-03-30T09:00:00Z","3600","1000000000000000.0","0.0","3600.0"]])"));

    // A selected row still exports the aggregate while the network page is shown.
    view().setSelected("2:Safari");
    // The selection stays set, so only the page can account for the aggregate file name.
    view().setPage("network");
    view().exportCSV();
    EXPECT_EQ(m_savedNames.back(), "Aggregate-Traffic.csv");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TrafficExport, AppFileEqualsTheRowsBucketsGroupedOrByIdAndSurvivesHostileNames)
{
    m_defaults->set("groupApps", { true });
    // The rows are rebuilt under the new grouping first, because the selection that follows names
    // a group, "Safari", and not a single process id.
    view().refreshActivityRows();
    view().setSelected("Safari");
    view().setSearch("no such app"); // the search never narrows the export
    view().exportCSV();
    ASSERT_EQ(m_savedNames, (std::vector<std::string> { "App-Traffic.csv" }));
    auto rows = readBackWithPython(root() / "export.csv");
    // Every Safari process's bucket of the range, in the store's order, under the row's name.
    json expected = json::array({ { "bucket_time_utc", "app", "download_bytes", "upload_bytes" } });
    // Safari Helper counts as Safari here, and the bucket of 29 March at 23:59 falls before the
    // range.
    for (const auto& bucket : buckets)
        if (bucket.name.starts_with("Safari") && bucket.minute >= view().rangeStart())
            expected.push_back({ Dates::utcText(bucket.minute), "Safari", std::to_string(bucket.download),
                std::to_string(bucket.upload) });
    // The header and four buckets: two at 09:00 and two at 09:01. The fixed number keeps the
    // comparison from passing on an empty list.
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_EQ(rows, expected);

    m_defaults->set("groupApps", { false });
    view().refreshActivityRows();
    view().setSelected("2:Safari");
    view().exportCSV();
    rows = readBackWithPython(root() / "export.csv");
    // 8:Safari has the same name but another id, so its 09:01 bucket is left out.
    ASSERT_EQ(rows.size(), 3u); // only the exact id: two minutes of pid 2
    EXPECT_EQ(rows[1], json({ "2026-03-30T07:00:00Z", "Safari", "1000", "10" }));
    EXPECT_EQ(rows[2], json({ "2026-03-30T07:01:00Z", "Safari", "4000", "40" }));

    // A name that a spreadsheet would run as a formula is written as text, one field still.
    view().setSelected("7:=cmd|' /C calc'!A0");
    view().exportCSV();
    rows = readBackWithPython(root() / "export.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "'=cmd|' /C calc'!A0");
    EXPECT_EQ(rows[1].size(), 4u);
}

TEST_F(TrafficExport, AnEmptyRangeWritesTheHeaderOnly)
{
    view().setRange("custom");
    // The archive holds only 30 March, so these days match nothing.
    view().setCustomDays(unixSeconds(local(2026, 3, 1)), unixSeconds(local(2026, 3, 2)));
    view().exportCSV();
    // Compared as raw text, since a parser would hide the quotes and the line ending.
    EXPECT_EQ(exported(),
        "\"bucket_time_utc\",\"bucket_seconds\",\"download_bytes\",\"upload_bytes\",\"observed_seconds\"\n");
}

} // namespace
