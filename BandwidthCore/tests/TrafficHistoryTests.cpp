/*
 * Checks the rolling list of samples in TrafficHistory, the running totals kept beside it, and the
 * ways both are stored. Appending adds to the totals and then prunes by age and by count; the
 * totals are not lowered when samples go. Loading takes the stored samples, totals and start time
 * as they are and leaves pruning to the next append. The remaining tests compare the directly
 * written text with the ordinary JSON form and take a full history through a file in a temporary
 * home.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "BandwidthCore/TrafficHistory.h"
#include "BandwidthCore/TrafficHistoryText.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "TestData.h"

using namespace tallyvane;

namespace {

const Date t0 = dateFromUnixSeconds(1'700'000'000.0);

TrafficSample at(Date time, double bytes = 100)
{
    // Upload is half of download, so 600 bytes down mean 300 up. The rates are the same counts
    // spread over 3 s.
    return { time, bytes / 3, bytes / 6, bytes, bytes / 2 };
}

// Offsets from t0 in the order held, unsorted, so the tests can see both which samples remain and
// where they stand.
std::vector<double> times(const TrafficHistory& history)
{
    std::vector<double> result;
    for (const auto& s : history.samples())
        result.push_back((s.time - t0).count());
    return result;
}

} // namespace

TEST(TrafficHistory, AppendAddsSampleAndTotals)
{
    TrafficHistory history(t0);
    history.append(at(t0 + Seconds(5), 600));
    ASSERT_EQ(history.samples().size(), 1u);
    EXPECT_EQ(history.downloaded, 600);
    EXPECT_EQ(history.uploaded, 300);
    EXPECT_EQ(history.since, t0);
}

TEST(TrafficHistory, KeepsTwentyFourHoursMeasuredFromTheNewestSample)
{
    TrafficHistory history(t0);
    history.append(at(t0));
    history.append(at(t0 + Seconds(86'400)));
    EXPECT_EQ(times(history), (std::vector<double> { 0, 86'400 })) << "exactly at the limit stays";
    // One millisecond past the limit is enough to drop the sample at t0, while the one at 86,400
    // stays.
    history.append(at(t0 + Seconds(86'400.001)));
    EXPECT_EQ(history.samples().size(), 2u);
    EXPECT_EQ(history.samples().front().time, t0 + Seconds(86'400));
    EXPECT_EQ(history.downloaded, 300) << "totals are not reduced by pruning";
}

TEST(TrafficHistory, ASampleFromBeforeTheClockWentBackStaysAndLaterAgesOut)
{
    TrafficHistory history(t0);
    history.append(at(t0 + Seconds(1'000)));
    history.append(at(t0 + Seconds(2'000)));
    history.append(at(t0 + Seconds(500))); // clock set back
    history.append(at(t0 + Seconds(600)));
    // Age is measured from the sample just appended, so the two with later times are not old and
    // stay, in order of arrival.
    EXPECT_EQ(times(history), (std::vector<double> { 1'000, 2'000, 500, 600 }));

    // 86,400 s after 550: the samples at 500 drop out from the middle, order kept.
    history.append(at(t0 + Seconds(86'950)));
    // Pruning has to look past the front here: 1,000 is still young enough, so a search that
    // stopped at the first sample to keep would miss the 500 behind it.
    EXPECT_EQ(times(history), (std::vector<double> { 1'000, 2'000, 600, 86'950 }));
    history.append(at(t0 + Seconds(87'100)));
    // The limit is now 87,100 - 86,400 = 700, which removes 600; the next append moves it to 1,700
    // and removes 1,000.
    EXPECT_EQ(times(history), (std::vector<double> { 1'000, 2'000, 86'950, 87'100 }));
    history.append(at(t0 + Seconds(88'100)));
    EXPECT_EQ(times(history), (std::vector<double> { 2'000, 86'950, 87'100, 88'100 }));
    // Back in order: pruning takes the front again.
    history.append(at(t0 + Seconds(88'500)));
    EXPECT_EQ(times(history), (std::vector<double> { 86'950, 87'100, 88'100, 88'500 }));
}

TEST(TrafficHistory, HoldsAtMostSixtyThousandSamples)
{
    TrafficHistory history(t0);
    // Half a second apart, 60,000 samples span less than nine hours, so only the count can push
    // one out.
    for (int i = 0; i < 60'000; ++i)
        history.append(at(t0 + Seconds(i * 0.5)));
    EXPECT_EQ(history.samples().size(), 60'000u);
    history.append(at(t0 + Seconds(30'000)));
    EXPECT_EQ(history.samples().size(), 60'000u);
    EXPECT_EQ(history.samples().front().time, t0 + Seconds(0.5));
    EXPECT_EQ(history.downloaded, 60'001 * 100.0);
}

TEST(TrafficHistory, LoadingDoesNotPruneButTheNextAppendDoes)
{
    const Date old = t0 - Seconds(2 * 86'400);
    const nlohmann::json stored = {
        { "samples", { at(old), at(old + Seconds(3)) } },
        { "downloaded", 5'000.0 },
        { "uploaded", 2'500.0 },
        { "since", old - Seconds(10) },
    };
    auto history = stored.get<TrafficHistory>();
    EXPECT_EQ(history.samples().size(), 2u);
    history.append(at(t0));
    ASSERT_EQ(history.samples().size(), 1u);
    // The stored 5,000 plus the new 100: the total is taken from the document, not recounted from
    // the two samples, which hold 200 between them.
    EXPECT_EQ(history.downloaded, 5'100);
    EXPECT_EQ(history.since, old - Seconds(10));
}

// Loading keeps what the file holds, even past the cap; the next append trims. A malformed sample
// anywhere, the oldest included, refuses the whole document.
TEST(TrafficHistory, LoadingKeepsEverySampleAndTheNextAppendTrims)
{
    nlohmann::json samples = nlohmann::json::array();
    for (int i = 0; i < int(TrafficHistory::kMaxSamples) + 5; ++i)
        samples.push_back(at(t0 + Seconds(i)));
    nlohmann::json stored = { { "samples", samples }, { "downloaded", 1.0 }, { "uploaded", 1.0 }, { "since", t0 } };
    auto history = stored.get<TrafficHistory>();
    ASSERT_EQ(history.samples().size(), TrafficHistory::kMaxSamples + 5);
    EXPECT_EQ(history.samples().front().time, t0);
    history.append(at(t0 + Seconds(double(TrafficHistory::kMaxSamples) + 5)));
    ASSERT_EQ(history.samples().size(), TrafficHistory::kMaxSamples);
    // The append makes six more than the cap, so the samples at seconds 0 to 5 go. All lie within
    // 24 hours, so age plays no part.
    EXPECT_EQ(history.samples().front().time, t0 + Seconds(6));

    // This is the sample the next append would discard first, yet it still has to be complete for
    // the document to load.
    stored["samples"][0].erase("uploadedBytes");
    EXPECT_THROW(stored.get<TrafficHistory>(), nlohmann::json::exception);
}

TEST(TrafficHistory, RoundTripsThroughItsStoredForm)
{
    TrafficHistory history(t0 + Seconds(0.25));
    history.append(at(t0 + Seconds(1.5), 1234));
    history.append(at(t0 + Seconds(4.5), 99));
    const nlohmann::json encoded = history;
    EXPECT_EQ(encoded.at("since"), referenceSeconds(t0) + 0.25);
    EXPECT_EQ(encoded.at("samples").at(0).at("downloadedBytes"), 1234);
    EXPECT_EQ(nlohmann::json::parse(encoded.dump()).get<TrafficHistory>(), history);
}

// The text written straight is the document nlohmann writes, value for value, for ordinary and
// edge figures; a figure that is not finite is refused, as by every JSON store.
TEST(TrafficHistory, ItsTextIsTheDocumentOfItsStoredForm)
{
    // Thirds, sevenths and steps of 0.1 s have no exact binary form, so the text must carry enough
    // digits to give back the same doubles.
    TrafficHistory history(t0 + Seconds(0.25));
    for (const double bytes : { 0.0, 1.0, 1234.0, 0.1, 1e-5, 123456789.125, 1.5e15, 4'503'599'627'370'495.0 })
        history.append({ history.samples().empty() ? t0 : history.samples().back().time + Seconds(0.1), bytes / 3,
            bytes / 7, bytes, bytes / 2 });
    history.downloaded = 4.3e15;
    const auto text = encodedTrafficHistory(history);
    // Compared after parsing, since the two writers may spell a number differently. For the empty
    // history below the text itself must match.
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json(history));
    EXPECT_EQ(nlohmann::json::parse(text).get<TrafficHistory>(), history);
    EXPECT_EQ(encodedTrafficHistory(TrafficHistory(t0)), nlohmann::json(TrafficHistory(t0)).dump());

    history.append({ history.samples().back().time + Seconds(1), std::nan(""), 0, 1, 1 });
    // The rate alone is not a number here; the valid byte counts do not save the document.
    EXPECT_THROW(encodedTrafficHistory(history), JsonEncodingError);
}

TEST(TrafficHistory, DecodingFailsAsAWhole)
{
    const nlohmann::json good = nlohmann::json(TrafficHistory(t0));
    auto withSample = good;
    // One sample is needed so that `/samples/0` exists for the check of required keys inside it.
    withSample["samples"] = { at(t0) };
    expectRequiredKeys<TrafficHistory>(withSample, "", { "samples", "downloaded", "uploaded", "since" });
    expectRequiredKeys<TrafficHistory>(withSample, "/samples/0", { "time", "uploadedBytes" });
    auto wrongType = withSample;
    wrongType["since"] = "2025-01-01T00:00:00Z";
    EXPECT_THROW(wrongType.get<TrafficHistory>(), nlohmann::json::exception);
    auto extra = withSample;
    // Unknown keys are ignored, unlike missing or mistyped ones.
    extra["other"] = 1;
    EXPECT_NO_THROW(extra.get<TrafficHistory>());
}

using TrafficHistoryFile = TemporaryHome;

TEST_F(TrafficHistoryFile, WritesAndReadsBackAFullHistory)
{
    TrafficHistory history(t0);
    // `<=` appends one sample more than the cap, so the history is full and has already dropped
    // one. Its totals therefore cover more than the samples it holds, and must survive the file
    // that way.
    for (std::size_t i = 0; i <= TrafficHistory::kMaxSamples; ++i)
        history.append(at(t0 + Seconds(double(i)), double(i)));
    const auto file = AppFiles::folder("cache") / "traffic.json";
    AppFiles::write(history, file);
    // Only the owner may read or write the file; the exact comparison also rules out execute bits.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto bytes = AppFiles::readBytes(file, 64 << 20);
    ASSERT_TRUE(bytes);
    const auto decoded = nlohmann::json::parse(*bytes).get<TrafficHistory>();
    EXPECT_EQ(decoded, history);
    EXPECT_EQ(decoded.samples().size(), TrafficHistory::kMaxSamples);

    // A sample that cannot be stored fails the write and leaves the former file.
    history.append({ t0 + Seconds(70'000), std::nan(""), 0, 1, 1 });
    EXPECT_THROW(AppFiles::write(history, file), JsonEncodingError);
    // Compared byte for byte with what was read before the failed write, so a truncated or
    // half-written file would show.
    EXPECT_EQ(AppFiles::readBytes(file, 64 << 20), bytes);
}
