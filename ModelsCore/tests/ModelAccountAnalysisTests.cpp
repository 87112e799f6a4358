/*
 * Checks how an account analysis record travels to and from JSON. Literal texts go through a small
 * parsing helper, while the last test writes a filled record into a temporary home with the atomic
 * writer, then parses the stored bytes and compares members. Top-level members may be missing or
 * null and then read as absent, but a nested record that is present must be complete or the whole
 * read throws.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "ModelsCore/ModelAccountAnalysis.h"

using namespace tallyvane;
using nlohmann::json;

namespace {
ModelAccountAnalysis decode(const char* text)
{
    return json::parse(text).get<ModelAccountAnalysis>();
}
} // namespace

TEST(ModelAccountAnalysis, EmptyRecordIsAnEmptyObject)
{
    EXPECT_EQ(json(ModelAccountAnalysis {}).dump(), "{}");
    const auto empty = decode("{}");
    EXPECT_FALSE(
        empty.codexActivity || empty.codexDetails || empty.claudeProducts || empty.codexMessage || empty.claudeMessage);
}

TEST(ModelAccountAnalysis, OptionalMembersReadAsAbsentWhenMissingOrNull)
{
    const auto onlyMessage = decode(R"({"claudeMessage":"Claude’s product breakdown could not be validated."})");
    EXPECT_TRUE(onlyMessage.claudeMessage);
    EXPECT_FALSE(onlyMessage.codexActivity || onlyMessage.codexMessage);
    EXPECT_FALSE(decode(R"({"codexActivity":null,"codexMessage":null})").codexActivity);
}

TEST(ModelAccountAnalysis, ANestedRecordMissingARequiredMemberFailsTheWholeFile)
{
    // In the third text all members are named but windowStartedAt is null, so a null does not
    // stand in for a required nested date. The second text fails on a day that has a dateKey and
    // no token count, one level deeper.
    for (const char* broken :
        { R"({"codexActivity":{"days":[]}})", R"({"codexActivity":{"fetchedAt":1,"days":[{"dateKey":"2026-01-01"}]}})",
            R"({"claudeProducts":{"fetchedAt":1,"asOf":1,"windowStartedAt":null,"shares":[],"serverConfirmed":true}})",
            R"({"codexDetails":{"plan":"pro"}})" })
        EXPECT_ANY_THROW(decode(broken)) << broken;
}

using ModelAccountAnalysisFile = TemporaryHome;

TEST_F(ModelAccountAnalysisFile, StoredFiguresComeBackUnvalidatedThroughTheAtomicWriter)
{
    ModelAccountAnalysis analysis;
    // The half second checks that fractions of a date survive; 800'000'000.5 has an exact double
    // form, so plain equality works. The final nullopt is lifetimeTokens, which must be left out
    // of the file and not written as null.
    analysis.codexActivity = CodexAccountActivity { dateFromReferenceSeconds(800'000'000.5),
        std::vector { ReportedTokenDay { "2026-05-01", 1'200 } }, std::nullopt };
    // Shares that add up to 50 % are kept as stored: nothing is validated again on reading.
    analysis.claudeProducts = ClaudeProductActivity { dateFromReferenceSeconds(800'000'000),
        dateFromReferenceSeconds(799'990'000), dateFromReferenceSeconds(799'400'000),
        { ReportedUsageShare { "code", "Claude Code", 30 }, ReportedUsageShare { "chat", "Chat", 20 } }, true };
    analysis.codexMessage = ModelAccountAnalysis::kCodexRefreshFailed;
    const auto path = AppFiles::folder("cache") / ModelAccountAnalysis::kFileName;
    AppFiles::write(analysis, path);

    // The read is capped at 1 MiB, and value() throws, failing the test, if the file could not be
    // read.
    const json stored = json::parse(AppFiles::readBytes(path, 1 << 20).value());
    EXPECT_FALSE(stored["codexActivity"].contains("lifetimeTokens"));
    EXPECT_EQ(stored["codexActivity"]["fetchedAt"], 800'000'000.5);
    const auto back = stored.get<ModelAccountAnalysis>();
    EXPECT_EQ(back.codexActivity, analysis.codexActivity);
    EXPECT_EQ(back.claudeProducts, analysis.claudeProducts);
    EXPECT_EQ(back.codexMessage, analysis.codexMessage);
    EXPECT_FALSE(back.claudeMessage);
}
