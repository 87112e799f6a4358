// The allowance CSV: which rows, their cells, the file name, and what Python's csv reads back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "MeterCore/ProcessRunner.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Models/Page/AllowanceCsv.h"

namespace tallyvane {
namespace {

const Date kFetched = dateFromUnixSeconds(1'797'090'060); // 2026-12-12T15:41:00Z

// Each row carries an edge case: no observation time, a time with a fraction of a second, and a
// window name that a spreadsheet would take for a formula.
std::vector<QuotaObservation> detailedRows()
{
    return {
        { "Codex", "5 hours", 12.5, std::nullopt, kFetched, std::nullopt, std::nullopt, false },
        { "Claude", "7 days", 42, kFetched - Seconds(60.4), kFetched, kFetched + Seconds(86'400), "x", true },
        { "Codex", "=HYPERLINK(\"http://x\")", 0.1 + 0.2, kFetched, kFetched, std::nullopt, std::nullopt, true },
    };
}

TEST(AllowanceCsv, RowsOfTheShownProviderInStoredOrder)
{
    // Without a kind the rows of all providers are kept, so the three observations and the header
    // make four.
    const auto summary = AllowanceCsv::rows(detailedRows(), std::nullopt);
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[0],
        (std::vector<std::string> {
            "provider", "window", "used_pct", "observed_utc", "fetched_utc", "reset_utc", "confirmed" }));
    EXPECT_EQ(
        summary[1], (std::vector<std::string> { "Codex", "5 hours", "12.5", "", "2026-12-12T15:41:00Z", "", "false" }));
    // 60.4 seconds before 15:41:00 is 15:39:59.6, and the cell shows 15:39:59: fractions are cut,
    // not rounded. A whole percentage keeps one decimal, so 42 reads "42.0".
    EXPECT_EQ(summary[2],
        (std::vector<std::string> { "Claude", "7 days", "42.0", "2026-12-12T15:39:59Z", "2026-12-12T15:41:00Z",
            "2026-12-13T15:41:00Z", "true" }));
    // The sum 0.1 + 0.2 is not exactly 0.3 as a double, and the cell must carry enough digits to
    // give the same double back.
    EXPECT_EQ(summary[3][2], "0.30000000000000004");

    const auto codex = AllowanceCsv::rows(detailedRows(), ModelKind::codex());
    ASSERT_EQ(codex.size(), 3u);
    EXPECT_EQ(codex[1][0], "Codex");
    EXPECT_EQ(codex[2][0], "Codex");
    EXPECT_EQ(AllowanceCsv::rows(detailedRows(), ModelKind::gemini()).size(), 1u) << "header only";

    EXPECT_EQ(AllowanceCsv::fileName(std::nullopt), "Model-Allowances.csv");
    EXPECT_EQ(AllowanceCsv::fileName(ModelKind::claude()), "Claude-Allowances.csv");
    EXPECT_EQ(AllowanceCsv::percentText(std::nan("")), "");
}

TEST(AllowanceCsv, SavedThroughTheKitAndReadBackWithPython)
{
    const auto folder = makeTemporaryFolder("tallyvane-allowance-");
    // An account label is part of the suggested name: the saver keeps it inside the folder.
    ModelKind::setClaudeAccounts({ { "team", "../../Team/\nEvil", std::nullopt } });
    const auto kind = ModelKind { "claude.team" };
    QString suggested;
    std::optional<QString> error;
    // These two callbacks take the place of the save dialog and the error message: the first
    // records the suggested name and answers with a path in the temporary folder.
    AnalysisExport::Panels panels {
        [&](const QString& name) {
            suggested = name;
            return std::optional(folder / name.toStdString());
        },
        [&](const QString& message) { error = message; },
    };
    // Taken while the test account is still set, because the accounts are cleared before the
    // comparisons below.
    const std::string name = kind.displayName();
    auto rows = detailedRows();
    // Only this row now belongs to the account, so the file should hold the header and one row.
    rows[2].provider = name;
    AnalysisExport::saveCSV(AllowanceCsv::fileName(kind), AllowanceCsv::rows(rows, kind), panels);
    // The accounts are shared by the whole process. They are cleared ahead of the first ASSERT,
    // which would leave the test at once and pass them on to later tests.
    ModelKind::setClaudeAccounts({});
    ASSERT_FALSE(error) << error->toStdString();
    EXPECT_FALSE(suggested.contains('/'));
    EXPECT_FALSE(suggested.contains('\n'));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("-Allowances.csv")));

    const std::string output = ProcessRunner::run("/usr/bin/python3",
        { std::string(TALLYVANE_TEST_DATA) + "/read_csv.py", (folder / suggested.toStdString()).string() },
        std::nullopt, std::nullopt, 20, 1'000'000);
    const auto read = nlohmann::json::parse(output)["rows"].get<CsvFormat::Rows>();
    std::filesystem::remove_all(folder);
    // Stops the test here on a wrong count, since the checks below index the second row.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1][0], name) << "its line feed kept inside the quotes";
    EXPECT_EQ(read[1][1], "'=HYPERLINK(\"http://x\")") << "the formula start is neutralised";
    EXPECT_EQ(read[1][6], "true");
}

} // namespace
} // namespace tallyvane
