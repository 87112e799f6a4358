/*
 * Checks the CSV export of recorded gauges: the unit chosen for a key, the UTC stamps, the whole
 * text and the way it is saved. The text is compared byte for byte with a stored golden file, and
 * the last test follows one bucket through the save panel to the file on disk. File contents are
 * read in binary mode, so differences in line endings count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"

namespace tallyvane {
namespace {

// Reads a whole file from the test data folder. A file that can't be opened gives an empty string
// and no error, so callers check what they got.
std::string dataFile(const char* name)
{
    std::ifstream stream(std::filesystem::path(TALLYVANE_TEST_DATA) / name, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(SystemMeasurements, UnitsFollowTheKey)
{
    // The pairs set close keys against each other: "cpu.total" is a percentage but plain "cpu" a
    // fraction, pressureLevel is the exception among the memory keys, and an unknown wifi key
    // falls back to fraction.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "memory.active", "bytes" },
        { "memory.pressureLevel", "level" },
        { "storage.total", "bytes" },
        { "cpu.total", "percent" },
        { "cpu", "fraction" },
        { "battery.charge", "percent" },
        { "battery.charging", "fraction" },
        { "battery.present", "fraction" },
        { "battery.minutes", "minutes" },
        { "wifi.rssi", "dBm" },
        { "wifi.noise", "dBm" },
        { "wifi.snr", "dB" },
        { "wifi.rate", "Mbps" },
        { "wifi.channel", "channel_number" },
        { "wifi.other", "fraction" },
        { "load.0", "runnable_processes" },
    };
    for (const auto& [key, unit] : cases)
        EXPECT_EQ(SystemMeasurements::unit(key), unit) << key;
}

TEST(SystemMeasurements, StampsAreWholeUTCSeconds)
{
    EXPECT_EQ(SystemMeasurements::utcStamp(dateFromUnixSeconds(1710408360)), "2024-03-14T09:26:00Z");
    // The fraction is cut off, not rounded: .999 stays in the same second.
    EXPECT_EQ(SystemMeasurements::utcStamp(dateFromUnixSeconds(1710408360.999)), "2024-03-14T09:26:00Z");
    EXPECT_EQ(SystemMeasurements::utcStamp(dateFromUnixSeconds(0)), "1970-01-01T00:00:00Z");
    // February 29 of 2000, a century year that is a leap year because it divides by 400.
    EXPECT_EQ(SystemMeasurements::utcStamp(dateFromUnixSeconds(951782400)), "2000-02-29T00:00:00Z");
}

// The file equals the one tools/make_measurements_golden.py writes from the same archive.
TEST(SystemMeasurements, FileEqualsTheIndependentlyWrittenGolden)
{
    const GaugeArchive archive = GaugeArchive::decode(dataFile("measurements-archive.json"));
    // Makes sure the archive was really decoded before the texts are compared.
    ASSERT_EQ(archive.buckets.size(), 3u);
    EXPECT_EQ(SystemMeasurements::text(archive.buckets), dataFile("measurements-golden.csv"));
}

// No buckets still give a valid table, with its header and a closing line break.
TEST(SystemMeasurements, EmptyArchiveIsTheHeaderLine)
{
    EXPECT_EQ(SystemMeasurements::text({}),
        "\"bucket_utc\",\"bucket_seconds\",\"metric\",\"mean\",\"unit\",\"sample_count\"\n");
}

TEST(SystemMeasurements, SavesThroughTheSaverWithTheSuggestedName)
{
    const auto folder = makeTemporaryFolder("measurements-");
    QString suggested;
    QStringList errors;
    // Differs from the suggested name, so the test shows that the file goes to the path the panel
    // returns.
    const auto target = folder / "chosen.csv";
    AnalysisExport::Panels panels { [&](const QString& name) -> std::optional<std::filesystem::path> {
                                       suggested = name;
                                       return target;
                                   },
        [&](const QString& message) { errors << message; } };
    // A sum of 125.0 over 10 samples must be written as the mean 12.5.
    GaugeBucket bucket { .start = dateFromUnixSeconds(1710408360),
        .seconds = 60,
        .sums = { { "cpu.total", 125.0 } },
        .counts = { { "cpu.total", 10 } } };
    SystemMeasurements::systemMeasurementsCSV({ bucket }, SystemMeasurements::kFileName, panels);
    EXPECT_EQ(suggested, QStringLiteral("System-Measurements.csv"));
    // An unsuccessful save would report through the second callback, so the list must stay empty.
    EXPECT_TRUE(errors.isEmpty());
    std::ifstream stream(target, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    EXPECT_EQ(text.str(),
        "\"bucket_utc\",\"bucket_seconds\",\"metric\",\"mean\",\"unit\",\"sample_count\"\n"
        "\"2024-03-14T09:26:00Z\",\"60\",\"cpu.total\",\"12.5\",\"percent\",\"10\"\n");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tallyvane
