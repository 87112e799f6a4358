/*
 * Runs the usage scanner over log folders made for each test and checks the ledger it fills. A
 * scan lists the logs, reads each one on from its stored cursor, and adds what it finds to
 * buckets, sessions, allowance rates and the set of counted messages. Since the ledger carries all
 * state from one scan to the next, many tests scan, change the folder and scan again with the same
 * ledger. Helpers further down build folder chains with very long paths, run code on a small stack
 * and run code without root rights.
 */
#include "ModelsCore/LocalUsageScanner.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/Dates.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"
#include "ModelsCore/tests/LocalUsageLogFixtures.h"

namespace tallyvane {
namespace {

using namespace fixtures;
using nlohmann::json;

// Every scan here gets its time from this constant and not from the clock, so the age of the dated
// lines, and with it what the retention drops, stays the same whenever the tests run.
const Date kNow = dateFromUnixSeconds(1'797'100'000); // 2026-12-12T16:26:40Z

std::int64_t turns(const LocalUsageLedger& ledger)
{
    // The ledger keeps turns per bucket, so the total is summed over the hours, projects, models
    // and sessions.
    std::int64_t sum = 0;
    for (const auto& [key, bucket] : ledger.buckets)
        sum += bucket.turns;
    return sum;
}

LocalUsageLedger scanned(LocalUsageTool tool, const LogFolder& folder, LocalUsageLedger ledger)
{
    // The ledger comes in by value: the caller's own copy stays as it was before the scan and can
    // be compared with the result.
    LocalUsageScanner::scan(tool, folder.path(), ledger, kNow);
    return ledger;
}

LocalUsageLedger scanned(LocalUsageTool tool, const LogFolder& folder)
{
    return scanned(tool, folder, LocalUsageLedger(tool));
}

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(TALLYVANE_TEST_DATA) + "/" + name, std::ios::binary);
    // The empty second iterator marks the end of the stream. A file that cannot be opened gives an
    // empty string, which then shows up as missing buckets in the test.
    return { std::istreambuf_iterator<char>(in), {} };
}

TEST(LocalUsageScanner, ReadsARealResumedCodexSession)
{
    LogFolder folder;
    const auto path = folder.write("2026/12/12/rollout-2026-12-12T13-16-27-01a26a65-d10c-7883-98db-5f21e9ef4ad6.jsonl",
        fixture("codex-resumed-session.jsonl"));
    const auto ledger = scanned(LocalUsageTool::codex, folder);

    // Two turns whose running totals are 11,667 and 23,334: each adds 11,667, not the running sum.
    ASSERT_EQ(ledger.buckets.size(), 1u);
    const auto& bucket = ledger.buckets.begin()->second;
    EXPECT_EQ(bucket.tokens, 23'334);
    EXPECT_EQ(bucket.turns, 2);
    EXPECT_EQ(bucket.model, "gpt-5.5");
    EXPECT_EQ(bucket.project, "ccproj");
    EXPECT_EQ(bucket.session, "01a26a65-d10c-7883-98db-5f21e9ef4ad6");
    // The three parts must add up to the total, so no token is lost or counted in two parts.
    EXPECT_EQ(bucket.cached + bucket.fresh + bucket.output, bucket.tokens);
    EXPECT_EQ(ledger.sessions.at(bucket.session).tokens, 23'334);

    // Both samples fall into one time hour and one reset hour: the later one is kept.
    ASSERT_EQ(ledger.rates.size(), 1u);
    const auto& rate = ledger.rates.begin()->second;
    EXPECT_EQ(rate.used, 42.0);
    EXPECT_EQ(rate.windowMinutes, 300);
    EXPECT_EQ(unixSeconds(rate.reset), 1'797'092'202);
    // The cursor stands at the end of the file and the last running total is kept with it. A later
    // scan needs both: the offset to skip what was read, the total to work out the next increment.
    EXPECT_EQ(ledger.files.at(path).offset, std::filesystem::file_size(path));
    EXPECT_EQ(ledger.files.at(path).previousTotal, 23'334);
}

TEST(LocalUsageScanner, CountsARealClaudeMessageOnceThoughItStandsOnThreeLines)
{
    LogFolder folder;
    folder.write("-var-tmp-ccproj/d9e8b35e-0edb-448d-8b33-f7ed7b74c679.jsonl", fixture("claude-tool-turn.jsonl"));
    const auto ledger = scanned(LocalUsageTool::claude, folder);

    EXPECT_EQ(turns(ledger), 2);
    // The two messages have 19,722 and 21,323 tokens, 41,045 together. Counting each line instead
    // of each message would give more, as one message is repeated on several lines.
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), (3 + 412 + 19'211 + 96) + (2'095 + 15'120 + 4'096 + 12));
    const auto mix = ledger.tokenMix(dateFromUnixSeconds(0));
    // Only 19,211 and 4,096 are cached tokens, 23,307 in all; the 412 and 15,120 are part of the
    // total but not of the cached share.
    EXPECT_EQ(mix.cached, 19'211 + 4'096);
    EXPECT_EQ(mix.output, 96 + 12);
    const auto& session = ledger.sessions.at("d9e8b35e-0edb-448d-8b33-f7ed7b74c679");
    EXPECT_FALSE(session.branch) << "HEAD is no branch";
    EXPECT_EQ(session.project, "ccproj");
    EXPECT_EQ(ledger.seenMessages.size(), 2u);
}

// The running totals one session reports, in file order, and the tokens and turns that must come
// out of them.
struct CodexTotalsCase {
    std::vector<long> totals;
    std::int64_t tokens;
    std::int64_t turns;
};

class CodexRunningTotals : public testing::TestWithParam<CodexTotalsCase> { };

TEST_P(CodexRunningTotals, CountIncrementsNotRepeats)
{
    LogFolder folder;
    // The lines share one timestamp and one model, so the totals alone decide what is counted.
    std::string bytes = line(codexTurnContext("gpt-5.5"));
    for (const long total : GetParam().totals)
        bytes += line(codexTokenCount("2026-12-12T10:10:00.000Z", total));
    folder.write("s.jsonl", bytes);
    const auto ledger = scanned(LocalUsageTool::codex, folder);
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), GetParam().tokens);
    EXPECT_EQ(turns(ledger), GetParam().turns);
}

// In the first case the increments are 100, 150, 0 and 150, which makes 400 tokens in 3 turns. In
// the second, 50 is below 400, so it is taken as a new count and added whole: 450. A total of zero
// brings no increment and therefore no turn.
INSTANTIATE_TEST_SUITE_P(LocalUsageScanner, CodexRunningTotals,
    testing::Values(CodexTotalsCase { { 100, 250, 250, 400 }, 400, 3 }, // a repeated total adds no turn
        CodexTotalsCase { { 400, 50 }, 450, 2 }, // a restarted total counts from zero
        CodexTotalsCase { { 0, 0 }, 0, 0 }));

TEST(LocalUsageScanner, SplitsACodexIncrementByTheLastTurnsShares)
{
    LogFolder folder;
    folder.write("split.jsonl",
        line(codexTurnContext("gpt-5.5"))
            + line(codexTokenCount("2026-12-12T10:10:00.000Z", 1'000,
                { { "input_tokens", 800 }, { "cached_input_tokens", 600 }, { "output_tokens", 200 } }))
            + line(codexTokenCount("2026-12-12T11:10:00.000Z", 2'000)));
    const auto ledger = scanned(LocalUsageTool::codex, folder);
    // The key starts with the hours since 1970: 20,799 days * 24 + 10 = 499,186 for 10:10 on that
    // day. The project is the last part of the default folder "/home/u/work/api", and the session
    // is the file name without its ending. Input includes cached tokens, so fresh is 800 - 600 =
    // 200.
    const auto first = ledger.buckets.at(LocalUsageLedger::bucketKey(499'186, "api", "gpt-5.5", "split"));
    EXPECT_EQ(std::tuple(first.cached, first.output, first.fresh), std::tuple(600, 200, 200));
    // The second line has no split of its own. Its increment of 1,000 is counted as fresh, and the
    // shares of the line before are not used again.
    const auto second = ledger.buckets.at(LocalUsageLedger::bucketKey(499'187, "api", "gpt-5.5", "split"));
    EXPECT_EQ(std::tuple(second.cached, second.output, second.fresh), std::tuple(0, 0, 1'000));
}

TEST(LocalUsageScanner, KeepsTheCodexModelAndFolderOfTheSession)
{
    LogFolder folder;
    // This line names a folder but no model. The first count can therefore be given to the project
    // "tool", its trailing slash ignored, but only to "Unknown model".
    json sessionMeta = { { "timestamp", "2026-12-12T10:00:00Z" }, { "type", "session_meta" },
        { "payload", { { "cwd", "/srv/tool/" } } } };
    folder.write("m.jsonl",
        line(sessionMeta) + line(codexTokenCount("2026-12-12T10:01:00Z", 10))
            + line(codexTurnContext("gpt-5.5", "/srv/tool")) + line(codexTokenCount("2026-12-12T10:02:00Z", 30))
            + line(codexTurnContext("", "/srv/tool")) + line(codexTokenCount("2026-12-12T10:03:00Z", 60)));
    const auto ledger = scanned(LocalUsageTool::codex, folder);
    // The totals 10, 30 and 60 give increments of 10, 20 and 30. The first comes before any model
    // is named; the other two both go to "gpt-5.5" and make 50.
    EXPECT_EQ(ledger.buckets.at(LocalUsageLedger::bucketKey(499'186, "tool", "Unknown model", "m")).tokens, 10);
    EXPECT_EQ(ledger.buckets.at(LocalUsageLedger::bucketKey(499'186, "tool", "gpt-5.5", "m")).tokens, 50)
        << "an empty model keeps the one before";
}

TEST(LocalUsageScanner, RecordsOnlyValidCodexAllowanceSamplesButCountsTheirTokens)
{
    LogFolder folder;
    auto withRate = [](const std::string& time, long total, double used, double resetsAt) {
        auto object = codexTokenCount(time, total);
        // The window of 300.9 minutes shows that the fraction is cut off and not rounded: 300 is
        // stored.
        object["payload"]["rate_limits"]
            = { { "primary", { { "used_percent", used }, { "resets_at", resetsAt }, { "window_minutes", 300.9 } } } };
        return line(object);
    };
    // A use of 100.5 percent is out of range and leaves no sample, while exactly 100 is still
    // valid. Both lines add their 10 tokens, because a bad sample does not spoil the count beside
    // it.
    folder.write("r.jsonl",
        withRate("2026-12-12T10:10:00Z", 10, 100.5, 1'797'100'000)
            + withRate("2026-12-12T11:10:00Z", 20, 100, 1'797'103'600));
    const auto ledger = scanned(LocalUsageTool::codex, folder);
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 20);
    ASSERT_EQ(ledger.rates.size(), 1u);
    EXPECT_EQ(ledger.rates.begin()->second.used, 100);
    EXPECT_EQ(ledger.rates.begin()->second.windowMinutes, 300);
}

TEST(LocalUsageScanner, ClaudeLinesWithoutIdentifiersCountEveryTimeAndTheFirstRealBranchSticks)
{
    LogFolder folder;
    auto onBranch = [](json object, const std::string& branch) {
        object["gitBranch"] = branch;
        return line(object);
    };
    const auto usage = claudeUsage(1, 2, 3, 4);
    // The first three lines have no message id and count each time, even the one with a request
    // id. The last two share the id "m1" and count once although they have no request id, so 4
    // turns remain. For the branch, "HEAD" is passed over, "main" is taken, and the later
    // "feature" does not replace it.
    folder.write("p/a.jsonl",
        onBranch(claudeLine("2026-12-12T10:00:00.5Z", "", "", usage), "HEAD")
            + onBranch(claudeLine("2026-12-12T10:01:00Z", "", "", usage), "main")
            + onBranch(claudeLine("2026-12-12T10:02:00Z", "", "r1", usage), "feature")
            + line(claudeLine("2026-12-12T10:03:00Z", "m1", "", usage))
            + line(claudeLine("2026-12-12T10:04:00Z", "m1", "", usage)));
    const auto ledger = scanned(LocalUsageTool::claude, folder);
    EXPECT_EQ(turns(ledger), 4);
    EXPECT_EQ(ledger.sessions.at("s1").branch, "main");
    EXPECT_EQ(ledger.sessions.at("s1").project, "app");
}

TEST(LocalUsageScanner, SkipsClaudeLinesWithoutAReadableTimestampOrTokens)
{
    LogFolder folder;
    auto numericTime = claudeLine("x", "m1", "r1", claudeUsage(5, 0, 0, 5));
    // A number in place of the text form is not accepted as a timestamp, even though it could be
    // read as seconds.
    numericTime["timestamp"] = 1'797'000'000;
    auto user = claudeLine("2026-12-12T10:00:00Z", "m2", "r2", claudeUsage(5, 0, 0, 5));
    user["type"] = "user";
    // The broken line holds both words, so that a filter looking for them lets it through to the
    // JSON parsing. The first "m3" line has no tokens but still marks the message as counted, so
    // the second one, with 10 tokens, is taken for a repeat and adds nothing.
    folder.write("p/a.jsonl",
        line(numericTime) + line(user) + "{not json \"usage\" \"assistant\"\n"
            + line(claudeLine("2026-12-12T10:00:00Z", "m3", "r3", claudeUsage(0, 0, 0, 0)))
            + line(claudeLine("2026-12-12T10:00:00Z", "m3", "r3", claudeUsage(5, 0, 0, 5))));
    const auto ledger = scanned(LocalUsageTool::claude, folder);
    EXPECT_TRUE(ledger.isEmpty()) << "a message of no tokens is still remembered as counted";
    EXPECT_TRUE(ledger.seenMessages.contains("m3|r3"));
    // Skipped lines are used up as well: the cursor reaches the end, and the next scan does not
    // look at them again.
    EXPECT_EQ(ledger.files.begin()->second.offset, std::filesystem::file_size(folder.path() / "p/a.jsonl"));
}

TEST(LocalUsageScanner, CountsAMessageCopiedIntoAnotherFileOnce)
{
    LogFolder folder;
    const auto copied = line(claudeLine("2026-12-12T10:00:00Z", "m1", "r1", claudeUsage(10, 0, 0, 0)));
    // Both files hold the same message and request ids, so the copy adds nothing: 10 for "m1" and
    // 1 for "m2" make 11. The set of counted messages belongs to the ledger and not to a single
    // file.
    folder.write("p/first.jsonl", copied);
    folder.write(
        "p/resumed.jsonl", copied + line(claudeLine("2026-12-12T10:05:00Z", "m2", "r2", claudeUsage(1, 0, 0, 0))));
    EXPECT_EQ(scanned(LocalUsageTool::claude, folder).totalTokens(dateFromUnixSeconds(0)), 11);
}

TEST(LocalUsageScanner, ReadsOnlyWhatWasAppendedAndHoldsBackAnUnfinishedLine)
{
    LogFolder folder;
    const auto first = line(claudeLine("2026-12-12T10:00:00Z", "m1", "r1", claudeUsage(10, 0, 0, 0)));
    const auto second = line(claudeLine("2026-12-12T10:05:00Z", "m2", "r2", claudeUsage(5, 0, 0, 0)));
    // The first 40 characters of the second line carry no line break, which is what a scan sees
    // while the tool is still writing.
    const auto path = folder.write("p/a.jsonl", first + second.substr(0, 40));

    auto ledger = scanned(LocalUsageTool::claude, folder);
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 10);
    // The cursor stays at the start of the half line and not at the end of the file. Were it moved
    // on, the next scan would begin in the middle of a JSON object and lose the turn.
    EXPECT_EQ(ledger.files.at(path).offset, first.size());

    // Unchanged: nothing but the scan time moves, and the half line is held back again.
    auto again = ledger;
    LocalUsageScanner::scan(LocalUsageTool::claude, folder.path(), again, kNow + Seconds(60));
    EXPECT_EQ(again.scannedAt, kNow + Seconds(60));
    // The scan time is put back so that the comparison covers the rest of the ledger.
    again.scannedAt = ledger.scannedAt;
    EXPECT_EQ(again, ledger);

    folder.append("p/a.jsonl", second.substr(40));
    // The ledger goes in again: 10 tokens from the first scan stay, and the completed line adds 5.
    ledger = scanned(LocalUsageTool::claude, folder, ledger);
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 15);
    EXPECT_EQ(turns(ledger), 2);
    EXPECT_EQ(ledger.files.at(path).offset, first.size() + second.size());
}

// A log named in another encoding than UTF-8: the ledger of every later scan still saves, and the
// saved one, read back, goes on from its cursor.
TEST(LocalUsageScanner, LedgerOfALogNotNamedInUtf8SavesAndGoesOn)
{
    LogFolder folder;
    // The "/" and "." right behind the escapes matter, since a hex digit there would be read as
    // part of the escape. Neither makes valid UTF-8 after the byte E9.
    const std::string name = "proj\xE9/rollout-caf\xE9.jsonl";
    const auto path = folder.write(
        name, line(codexTurnContext("gpt-5.5")) + line(codexTokenCount("2026-12-12T10:10:00.000Z", 100)));
    auto ledger = scanned(LocalUsageTool::codex, folder);
    ASSERT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 100);
    // The saved running total must survive the round trip. From 100 the totals add 50 and then
    // 250, so the ledger always equals the last total; reading the file from its start again would
    // count the earlier tokens twice.
    for (const long total : { 150L, 400L }) {
        std::string saved;
        // dump() throws by default on a string that is not valid UTF-8, so a raw path in the
        // ledger would fail here.
        ASSERT_NO_THROW(saved = json(ledger).dump());
        auto reloaded = ledgerFromJson(json::parse(saved));
        EXPECT_EQ(reloaded, ledger);
        folder.append(name, line(codexTokenCount("2026-12-12T10:20:00.000Z", total)));
        ledger = scanned(LocalUsageTool::codex, folder, std::move(reloaded));
        EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), total) << "read on from the saved cursor";
        EXPECT_TRUE(ledger.files.contains(path));
    }
}

TEST(LocalUsageScanner, RebuildsWhenAFileWasReplacedByAShorterOne)
{
    LogFolder folder;
    folder.write("a.jsonl", line(codexTurnContext("gpt-5.5")) + line(codexTokenCount("2026-12-12T10:10:00Z", 500)));
    folder.write("b.jsonl", line(codexTurnContext("gpt-5.5")) + line(codexTokenCount("2026-12-12T10:10:00Z", 70)));
    auto ledger = scanned(LocalUsageTool::codex, folder);
    ASSERT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 570);

    // Rotated: the new file starts a new running total and is shorter than the cursor.
    folder.write("a.jsonl", line(codexTokenCount("2026-12-12T11:10:00Z", 9)));
    ledger = scanned(LocalUsageTool::codex, folder, ledger);
    // The cursor lies behind the end of the new file, which shows that the old content is gone.
    // Starting over gives 9 + 70 = 79; adding to the old counts would keep the 500 of a log that
    // was replaced.
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 79) << "every file is read again from the start";
    EXPECT_EQ(ledger.files.size(), 2u);
}

TEST(LocalUsageScanner, KeepsTheCountsAndCursorOfADeletedFile)
{
    LogFolder folder;
    const auto path = folder.write(
        "gone.jsonl", line(codexTurnContext("gpt-5.5")) + line(codexTokenCount("2026-12-12T10:10:00Z", 500)));
    auto ledger = scanned(LocalUsageTool::codex, folder);
    std::filesystem::remove(path);
    // A log that is gone is different from one that got shorter: it causes no rebuild, since
    // reading the folder again would lose its 500 tokens for good.
    ledger = scanned(LocalUsageTool::codex, folder, ledger);
    EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), 500);
    EXPECT_TRUE(ledger.files.contains(path));
}

TEST(LocalUsageScanner, ReadsOnlyRegularJsonlFilesAnywhereBelowTheFolder)
{
    LogFolder folder;
    // Without ids each copy of this line counts, so a file read by mistake would show up as an
    // extra turn and could not hide behind the check for repeated messages.
    const auto content = line(claudeLine("2026-12-12T10:00:00Z", "", "", claudeUsage(1, 0, 0, 0)));
    folder.write(".hidden/deep/a.jsonl", content);
    folder.write("b.JSONL", content);
    folder.write("c.jsonl.bak", content);
    // The target does not end in ".jsonl", so it can only be reached through the link, and the
    // link itself is no regular file. The ending is compared with its case, which leaves out
    // "b.JSONL".
    const auto target = folder.write("outside/d.txt", content);
    std::filesystem::create_symlink(target, folder.path() / "link.jsonl");
    const auto ledger = scanned(LocalUsageTool::claude, folder);
    EXPECT_EQ(turns(ledger), 1);
    ASSERT_EQ(ledger.files.size(), 1u);
    EXPECT_EQ(ledger.files.begin()->first, (folder.path() / ".hidden/deep/a.jsonl").string());
}

// Runs `work` on a thread whose stack holds `stackBytes`; false when no such thread could start.
bool runOnSmallStack(std::size_t stackBytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    // The call refuses a size below the system's minimum; then no thread is started and the caller
    // gets false.
    const bool sized = ::pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    pthread_t thread;
    // A thread takes a plain function and a void pointer, so the lambda captures nothing and gets
    // `work` by its address. The join below keeps that address valid for as long as the thread
    // runs.
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started
        = sized && ::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
    ::pthread_attr_destroy(&attributes);
    return started && ::pthread_join(thread, nullptr) == 0;
}

// A chain of folders below `root` ("d" `levels` times, or the names given), made and removed
// relative to each other, holding one log "a.jsonl": its path may be longer than the kernel takes
// whole.
class DeepChain {
public:
    DeepChain(const std::filesystem::path& root, int levels, const std::string& log)
        : DeepChain(root, std::vector<std::string>(std::size_t(levels), "d"), log)
    {
    }
    DeepChain(const std::filesystem::path& root, std::vector<std::string> names, const std::string& log)
        : m_root(root)
        , m_names(std::move(names))
    {
        // Each step opens the new folder relative to its parent and then lets the parent go, so a
        // call names only one folder, however long the whole path has become. After a failure `at`
        // is -1, the calls behind the loop fail on it, and made() stays false.
        int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const auto& name : m_names) {
            if (at < 0)
                break;
            ::mkdirat(at, name.c_str(), 0700);
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
            // The path is relative to the root and ends in "/", which counts as one byte per level
            // in the length checks of the tests.
            m_path += name + "/";
        }
        const int file = ::openat(at, "a.jsonl", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // A log written only in part counts as not made, so a test stops at its check of made()
        // and does not blame the scanner.
        m_made = file >= 0 && ::write(file, log.data(), log.size()) == ssize_t(log.size());
        ::close(file);
        ::close(at);
    }
    ~DeepChain()
    {
        // Folder by folder from the deepest, each relative to its parent.
        std::vector<int> chain { ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
        for (const auto& name : m_names) {
            const int next = ::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                break;
            chain.push_back(next);
        }
        ::unlinkat(chain.back(), "a.jsonl", 0);
        // The list starts with the root, so it is one longer than the names. With the names x and
        // y it holds root, x and y: y is closed and then removed by names[1] in chain[1], which is
        // x, and after that x by names[0] in the root. A folder must be empty to be removed, hence
        // the order from the deepest up.
        for (; chain.size() > 1; chain.pop_back()) {
            ::close(chain.back());
            ::unlinkat(chain[chain.size() - 2], m_names[chain.size() - 2].c_str(), AT_REMOVEDIR);
        }
        ::close(chain.back());
    }
    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_names;
    std::string m_path;
    bool m_made = false;
};

// 3,000 folders deep, a path of 6,000 bytes where the kernel takes 4,096 at once, walked on a 64 KiB
// stack: a walker that recursed per level would need far more than 21 bytes a level.
TEST(LocalUsageScanner, FindsAndReadsLogsDeeperThanAPathCanNameWithoutRecursion)
{
    LogFolder folder;
    // Declared after the folder and so destroyed before it: the chain is taken down first, and
    // LogFolder then removes what remains.
    const DeepChain deep(
        folder.path(), 3'000, line(claudeLine("2026-12-12T10:00:00Z", "", "", claudeUsage(1, 0, 0, 0))));
    ASSERT_TRUE(deep.made());
    // Makes sure that the path really is too long for one call; otherwise the test would pass
    // without testing anything.
    ASSERT_GT((folder.path() / deep.path()).string().size(), std::size_t(PATH_MAX));
    std::map<std::string, std::uint64_t> files;
    std::vector<std::string> unreadable;
    // Only the listing runs on the small stack. The assert also fails if the thread could not be
    // started, so a walk that never ran is not taken for a good one.
    ASSERT_TRUE(runOnSmallStack(64 * 1024, [&] { files = listLogFiles(folder.path(), &unreadable); }));
    EXPECT_TRUE(unreadable.empty());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, (folder.path() / deep.path() / "a.jsonl").string());
    LocalUsageLedger ledger(LocalUsageTool::claude);
    // The scan opens the log as well, which the listing alone does not prove; an empty result
    // means that no path was reported as unreadable.
    EXPECT_TRUE(LocalUsageScanner::scan(LocalUsageTool::claude, folder.path(), ledger, kNow).empty());
    EXPECT_EQ(turns(ledger), 1);
}

// A folder whose path, with the "/" the walk puts after it, is as long as the kernel takes whole
// (4,096 bytes), one byte shorter or one longer: its log is found every time.
TEST(LocalUsageScanner, FindsTheLogOfAFolderWhosePathEndsAtTheKernelsLimit)
{
    // PATH_MAX is 4,096 and includes the null byte at the end, so 4,095 characters are the longest
    // path a call takes. The three lengths lie just at and beyond that edge.
    for (const std::size_t length : { std::size_t(PATH_MAX) - 1, std::size_t(PATH_MAX), std::size_t(PATH_MAX) + 1 }) {
        SCOPED_TRACE(length);
        LogFolder folder;
        // The added byte is the "/" between the folder and the first name.
        const std::size_t base = folder.path().string().size() + 1;
        std::vector<std::string> names;
        for (std::size_t used = base; used < length;) {
            const std::size_t left = length - used; // bytes for the names and their "/"
            // Names stay at 200 bytes or less, below the usual limit of 255, and the last one
            // fills the rest exactly. Taking left - 3 avoids a rest of one byte, which would need
            // an empty name: with 202 bytes left, a name of 200 and its "/" would leave 1, while
            // 199 and its "/" leave 2, enough for a name of one byte.
            const std::size_t size = left - 1 <= 200 ? left - 1 : std::min<std::size_t>(200, left - 3);
            names.emplace_back(size, 'x');
            used += size + 1;
        }
        const DeepChain chain(
            folder.path(), names, line(claudeLine("2026-12-12T10:00:00Z", "", "", claudeUsage(1, 0, 0, 0))));
        ASSERT_TRUE(chain.made());
        // The length includes the "/" at the end, as the names were sized with it.
        ASSERT_EQ((folder.path() / chain.path()).string().size(), length);
        std::vector<std::string> unreadable;
        const auto files = listLogFiles(folder.path(), &unreadable);
        EXPECT_TRUE(unreadable.empty());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, (folder.path() / chain.path()).string() + "a.jsonl");
    }
}

// Runs `work` as a user who may not read what only its owner may: in a child process as "nobody"
// when this one is root (for whom mode 000 means nothing), else here. What `work` returned; no
// value where root cannot become nobody (a user namespace that maps no such user), with the step
// that failed and why in `whyNot`.
std::optional<std::string> withoutPrivileges(const std::function<std::string()>& work, std::string& whyNot)
{
    if (::geteuid() != 0)
        return work();
    int pipe[2];
    // A failed pipe comes back as an ordinary result, so the caller's comparison fails and the
    // test is not skipped.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "no pipe";
    // Differs from the 0 and 1 the child uses otherwise, so the parent can tell a failed change of
    // user from a finished run.
    constexpr int kCannotDrop = 3;
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups and group id can only be changed while the process is still
        // root, so the user id goes last. The chain stops at the first step that fails and keeps
        // its name.
        const char* failed = ::setgroups(0, nullptr) != 0 ? "setgroups"
            : ::setgid(65534) != 0                        ? "setgid(65534)"
            : ::setuid(65534) != 0                        ? "setuid(65534)"
                                                          : nullptr;
        // Saved at once, because building the string below may change errno.
        const int error = errno;
        const std::string result = failed ? std::string(failed) + ": " + std::strerror(error) : work();
        // Result and reason for failure take the same way through the pipe; the exit code tells
        // the parent which one it got. The child leaves with _exit, so the exit handlers and
        // buffered output it inherited from the test program do not run a second time.
        const bool written = ::write(pipe[1], result.data(), result.size()) == ssize_t(result.size());
        ::_exit(failed ? kCannotDrop : written ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string result;
    char chunk[4096];
    // The loop ends when no write end is open any more, which is why the parent closed its own one
    // first. Reading comes before waiting: a child whose result fills the pipe would block, and
    // both would wait for each other.
    for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, std::size_t(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        whyNot = result;
        return std::nullopt;
    }
    return result;
}

// A log another user left (mode 000 after the tool ran with sudo) and a folder that cannot be
// entered are skipped and named; every other log is counted, one thread or several.
TEST(LocalUsageScanner, SkipsAndNamesALogOrFolderThatCannotBeReadAndCountsTheRest)
{
    LogFolder folder;
    const auto usage = line(claudeLine("2026-12-12T10:00:00Z", "", "", claudeUsage(1, 0, 0, 0)));
    folder.write("a/one.jsonl", usage);
    // Two lines and not one, so that a locked log read by mistake would give 4 turns and not 2.
    const auto locked = folder.write("a/locked.jsonl", usage + usage);
    folder.write("b/two.jsonl", usage);
    folder.write("shut/three.jsonl", usage);
    // The modes are taken away only after the files are written, as write() could not create a log
    // in a closed folder.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::filesystem::permissions(folder.path() / "shut", std::filesystem::perms::none);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (entry.is_directory() && entry.path().filename() != "shut")
            std::filesystem::permissions(entry.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    // The unprivileged reader must reach the folder at all.
    for (auto above = folder.path().parent_path(); ::geteuid() == 0 && above != above.root_path();
         above = above.parent_path())
        if ((std::filesystem::status(above).permissions() & std::filesystem::perms::others_exec)
            == std::filesystem::perms::none)
            GTEST_SKIP() << above << " is closed to other users";
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        std::string whyNot;
        const auto result = withoutPrivileges(
            [&] {
                // The ledger is made inside the function because that may run in a child process,
                // whose memory the parent never sees. Only the returned text comes back, so it has
                // to carry both the turns and the paths.
                LocalUsageLedger ledger(LocalUsageTool::claude);
                const auto unreadable
                    = LocalUsageScanner::scan(LocalUsageTool::claude, folder.path(), ledger, kNow, threads);
                std::string text = "turns " + std::to_string(turns(ledger));
                for (const auto& path : unreadable)
                    text += "\n" + path;
                return text;
            },
            whyNot);
        if (!result)
            GTEST_SKIP() << "root here cannot become another user, for whom the modes would count (" << whyNot << ")";
        // The two readable logs give one turn each. The locked file is listed before the closed
        // folder, and a folder is named with a "/" at its end.
        EXPECT_EQ(*result, "turns 2\n" + locked + "\n" + (folder.path() / "shut").string() + "/");
    }
    // Opens the folder again, since LogFolder has to list it in order to remove it.
    std::filesystem::permissions(folder.path() / "shut", std::filesystem::perms::owner_all);
}

TEST(LocalUsageScanner, FailsWithoutChangesWhenTheFolderCannotBeListed)
{
    LogFolder folder;
    LocalUsageLedger ledger(LocalUsageTool::claude);
    // A cursor set beforehand gives the ledger something to lose; an empty one would look
    // unchanged even after being cleared.
    ledger.files["x"].offset = 3;
    const auto before = ledger;
    EXPECT_THROW(LocalUsageScanner::scan(LocalUsageTool::claude, folder.path() / "missing", ledger, kNow),
        std::filesystem::filesystem_error);
    EXPECT_EQ(ledger, before);
}

TEST(LocalUsageScanner, ForgetsCountedMessagesWithTheDataTheyCounted)
{
    LogFolder folder;
    // This line is 164 days older than the scan time and the other one 11 days, so the retention
    // ends somewhere between them. Keeping the key of a message whose counts are dropped would
    // only let the set grow.
    folder.write("p/old.jsonl", line(claudeLine("2026-07-01T10:00:00Z", "old", "r", claudeUsage(1, 0, 0, 0))));
    folder.write("p/new.jsonl", line(claudeLine("2026-12-01T10:00:00Z", "new", "r", claudeUsage(1, 0, 0, 0))));
    const auto ledger = scanned(LocalUsageTool::claude, folder);
    EXPECT_FALSE(ledger.seenMessages.contains("old|r"));
    EXPECT_TRUE(ledger.seenMessages.contains("new|r"));
    EXPECT_EQ(ledger.files.size(), 2u) << "cursors stay, so the old file is not read again";
}

// What the ledger keeps is what its file loads back: a count beyond the stored bound (10^12
// tokens) or an allowance reset beyond the year 9999 is refused in the line that brings it, and a
// sum of good lines stays at the bound. A negative count is no count at all.
TEST(LocalUsageScanner, KeepsOnlyWhatTheStoredLedgerLoadsBack)
{
    const auto withReset = [](json object, double resetsAt) {
        object["payload"]["rate_limits"]
            = { { "primary", { { "used_percent", 10 }, { "resets_at", resetsAt }, { "window_minutes", 300 } } } };
        return line(object);
    };
    // In the first case the refused total is not remembered: 300 follows on 100 and adds 200,
    // while against the huge total it would look like a restart and make 400. With a bad split the
    // total is good and is remembered: 250 loses its own 150 tokens, and 400 then adds only 150,
    // which gives 250 in all. For the hourly bound, 500 billion is below 600 billion and is added
    // whole, and the sum of 1.1 * 10^12 is held at 10^12 while both turns count.
    const struct {
        const char* name;
        LocalUsageTool tool;
        std::string log;
        std::int64_t tokens;
        std::int64_t turns;
        std::size_t rates;
    } cases[] = {
        { "a Codex total of 5,000,000,023,334 tokens is skipped", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 100))
                + line(codexTokenCount("2026-12-12T10:11:00Z", 5'000'000'023'334))
                + line(codexTokenCount("2026-12-12T10:12:00Z", 300)),
            300, 2, 0 },
        { "a Codex total of 10^12 is the most counted", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 1'000'000'000'000)), 1'000'000'000'000, 1, 0 },
        { "a Codex split beyond the bound skips the line", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 100, { { "input_tokens", 2e12 } })), 0, 0, 0 },
        { "a Codex split beyond the bound loses its own turn, not the next one's tokens", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 100))
                + line(codexTokenCount("2026-12-12T10:11:00Z", 250, { { "input_tokens", 2e12 } }))
                + line(codexTokenCount("2026-12-12T10:12:00Z", 400)),
            250, 2, 0 },
        { "a negative Codex split count is absent and the turn counts", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 100, { { "input_tokens", -5 } })), 100, 1, 0 },
        { "a negative Claude count is absent and the rest of the line counts", LocalUsageTool::claude,
            line(claudeLine("2026-12-12T10:00:00Z", "m", "r", claudeUsage(-5, 0, 0, 7))), 7, 1, 0 },
        { "two lines of an hour add up to the bound and no further", LocalUsageTool::codex,
            line(codexTokenCount("2026-12-12T10:10:00Z", 600'000'000'000))
                + line(codexTokenCount("2026-12-12T10:11:00Z", 500'000'000'000)),
            1'000'000'000'000, 2, 0 },
        { "a Claude line whose parts add up beyond the bound is skipped", LocalUsageTool::claude,
            line(claudeLine("2026-12-12T10:00:00Z", "", "", claudeUsage(600'000'000'000, 0, 0, 600'000'000'000)))
                + line(claudeLine("2026-12-12T10:01:00Z", "", "", claudeUsage(5, 0, 0, 5))),
            10, 1, 0 },
        { "a reset in milliseconds is no allowance sample", LocalUsageTool::codex,
            withReset(codexTokenCount("2026-12-12T10:10:00Z", 40), 1'797'100'000'000.0)
                + withReset(codexTokenCount("2026-12-12T10:11:00Z", 50), 253'402'300'799.0),
            50, 2, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogFolder folder;
        // The Claude cases get the Codex line as well; it has no usage and adds nothing to them.
        folder.write("s.jsonl", line(codexTurnContext("gpt-5.5")) + c.log);
        const auto ledger = scanned(c.tool, folder);
        EXPECT_EQ(ledger.totalTokens(dateFromUnixSeconds(0)), c.tokens);
        EXPECT_EQ(turns(ledger), c.turns);
        // Read as seconds, the value in milliseconds lies far beyond the year 9999 and leaves no
        // sample. 253,402,300,799 is the last second of that year and is still accepted.
        EXPECT_EQ(ledger.rates.size(), c.rates);
        try {
            // Goes through text and back, as a stored file would. An exception is caught and
            // reported, so the remaining cases still run.
            EXPECT_EQ(ledgerFromJson(json::parse(json(ledger).dump())), ledger);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the stored ledger does not load: " << error.what();
        }
    }
}

// A resumed session repeating a line older than the retention (its hour and message key long
// dropped) does not count it again: the session keeps its start, turns and tokens.
TEST(LocalUsageScanner, DoesNotFoldALineOlderThanTheRetentionIntoASession)
{
    LogFolder folder;
    // 200 days before the scan time. Folded in, it would move the start of the session back to May
    // and make its tokens 1,010 instead of 10.
    const auto old = claudeLine("2026-05-26T10:00:00Z", "m0", "r0", claudeUsage(1'000, 0, 0, 0), "resumed");
    const auto recent = claudeLine("2026-12-12T10:00:00Z", "m1", "r1", claudeUsage(5, 0, 0, 5), "resumed");
    folder.write("p/resumed.jsonl", line(old) + line(recent));
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        // A second log gives several threads something to share. Writing it again in the second
        // round leaves the same content, and the ledger starts empty each time.
        folder.write("p/other.jsonl", line(claudeLine("2026-12-12T11:00:00Z", "m2", "r2", claudeUsage(1, 0, 0, 0))));
        LocalUsageLedger ledger(LocalUsageTool::claude);
        LocalUsageScanner::scan(LocalUsageTool::claude, folder.path(), ledger, kNow, threads);
        const auto& session = ledger.sessions.at("resumed");
        EXPECT_EQ(session.start, *Dates::parse("2026-12-12T10:00:00Z"));
        EXPECT_EQ(session.turns, 1);
        EXPECT_EQ(session.tokens, 10);
        EXPECT_FALSE(ledger.seenMessages.contains("m0|r0"));
    }
}

// Files read side by side are counted in path order: the copy of a message in the first file
// counts, a branch comes from the first file that names one, and a Codex session keeps its totals.
TEST(LocalUsageScanner, SideBySideReadingCountsLikeOneThread)
{
    LogFolder folder;
    auto copied = claudeLine("2026-12-12T10:00:00Z", "m1", "r1", claudeUsage(10, 0, 0, 0), "first");
    folder.write("claude/a.jsonl", line(copied));
    // Session and branch change but the ids do not, so this is still the same message for the
    // check on repeats.
    copied["sessionId"] = "resumed";
    copied["gitBranch"] = "feature";
    std::string resumed = line(copied);
    // The later file is the largest, so the threads read it first.
    for (int i = 0; i < 200; ++i)
        resumed += line(
            claudeLine("2026-12-12T11:00:00Z", "n" + std::to_string(i), "r", claudeUsage(1, 0, 0, 1), "resumed"));
    folder.write("claude/b.jsonl", resumed);
    auto branch = claudeLine("2026-12-12T12:00:00Z", "m9", "r9", claudeUsage(3, 0, 0, 0), "resumed");
    branch["gitBranch"] = "main";
    folder.write("claude/c.jsonl", line(branch));
    // Every file is its own session with ten totals in an hour of its own, ending at 1,000 for the
    // first and 6,000 for the last. If the threads mixed up the running totals of two files,
    // increments would look like repeats or restarts and the ledgers would differ.
    for (int file = 0; file < 6; ++file) {
        std::string log = line(codexTurnContext("gpt-6"));
        for (long total = 100; total <= 1000; total += 100)
            log += line(codexTokenCount("2026-12-12T1" + std::to_string(file) + ":00:00.000Z", total * (file + 1)));
        folder.write("codex/rollout-" + std::to_string(file) + ".jsonl", log);
    }

    for (const auto tool : kLocalUsageTools) {
        // The raw value of the tool must match the folder names used above, "claude" and "codex".
        const auto toolFolder = folder.path() / rawValue(tool);
        LocalUsageLedger serial(tool);
        LocalUsageLedger sideBySide(tool);
        LocalUsageScanner::scan(tool, toolFolder, serial, kNow, 1);
        LocalUsageScanner::scan(tool, toolFolder, sideBySide, kNow, 4);
        EXPECT_EQ(sideBySide, serial) << rawValue(tool);
        // Two empty ledgers would be equal too, so the comparison only means something if
        // something was counted.
        EXPECT_FALSE(serial.isEmpty());
    }
    LocalUsageLedger claude(LocalUsageTool::claude);
    LocalUsageScanner::scan(LocalUsageTool::claude, folder.path() / "claude", claude, kNow, 4);
    EXPECT_EQ(claude.sessions.at("first").tokens, 10) << "the copy in the first file counts";
    // The "feature" branch stands only on the copied line, which is not counted and so does not
    // name a branch either. The first one left is "main" in the third file.
    EXPECT_EQ(claude.sessions.at("resumed").branch, "main");
    // 200 lines of 2 tokens and one of 3 make 403; with the copy counted here it would be 413.
    EXPECT_EQ(claude.sessions.at("resumed").tokens, 403);
}

TEST(LocalUsageScanner, StopsBetweenFilesOnceAskedTo)
{
    LogFolder folder;
    for (const char* name : { "p/a.jsonl", "p/b.jsonl", "p/c.jsonl" })
        folder.write(name, line(claudeLine("2026-12-12T10:00:00Z", name, "r", claudeUsage(1, 0, 0, 0))));
    for (const unsigned threads : { 1u, 3u }) {
        std::stop_source stop;
        // Asking before the scan starts makes the outcome independent of how fast the files are
        // read.
        stop.request_stop();
        LocalUsageLedger ledger(LocalUsageTool::claude);
        EXPECT_THROW(
            LocalUsageScanner::scan(LocalUsageTool::claude, folder.path(), ledger, kNow, threads, stop.get_token()),
            Cancelled)
            << threads;
        // A stopped scan leaves no scan time, so the ledger does not pass for one that was brought
        // up to date.
        EXPECT_FALSE(ledger.scannedAt) << threads;
    }
}

TEST(LocalUsageLineNames, SessionAndProjectNames)
{
    // The start time in the file name is dropped and only the id of 36 characters behind it stays.
    // A name without such an id is used as it is, less its ending.
    EXPECT_EQ(codexSessionId("/a/rollout-2026-12-12T13-16-27-01a26a65-d10c-7883-98db-5f21e9ef4ad6.jsonl"),
        "01a26a65-d10c-7883-98db-5f21e9ef4ad6");
    EXPECT_EQ(codexSessionId("/a/short.jsonl"), "short");
    // The ending is taken off as often as it occurs, not just once.
    EXPECT_EQ(codexSessionId("/a/x.jsonl.jsonl"), "x");
    EXPECT_EQ(projectName("/home/u/app"), "app");
    EXPECT_EQ(projectName("/home/u/app/"), "app");
    // An empty folder and a missing one get the same name, while "/" has no last part to show and
    // stands for itself.
    EXPECT_EQ(projectName(""), "Unknown folder");
    EXPECT_EQ(projectName(std::nullopt), "Unknown folder");
    EXPECT_EQ(projectName("/"), "/");
    EXPECT_EQ(projectName("relative"), "relative");
}

} // namespace
} // namespace tallyvane
