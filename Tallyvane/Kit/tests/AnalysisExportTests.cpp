/*
 * Checks the export from the text of a CSV table to the file on disk. Tables of cases pin the
 * quoting, the suggested file names and the number format. The file tests each write into a
 * temporary folder of their own, and one has Python's csv module read the result, so the format is
 * judged by a second reader. Saving runs with panels made of lambdas, which stand for the user's
 * choice of a file and count the alerts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/AnalysisExport.h"

namespace tallyvane {
namespace {

// Binary mode keeps the line ends as they are on disk, which the tests compare byte for byte.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(CsvFormat, QuotesEveryFieldAndEndsEveryLine)
{
    // Quotes inside a field are doubled. A field that starts with =, @, +, -, a tab or a carriage
    // return gets an apostrophe in front, which keeps a spreadsheet from taking it as a formula,
    // unless the whole field is a number: "-1." and "+1e+5" stay as they are, while "-1e" and
    // "-inf" are marked. An empty table still gives one line feed.
    const std::vector<std::pair<CsvFormat::Rows, std::string>> cases {
        { { { "a\"b" } }, "\"a\"\"b\"\n" },
        // Commas, line breaks and tabs stay inside the quotes; other controls, the marks that
        // reorder text and invalid bytes are shown.
        { { { "a,b", "line\nbreak", "cr\r\nlf", "tab\there", "esc\x1b[2J", "bad\xff", "rlo\u202Eexe.txt",
              "\u00D8stfold\n\x07" "bell" } },
            "\"a,b\",\"line\nbreak\",\"cr\r\nlf\",\"tab\there\",\"esc\u241B[2J\",\"bad\uFFFD\",\"rlo<U+202E>exe.txt\","
            "\"\u00D8stfold\n\u2407bell\"\n" },
        { { { "" } }, "\"\"\n" },
        { { {} }, "\n" },
        { {}, "\n" },
        { { { "a", "b" }, { "c" } }, "\"a\",\"b\"\n\"c\"\n" },
        { { { "-12.5", "+3", "1e-3", "-0.0" } }, "\"-12.5\",\"+3\",\"1e-3\",\"-0.0\"\n" },
        { { { "-.5", "-1.", "-1e", "-.", "-inf", "+1e+5" } },
            "\"-.5\",\"-1.\",\"'-1e\",\"'-.\",\"'-inf\",\"+1e+5\"\n" },
        { { { "=SUM(A1)", "@cmd", "-2+3", "+x", "\tTab", "\rCR" } },
            "\"'=SUM(A1)\",\"'@cmd\",\"'-2+3\",\"'+x\",\"'\tTab\",\"'\rCR\"\n" },
    };
    for (const auto& [rows, expected] : cases)
        EXPECT_EQ(CsvFormat::text(rows), expected);

    // A line appended field by field reads as the table's.
    std::string line;
    // The expected text mixes the cases: the formula is marked, the negative number is not, and
    // the empty field keeps its quotes.
    CsvFormat::appendRow(line, { "=SUM(A1)", "-61.5", "a\"b", "" });
    EXPECT_EQ(line, CsvFormat::text({ { "=SUM(A1)", "-61.5", "a\"b", "" } }));
    EXPECT_EQ(line, "\"'=SUM(A1)\",\"-61.5\",\"a\"\"b\",\"\"\n");
}

TEST(CsvFormat, SuggestedFileNamesCannotLeaveTheFolder)
{
    // Slashes, backslashes and line breaks become dashes and leading dots are dropped, so
    // "../../etc/passwd" gives "-..-etc-passwd". A name with nothing left falls back to
    // export.csv, while commas and spaces stay.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "Weather-Forecast.csv", "Weather-Forecast.csv" },
        { "../../etc/passwd", "-..-etc-passwd" },
        { ".hidden.csv", "hidden.csv" },
        { "a\\b\nc.csv", "a-b-c.csv" },
        { "...", "export.csv" },
        { "", "export.csv" },
        { "Oslo, Norway.csv", "Oslo, Norway.csv" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CsvFormat::safeFileName(name), expected) << name;
}

class AnalysisExportFiles : public ::testing::Test {
protected:
    // Runs before each test, so no test finds another's files.
    void SetUp() override { m_folder = makeTemporaryFolder("tallyvane-csv-"); }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
};

// What Python's csv module reads back from a file we wrote.
nlohmann::json readBackWithPython(const std::filesystem::path& file)
{
    // The script's output has to be JSON: parse throws on anything else, which fails the calling
    // test.
    const std::string output
        = ProcessRunner::run("/usr/bin/python3", { std::string(TALLYVANE_TEST_DATA) + "/read_csv.py", file.string() },
            std::nullopt, std::nullopt, 20, 1'000'000);
    return nlohmann::json::parse(output);
}

TEST_F(AnalysisExportFiles, PythonsCsvReaderGetsTheRowsBack)
{
    const CsvFormat::Rows rows {
        { "Time", "Place", "Condition", "Temperature" },
        { "2025-12-11 14:00", "Oslo, Norway", "Light \"snow\"", "-3.5" },
        { "2025-12-11 15:00", "Line\nbreak", "", "12" },
        { "2025-12-11 16:00", "=HYPERLINK(\"x\")", "\u00D8stfold \u2014 fog", "0" },
    };
    const auto file = m_folder / "Weather-Forecast.csv";
    AnalysisExport::writeCSV(file, rows);
    const auto read = readBackWithPython(file);
    EXPECT_FALSE(read["bom"].get<bool>());
    CsvFormat::Rows expected = rows;
    // The apostrophe is part of the written text, so the reader returns it. It is the one
    // difference from the rows: "-3.5" is a number and stays unmarked.
    expected[3][1] = "'=HYPERLINK(\"x\")";
    EXPECT_EQ(read["rows"].get<CsvFormat::Rows>(), expected);
    // The rows hold no carriage return, so one found here would come from the line ends.
    EXPECT_EQ(readFile(file).find('\r'), std::string::npos);
}

TEST_F(AnalysisExportFiles, EmptyRowsWriteOneLineFeed)
{
    const auto file = m_folder / "empty.csv";
    AnalysisExport::writeCSV(file, {});
    EXPECT_EQ(readFile(file), "\n");
}

TEST_F(AnalysisExportFiles, SaveWritesTheChosenFileReplacingAnOldOne)
{
    const auto file = m_folder / "Traffic.csv";
    // Longer than the new text, so a file that was not truncated would show a leftover tail. The
    // temporary stream closes at the end of the statement, before the save.
    std::ofstream(file) << "old content that is longer than the new one";
    // The user's file keeps the mode it had: others could read it before and still can.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    QString offered;
    int alerts = 0;
    AnalysisExport::Panels panels {
        [&](const QString& name) -> std::optional<std::filesystem::path> {
            offered = name;
            return file;
        },
        [&](const QString&) { ++alerts; },
    };
    AnalysisExport::saveCSV("../Traffic.csv", { { "a", "b" } }, panels);
    // The panel is offered the cleaned name, but the file written is the one it returns.
    EXPECT_EQ(offered, "-Traffic.csv");
    EXPECT_EQ(readFile(file), "\"a\",\"b\"\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0644));
    EXPECT_EQ(alerts, 0);
}

TEST_F(AnalysisExportFiles, CancelWritesNothingAndAFailedWriteShowsAnAlert)
{
    int alerts = 0;
    QString message;
    // An empty result stands for a cancelled panel, which is not a failure and raises no alert.
    AnalysisExport::Panels cancelled { [](const QString&) { return std::nullopt; }, [&](const QString&) { ++alerts; } };
    AnalysisExport::saveCSV("x.csv", { { "a" } }, cancelled);
    EXPECT_EQ(alerts, 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));

    // The folder "gone" is not created, so the file cannot be opened for writing.
    const auto missingFolder = m_folder / "gone" / "x.csv";
    AnalysisExport::Panels failing { [&](const QString&) { return std::optional(missingFolder); },
        [&](const QString& text) {
            ++alerts;
            message = text;
        } };
    AnalysisExport::saveCSV("x.csv", { { "a" } }, failing);
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(message.contains("x.csv")) << message.toStdString();
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}

TEST(AnalysisNumber, FormatsWithAFullStopAndNoGrouping)
{
    // A missing value gives a dash whatever the decimals. -0.25 is exact in binary and so a true
    // tie at one decimal, which goes to the even digit: -0.2, not -0.3.
    const std::vector<std::tuple<std::optional<double>, int, std::string>> cases {
        { std::nullopt, 0, "\u2014" },
        { std::nullopt, 3, "\u2014" },
        { 12.345, 1, "12.3" },
        { 2.0, 0, "2" },
        { 1234.5, 2, "1234.50" },
        { -0.25, 1, "-0.2" },
        { 1e6, 0, "1000000" },
    };
    for (const auto& [value, decimals, expected] : cases)
        EXPECT_EQ(analysisNumber(value, decimals), expected);
}

} // namespace
} // namespace tallyvane
