/*
 * Hands one JSON value of 100,000 nested arrays to parsers and file readers and checks that they
 * turn it away within a bound on memory. A temporary home is filled first with sign-in, account
 * and session files that carry the value, so the readers that open files themselves meet it there.
 * A table then pairs a name with a closure that returns true on the expected refusal, and one loop
 * runs the table through a shared memory check. The files have to exist before that loop and are
 * removed after it.
 */
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <utime.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "ModelsCore/AccountAnalysisParser.h"
#include "ModelsCore/ClaudeAccounts.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/GeminiParser.h"
#include "ModelsCore/LocalUsageLedger.h"
#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"
#include "ModelsCore/QuotaParser.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

// A fixed clock on the day that the session log's folder path names, so the log's age does not
// depend on when the test runs.
const Date kDeepNow = dateFromUnixSeconds(1'772'368'200);

// Refused means the failure named (the area's own, or the guarded JSON reader's), never a value read
// out of the document.
template <class Failure> bool failsWith(const std::function<void()>& read)
{
    try {
        read();
        // Getting here means the document was accepted, which counts as no refusal. An exception
        // of an unrelated type is not caught and leaves the function, so it cannot pass for the
        // expected one.
        return false;
    } catch (const Failure&) {
        return true;
    }
}

void write(const fs::path& file, std::string_view text)
{
    fs::create_directories(file.parent_path());
    AppFiles::writeBytes(text, file);
}

} // namespace

// Every reader of a provider's answer and of the tools' own files, fed a value nested 100,000
// levels deep where the reader looks (a 200 KB line, under every size cap): refused without a
// crash and without building the levels.
TEST(ModelsDeepDocuments, AreRefusedWithBoundedMemory)
{
    const std::string deep = deepArrays(100'000);
    const auto home = makeTemporaryFolder("tallyvane-deep-");
    // The deep value takes the place of the token itself: the outer object is ordinary, and the
    // nesting starts only at the field the reader wants.
    write(home / ".claude/.credentials.json", R"({"claudeAiOauth": {"accessToken": )" + deep + "}}");
    write(home / ".claude-work/.claude.json", R"({"oauthAccount": {"emailAddress": )" + deep + "}}");
    write(home / ".config/claude-multiprofile/profiles.json", R"({"profiles": )" + deep + "}");
    write(home / "codex/auth.json", R"({"tokens": {"access_token": )" + deep + "}}");
    // One event line serves twice: with a newline as the session log on disk, and without it as
    // direct input to the line parser.
    const std::string tokenCount
        = R"({"type":"event_msg","payload":{"type":"token_count","rate_limits":)" + deep + "}}";
    const auto log = home / "codex/sessions/2026/03/01/rollout-1.jsonl";
    write(log, tokenCount + "\n");
    // A minute old, well inside the logs' eight days.
    const auto modified = time_t(unixSeconds(kDeepNow) - 60);
    const utimbuf times { modified, modified };
    ASSERT_EQ(::utime(log.c_str(), &times), 0);
    // The line parser reads up to kLinePadding bytes past a line, as the log reader leaves them.
    const std::string padded = tokenCount + std::string(LocalUsageLogReader::kLinePadding, ' ');
    // The view ends where the JSON ends, while the padding lies behind it in the same string.
    // `padded` has to outlive the view, since the view owns no bytes.
    const std::string_view line(padded.data(), tokenCount.size());

    struct EntryPoint {
        const char* name;
        std::function<bool()> refuses;
    };
    // The closures capture by reference and run only in the loop below, while the folder and the
    // strings still exist.
    const EntryPoint entryPoints[] = {
        { "Gemini batch answer",
            [&] { return failsWith<ProbeError>([&] { GeminiParser::parse(")]}'\n" + deep + "\n"); }); } },
        { "Codex rate limits",
            [&] { return failsWith<nlohmann::json::parse_error>([&] { QuotaParser::parse(deep); }); } },
        { "Codex account activity",
            [&] {
                return failsWith<nlohmann::json::parse_error>(
                    [&] { AccountAnalysisParser::codexActivity(deep, kDeepNow); });
            } },
        { "Codex allowance details",
            [&] {
                return failsWith<nlohmann::json::parse_error>(
                    [&] { AccountAnalysisParser::codexAllowanceDetails(deep, kDeepNow); });
            } },
        { "ChatGPT usage",
            [&] { return failsWith<nlohmann::json::parse_error>([&] { CodexUsage::parseUsage(deep, kDeepNow); }); } },
        { "Claude usage",
            [&] { return failsWith<nlohmann::json::parse_error>([&] { ClaudeUsage::parseUsage(deep); }); } },
        { "Claude sign-in file",
            [&] { return failsWith<ClaudeUsage::Failure>([&] { ClaudeUsage::loadToken(home); }); } },
        { "Codex sign-in file",
            [&] { return failsWith<CodexUsage::Failure>([&] { CodexUsage::credentials(home / "codex"); }); } },
        { "Claude accounts", [&] { return ClaudeAccounts::discover(home).empty(); } },
        { "Codex session log", [&] { return !CodexUsage::sessionLogReading(home / "codex", kDeepNow); } },
        { "usage log line",
            [&] {
                LocalUsageLineParser parser;
                LocalFileCursor cursor;
                LocalUsageLedger codex(LocalUsageTool::codex);
                LocalUsageLedger claude(LocalUsageTool::claude);
                parser.parseCodexLine(line, "session", cursor, codex);
                parser.parseClaudeLine(line, "session", claude);
                // Neither call has to throw here. Refusal means that both ledgers and the cursor
                // still equal newly built ones, so a half-read line that left a trace would fail.
                return codex == LocalUsageLedger(LocalUsageTool::codex)
                    && claude == LocalUsageLedger(LocalUsageTool::claude) && cursor == LocalFileCursor {};
            } },
    };
    for (const auto& entry : entryPoints) {
        // The check sits in a shared helper, so the trace is what tells which reader failed.
        SCOPED_TRACE(entry.name);
        expectRefusedWithBoundedMemory(entry.refuses, deep.size());
    }
    fs::remove_all(home);
}
