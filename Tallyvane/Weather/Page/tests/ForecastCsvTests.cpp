/*
 * Tests the table built from blended forecast points, first in memory and then through a file. One
 * hand-made point pins the header, the column order and the cell text; a blend of two sources is
 * then written to disk, parsed by Python and compared with the points in memory. That second test
 * takes its expected times from the same row builder, so only the first pins the time format.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Weather/Page/ForecastCsv.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {
namespace forecast_csv_tests {

using namespace pagefixtures;

TEST(ForecastCsv, RowsHoldTheBlendInMetricUnits)
{
    CombinedPoint bare;
    bare.time = Calendar::named("Europe/Berlin")->instant(2025, 3, 14, 10); // 10:00 at UTC+1
    bare.temperature = 7;
    bare.low = -3.5;
    // No real temperature: it shows that two decimals survive in the cell, while the whole 7 gains
    // a ".0".
    bare.high = 1013.25;
    bare.contributors = 3;
    const auto rows = ForecastCsv::rows({ bare });
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 16u);
    EXPECT_EQ(rows[0][0], "time_utc");
    EXPECT_EQ(rows[0][15], "contributors");
    EXPECT_EQ(rows[1][0], "2025-03-14T09:00:00Z");
    EXPECT_EQ(rows[1][1], "7.0");
    EXPECT_EQ(rows[1][2], "-3.5");
    EXPECT_EQ(rows[1][3], "1013.25");
    // The optional values left unset must give empty cells, not zeros.
    for (std::size_t i = 4; i <= 14; ++i)
        EXPECT_EQ(rows[1][i], "") << rows[0][i];
    EXPECT_EQ(rows[1][15], "3");
    const auto text = CsvFormat::text(rows);
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("\"time_utc\",", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
}

class ForecastCsvFile : public TemporaryHome { };

// The file of a real 240-hour blend, read back by Python's csv module: every number is the very
// double the blend holds, and absent values stay empty.
TEST_F(ForecastCsvFile, ReadsBackBitForBitWithPythonsCsvModule)
{
    const auto berlin = berlinBrightSky();
    const Date now = berlin.fetchedAt + Seconds(120);
    // A second source a little off the first, so the blend's medians are not simply its values.
    auto second = berlin;
    second.source = WeatherSource::metNorway;
    for (auto& point : second.points) {
        point.temperature += 0.1;
        if (point.humidity)
            *point.humidity *= 0.97;
    }
    const std::vector forecasts { berlin, second };
    const auto points = WeatherBlend::combine(forecasts, now, 240);
    // Keeps the loop below from passing on an empty or very short blend.
    ASSERT_GT(points.size(), 150u);

    const auto file = root() / "Weather-Forecast.csv";
    AnalysisExport::writeCSV(file, ForecastCsv::rows(points));
    // Prints the row count, then 16 tokens per data row. Hex floats lose no digits, and "-" stands
    // for an empty cell because the stream reads below skip blanks and would shift every later
    // value.
    const auto script = R"(
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
print(len(rows))
for row in rows[1:]:
    print(row[0], *[float.hex(float(c)) if c else "-" for c in row[1:15]], int(row[15]))
)";
    const auto result = ProcessRunner::runToEnd(
        "/usr/bin/python3", { "-c", script, file.string() }, std::nullopt, std::nullopt, 30, 16 << 20);
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.output);
    std::size_t count = 0;
    lines >> count;
    ASSERT_EQ(count, points.size() + 1);
    const auto csvRows = ForecastCsv::rows(points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        // Must keep the order of CSV columns 1 to 14, as cells are matched by position.
        const std::array<std::optional<double>, 14> values { p.temperature, p.low, p.high, p.apparentTemperature,
            p.rainMm, p.rainChance, p.windKph, p.gustKph, p.windDirection, p.humidity, p.pressureHpa, p.dewPointC,
            p.cloudPercent, p.clearSkyUV };
        std::string time;
        lines >> time;
        EXPECT_EQ(time, csvRows[i + 1][0]);
        for (std::size_t c = 0; c < values.size(); ++c) {
            std::string cell;
            lines >> cell;
            if (!values[c]) {
                EXPECT_EQ(cell, "-") << "row " << i << " column " << c;
                continue;
            }
            const double read = std::strtod(cell.c_str(), nullptr);
            // Comparing bits also tells -0.0 from 0.0, which == treats as equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(*values[c]))
                << "row " << i << " column " << c << ": " << cell;
        }
        int contributors = 0;
        lines >> contributors;
        EXPECT_EQ(contributors, p.contributors);
    }
}

} // namespace forecast_csv_tests
} // namespace tallyvane
