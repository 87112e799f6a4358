// The analysis page's exports: which file each workspace offers, its cells, and what Python's csv
// module reads back from the kit's saver.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MeterCore/ProcessRunner.h"
#include "Tallyvane/Kit/AnalysisExport.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisExport.h"
#include "Tallyvane/Models/Analysis/tests/AnalysisTestSupport.h"

namespace tallyvane {
namespace {

using namespace analysistest;

// Exports are checked on the parsed cells rather than the raw bytes, so quoting and escaping are
// proved by a reader that shares no code with the saver.
class AnalysisExportTest : public AnalysisTest {
protected:
    // Saves through the kit's saver into the test's folder and reads the file back with Python.
    CsvFormat::Rows saveAndRead(const ModelAnalysisExport::File& file)
    {
        const auto folder = root() / "exports";
        // One test may save twice, as with the Codex and then the Claude report; a folder that
        // already exists is no error here.
        std::filesystem::create_directories(folder);
        std::optional<QString> error;
        QString suggested;
        // The first callback stands in for the choice of a place: it notes the proposed name and
        // answers with a path in the test's folder. The second only runs to report a message, so
        // an empty `error` afterwards means that none came.
        AnalysisExport::saveCSV(file.name, file.rows,
            { [&](const QString& name) {
                 suggested = name;
                 return std::optional(folder / name.toStdString());
             },
                [&](const QString& message) { error = message; } });
        EXPECT_FALSE(error);
        EXPECT_EQ(suggested.toStdString(), file.name);
        // The models page's tests keep the reader.
        const std::string output = ProcessRunner::run("/usr/bin/python3",
            { (std::filesystem::path(__FILE__).parent_path() / "../../Page/tests/data/read_csv.py").string(),
                (folder / suggested.toStdString()).string() },
            std::nullopt, std::nullopt, 20, 1'000'000);
        return nlohmann::json::parse(output)["rows"].get<CsvFormat::Rows>();
    }
    // Read from the model at each call, so a changed report counts only after
    // `setAccountAnalysis`.
    ModelAccountAnalysis analysis() { return model().state().accountAnalysis; }
};

TEST_F(AnalysisExportTest, AllowancesOfTheWorkspaceInStoreOrder)
{
    // The quotes and the comma in the window name would split or garble the cell if the saver did
    // not escape them.
    QuotaObservation odd = row("Codex", "Model:\"Big\", fast", 42, ago(300));
    // Without an observation time the fourth cell must come out empty, while the fetch time beside
    // it is still written.
    odd.observedAt.reset();
    QuotaObservation texted = row("Claude", "7 days", 12.5, ago(200));
    texted.resetText = "=resets soon";
    texted.confirmed = false;
    frame().reload({ row("Claude", "5 hours", 33.3, ago(400), ahead(600)), odd, texted });
    frame().settings().setWorkspace("compare");
    ASSERT_TRUE(ModelAnalysisExport::canExportAnalysisCSV(frame(), analysis()));
    const auto file = ModelAnalysisExport::file(frame(), analysis());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "Model-Allowances.csv");
    const auto read = saveAndRead(*file);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0],
        (std::vector<std::string> {
            "provider", "window", "used_pct", "observed_utc", "fetched_utc", "reset_utc", "reset_text", "confirmed" }));
    EXPECT_EQ(read[1][0], "Claude") << "the store's order, not grouped by provider";
    EXPECT_EQ(read[1][2], "33.3");
    EXPECT_TRUE(read[1][5].ends_with("Z"));
    // The fetch time depends on the test's clock, so it is compared with the cell handed to the
    // saver. The whole number 42 is written with one decimal, as "42.0".
    EXPECT_EQ(read[2],
        (std::vector<std::string> { "Codex", "Model:\"Big\", fast", "42.0", "", file->rows[2][4], "", "", "true" }));
    EXPECT_EQ(read[3][6], "'=resets soon") << "a formula start is neutralised";
    EXPECT_EQ(read[3][7], "false");

    // Outside the compare workspace only the selected provider's rows.
    frame().settings().setWorkspace("analysis");
    // The header and the one Codex row; the two Claude rows drop out.
    EXPECT_EQ(ModelAnalysisExport::file(frame(), analysis())->rows.size(), 2u);
    frame().chooseProvider("Gemini");
    EXPECT_FALSE(ModelAnalysisExport::canExportAnalysisCSV(frame(), analysis()));
}

TEST_F(AnalysisExportTest, ActivityWorkspaceExportsTheProvidersOwnReport)
{
    // The clock at 10:00 UTC on 7 March.
    m_clock.advance(dateFromUnixSeconds(1'772'877'600) - now());
    ModelAccountAnalysis reported;
    // Of the three days, 28 February falls before the range and is left out. 8 March is kept
    // although the UTC clock still says 7 March.
    reported.codexActivity = CodexAccountActivity { now(),
        std::vector<ReportedTokenDay> { { "2026-02-28", 5 }, { "2026-03-01", 1'234'567 }, { "2026-03-08", 9 } },
        std::nullopt };
    // The times here run fetch, source, period start, but the exported cells run the other way: 5
    // March 10:00, 7 March 09:59, 7 March 10:00.
    reported.claudeProducts = ClaudeProductActivity { now(), now() - Seconds(60), now() - Seconds(2 * kDay),
        { { "code", "Claude Code", 66.7 }, { "chat", "Chat, \"web\"", 33.3 } }, false };
    model().setAccountAnalysis(reported);
    frame().settings().setWorkspace("activity");

    const auto codex = ModelAnalysisExport::file(frame(), analysis());
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->name, "Codex-Reported-Token-Days.csv");
    const auto days = saveAndRead(*codex);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[1], (std::vector<std::string> { "Codex", "2026-03-01", "1234567", "2026-03-07T10:00:00Z" }));
    EXPECT_EQ(days[2][1], "2026-03-08");

    frame().chooseProvider("Claude");
    // The reported period began two days ago, so a one-day range would show if the shares were
    // wrongly cut by it.
    m_defaults->set(ModelAnalysisSettings::kDaysKey, { 1.0 });
    const auto claude = ModelAnalysisExport::file(frame(), analysis());
    ASSERT_TRUE(claude);
    const auto shares = saveAndRead(*claude);
    ASSERT_EQ(shares.size(), 3u) << "every share whatever the day range";
    EXPECT_EQ(shares[0][2], "reported_weekly_share_pct");
    EXPECT_EQ(shares[2],
        (std::vector<std::string> { "Claude", "Chat, \"web\"", "33.3", "2026-03-05T10:00:00Z", "2026-03-07T09:59:00Z",
            "2026-03-07T10:00:00Z", "false" }));

    // The model still holds both reports here; an account such as "Claude · Team" must not be
    // offered the shares reported for "Claude".
    for (const char* other : { "Gemini", "Claude \u00b7 Team" }) {
        frame().chooseProvider(other);
        EXPECT_FALSE(ModelAnalysisExport::file(frame(), analysis())) << other;
        EXPECT_FALSE(ModelAnalysisExport::canExportAnalysisCSV(frame(), analysis())) << other;
    }
    // A Codex report whose days all lie outside the range offers nothing.
    reported.codexActivity->days = std::vector<ReportedTokenDay> { { "2026-01-01", 5 } };
    // `reported` is a local copy, so the edited days reach the export only through this call.
    model().setAccountAnalysis(reported);
    frame().chooseProvider("Codex");
    EXPECT_FALSE(ModelAnalysisExport::canExportAnalysisCSV(frame(), analysis()));
}

} // namespace
} // namespace tallyvane
