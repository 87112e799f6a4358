/*
 * Exercises RuntimeJournal on real files in a temporary folder: what record() appends, when the
 * current file rotates to the previous one, and what a new journal loads from both. Opening a
 * journal does the loading, so a test puts its files in place before open() unless it wants a
 * change the load cannot have seen. The fixture's clock fixes each recorded time and set-aside
 * name, while log lines and stored-file notices are collected for the tests to count.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Model/RuntimeJournal.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

struct LogLine {
    LogLevel level;
    std::string message;
};

// The index becomes the seconds modulo 60, so 61 gives the same time as 1. Doubled braces are
// fmt's escape for single ones.
std::string outcomeLine(int index, const char* event = "refreshSucceeded")
{
    return fmt::format(R"({{"event":"{}","pid":1,"provider":"codex","session":"s","time":"2026-01-01T00:00:{:02}Z"}})",
        event, index % 60);
}

class RuntimeJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = makeTemporaryFolder("tallyvane-journal-");
        StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { m_notices.push_back(notice); });
    }
    void TearDown() override
    {
        // The sink is set through a static call and captures this fixture, so it must be cleared
        // before the fixture goes.
        StoredFile::setNoticeSink({});
        fs::remove_all(m_folder);
    }

    // No folder means a journal that keeps nothing on disk. The log callback captures the fixture,
    // so the journal must not outlive it.
    std::unique_ptr<RuntimeJournal> open(std::optional<fs::path> folder)
    {
        return std::make_unique<RuntimeJournal>(
            std::move(folder), m_clock, [this](LogLevel level, std::string_view message) {
                m_log.push_back({ level, std::string(message) });
            });
    }
    std::unique_ptr<RuntimeJournal> open() { return open(m_folder); }
    fs::path current() const { return m_folder / "runtime-events.jsonl"; }
    fs::path previous() const { return m_folder / "runtime-events.previous.jsonl"; }
    void write(const fs::path& file, const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    // A file of exactly `size` bytes: one outcome line, then padding lines that decode but are
    // not outcomes.
    void writeSized(const fs::path& file, std::size_t size) const
    {
        // The size must be at least that of this first line and its line feed, or the subtraction
        // below wraps.
        std::string text = outcomeLine(1) + "\n";
        const std::string pad = R"({"event":"launch","time":"2026-01-01T00:00:00Z"})";
        while (text.size() + pad.size() + 1 <= size)
            text += pad + "\n";
        // Fewer than 49 bytes are left, too few for another padding line, so empty lines fill
        // them. The file thus ends in a line feed.
        text += std::string(size - text.size(), '\n');
        ASSERT_EQ(text.size(), size);
        write(file, text);
    }
    // Parsing throws on an empty or broken line, so a call also checks that each line is whole
    // JSON. A missing file gives an empty list.
    static std::vector<nlohmann::json> lines(const fs::path& file)
    {
        std::ifstream in(file);
        std::vector<nlohmann::json> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(nlohmann::json::parse(line));
        return result;
    }

    fs::path m_folder;
    // The fraction tells the forms of a time apart: a written line cuts it to second 40, a
    // set-aside name ends in 1765000001, and a refresh's id keeps the .75.
    ManualClock m_clock { dateFromUnixSeconds(1'765'000'000.75) };
    std::vector<LogLine> m_log;
    std::vector<StoredFile::Notice> m_notices;
};

TEST_F(RuntimeJournalTest, ALineHoldsSortedKeysWholeSecondsAndOnlyTheGivenFields)
{
    auto journal = open();
    journal->record({ .event = "refreshFailed",
        .provider = "claude.a",
        .trigger = "timer",
        .durationSeconds = 1.5,
        .error = JournalError { "MeterError", 3 } });
    journal->record({ .event = "launch" });

    std::ifstream in(current());
    std::string first;
    std::getline(in, first);
    // Compared as text, since parsing into nlohmann::json sorts the keys and would hide the
    // written order.
    EXPECT_EQ(first,
        fmt::format(
            R"({{"durationSeconds":1.5,"errorCode":3,"errorDomain":"MeterError","event":"refreshFailed",)"
            R"("pid":{},"provider":"claude.a","session":"{}","time":"2025-12-06T05:46:40Z","trigger":"timer"}})",
            ::getpid(), journal->session()));
    const auto all = lines(current());
    ASSERT_EQ(all.size(), 2u);
    // A field that was not given is absent from the line, although the log message writes "none"
    // for it.
    EXPECT_FALSE(all[1].contains("provider"));
    EXPECT_EQ(journal->session().size(), 36u);
    struct stat info { };
    ASSERT_EQ(::stat(current().c_str(), &info), 0);
    // The mask leaves the permission bits: only the owner may read or write the journal.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].message, "refreshFailed provider=claude.a trigger=timer");
    EXPECT_EQ(m_log[1].message, "launch provider=none trigger=none");
}

TEST_F(RuntimeJournalTest, OnlyRefreshOutcomesWithAProviderEnterTheList)
{
    auto journal = open();
    int announced = 0;
    QObject::connect(journal.get(), &RuntimeJournal::refreshesChanged, [&] { ++announced; });
    // The first three must stay out: an outcome without a provider, then two events that are not
    // outcomes.
    journal->record({ .event = "refreshSucceeded" });
    journal->record({ .event = "refreshStarted", .provider = "codex" });
    journal->record({ .event = "launch", .provider = "codex" });
    journal->record({ .event = "refreshSucceeded",
        .provider = "codex",
        .trigger = "wake",
        .confirmed = true,
        .windows = 2,
        .durationSeconds = 0.25 });
    journal->record({ .event = "refreshFailed", .provider = "gemini" });

    ASSERT_EQ(journal->refreshes().size(), 2u);
    // The list keeps the clock's full time, unlike the line on disk.
    EXPECT_EQ(journal->refreshes()[0], (RefreshObservation { m_clock.now(), "refreshSucceeded", "codex", true, 0.25 }));
    EXPECT_EQ(journal->refreshes()[1].provider, std::optional<std::string>("gemini"));
    // Five events, two announcements: the signal comes only when the list gains an entry.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(journal->refreshes()[0].id(), "1765000000.75:codex:refreshSucceeded");
}

TEST_F(RuntimeJournalTest, RotationStartsAtTwoMillionBytes)
{
    // The size is judged before the append. At 1,999,999 bytes the new line still goes into the
    // same file and takes it past two million; at 2,000,000 the file moves away first.
    for (const auto& [size, rotates] : { std::pair<std::size_t, bool> { 1'999'999, false }, { 2'000'000, true } }) {
        fs::remove(previous());
        writeSized(current(), size);
        open()->record({ .event = "launch" });
        EXPECT_EQ(fs::exists(previous()), rotates) << size;
        EXPECT_EQ(fs::file_size(current()) < size, rotates) << size;
        if (rotates) {
            // The moved file has its old size, so the new line went to the fresh file alone.
            EXPECT_EQ(fs::file_size(previous()), size);
            EXPECT_EQ(lines(current()).size(), 1u);
            struct stat info { };
            ASSERT_EQ(::stat(current().c_str(), &info), 0);
            // This file was created by the journal, not by the test, so its mode is the journal's
            // own choice.
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
}

TEST_F(RuntimeJournalTest, AGenerationLargerThanTheLoadLimitIsSkippedWholeAndSetAside)
{
    // One byte apart on either side of the limit: the previous file loads and gives its one
    // outcome, the current one is refused and gives none.
    writeSized(previous(), 2'499'999);
    writeSized(current(), 2'500'000);
    EXPECT_EQ(open()->refreshes().size(), 1u);
    // Kept whole: rotation would have deleted it once the next generation filled up.
    EXPECT_EQ(fs::file_size(m_folder / "runtime-events.jsonl.unreadable-1765000001"), 2'500'000u);
    // Nothing was recorded, so it was the load that moved the file.
    EXPECT_FALSE(fs::exists(current()));
    // Said once, for the journal to record, as every stored file set aside is.
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].event, "storedFileSetAside");
    EXPECT_EQ(m_notices[0].file, "runtime-events.jsonl");
    EXPECT_EQ(m_notices[0].reason, "overLimit");
    // One byte less and the same content loads, so both files now give their outcome.
    writeSized(current(), 2'499'999);
    EXPECT_EQ(open()->refreshes().size(), 2u);
}

TEST_F(RuntimeJournalTest, AGenerationOfAnotherKindIsSetAsideWithANoticeAndTheJournalWritesOn)
{
    const struct {
        const char* reason;
        fs::file_type type;
        std::function<void(const fs::path&)> make;
    } kinds[] = {
        { "fifo", fs::file_type::fifo, [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); } },
        { "folder", fs::file_type::directory, [](const fs::path& file) { fs::create_directory(file); } },
    };
    for (const auto& [reason, type, make] : kinds) {
        for (const auto& file : { current(), previous() }) {
            SCOPED_TRACE(file.string() + " " + reason);
            // The clock stands still, so every pass produces the same set-aside name; a leftover
            // from the pass before would get in the way.
            fs::remove_all(m_folder);
            fs::create_directory(m_folder);
            m_notices.clear();
            make(file);
            auto journal = open(); // neither the load nor the first append waits for a FIFO's other end
            journal->record({ .event = "launch" });
            // symlink_status looks at the entry without opening it, which matters for a FIFO. The
            // unchanged type shows that the entry itself was moved.
            EXPECT_EQ(fs::symlink_status(file.string() + ".unreadable-1765000001").type(), type);
            ASSERT_EQ(lines(current()).size(), 1u);
            ASSERT_EQ(m_notices.size(), 1u);
            EXPECT_EQ(m_notices[0].event, "storedFileSetAside");
            EXPECT_EQ(m_notices[0].file, file.filename().string());
            EXPECT_EQ(m_notices[0].reason, reason);
        }
    }
}

// A generation cut short (a write that failed half way, a file of "[" put there) ends its last line
// before the next is appended, which then reads back whole.
TEST_F(RuntimeJournalTest, AGenerationNotEndingInALineFeedGetsOneBeforeTheNextLine)
{
    // A million bytes without a line feed, yet below both the rotation size and the load limit, so
    // the append goes into this very file.
    write(current(), std::string(1'000'000, '['));
    open()->record({ .event = "launch" });
    std::ifstream in(current(), std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(text.size(), 1'000'001u);
    // Index 999,999 is the last bracket and 1,000,000 the added line feed, so the new line starts
    // at 1,000,001.
    EXPECT_EQ(text.substr(999'999, 2), "[\n");
    const auto last = nlohmann::json::parse(text.substr(1'000'001));
    EXPECT_EQ(last.at("event"), "launch");

    // The opposite case: a file that already ends in a line feed must not get a second one, which
    // lines() would fail to parse.
    write(current(), outcomeLine(1) + "\n");
    open()->record({ .event = "launch" });
    EXPECT_EQ(lines(current()).size(), 2u) << "no empty line after a whole one";
}

// A link to a readable file would load, and then every append (which never follows a link) would
// fail; it is set aside whole, the file it points to left as it is.
TEST_F(RuntimeJournalTest, AGenerationThatIsALinkIsSetAsideAndTheJournalWritesOn)
{
    // Beside the temporary folder, not inside it, so TearDown does not remove it and the test does
    // so itself.
    const auto target = m_folder.parent_path() / (m_folder.filename().string() + "-target.jsonl");
    write(target, outcomeLine(1) + "\n");
    fs::create_symlink(target, current());
    auto journal = open();
    journal->record({ .event = "launch" });
    EXPECT_TRUE(fs::is_symlink(m_folder / "runtime-events.jsonl.unreadable-1765000001"));
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].reason, "symlink");
    EXPECT_EQ(lines(current()).size(), 1u);
    // Still its single line: nothing was appended through the link.
    EXPECT_EQ(lines(target).size(), 1u);
    for (const auto& line : m_log)
        EXPECT_NE(line.message, "Local reliability event could not be saved.");
    fs::remove(target);
}

TEST_F(RuntimeJournalTest, AFifoPutInPlaceLaterIsNotWrittenAndNeverWaitedFor)
{
    // Opened while no file exists, so the load has nothing to set aside and the append meets the
    // FIFO on its own.
    auto journal = open();
    ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0);
    // Held open by a reader, so a blocking open for writing would succeed and then write into it.
    const FileDescriptor reader(::open(current().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(reader.get(), 0);
    journal->record({ .event = "launch" });
    // The event is logged first, then the failure to save it.
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].message, "Local reliability event could not be saved.");
    char byte;
    // A non-blocking read gives 0 when no writer is there and -1 when one is but sent nothing, so
    // only a positive result means a byte arrived.
    EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing reached the FIFO";

    fs::remove(current());
    // The reader still holds the removed FIFO, not this one. A blocking open for writing would
    // wait here for good and hang the test.
    ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0); // and with no reader at all
    journal->record({ .event = "launch" });
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(RuntimeJournalTest, LoadingKeepsTheNewestFiveThousandPreviousGenerationFirst)
{
    std::string older, newer;
    for (int i = 0; i < 3'000; ++i) {
        older += outcomeLine(i, "refreshFailed") + "\n";
        newer += outcomeLine(i) + "\n";
    }
    write(previous(), older);
    write(current(), newer);
    auto journal = open();
    ASSERT_EQ(journal->refreshes().size(), 5'000u);
    EXPECT_EQ(journal->refreshes().front().event, "refreshFailed");
    // Of 6,000 outcomes the oldest 1,000 go, so the list starts at index 1,000 of the previous
    // file, whose time is second 40. The base is the start of 2026 in UTC.
    EXPECT_EQ(journal->refreshes().front().time, dateFromUnixSeconds(1'767'225'600 + 1'000 % 60));
    EXPECT_EQ(journal->refreshes()[1'999].event, "refreshFailed");
    // 2,000 older outcomes remain, at 0 to 1,999; the current file's begin right after them.
    EXPECT_EQ(journal->refreshes()[2'000].event, "refreshSucceeded");

    journal->record({ .event = "refreshSucceeded", .provider = "codex" });
    EXPECT_EQ(journal->refreshes().size(), 5'000u);
    // One more outcome pushes out one from the front, which moves on to index 1,001 and second 41.
    EXPECT_EQ(journal->refreshes().front().time, dateFromUnixSeconds(1'767'225'600 + 1'001 % 60));
}

TEST_F(RuntimeJournalTest, LinesThatAreNotWholeOutcomesAreSkippedOnLoad)
{
    // Unused keys and a time with a zone offset are accepted. A fraction of a second, a missing or
    // wrongly typed field, or text after the object costs the whole line, even where the needed
    // fields could be read.
    const std::vector<std::pair<std::string, bool>> cases {
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z","trigger":"x","windows":2,"session":"s"})",
            true },
        { R"({"event":"refreshFailed","provider":"codex","time":"2026-01-01T01:00:00+01:00"})", true },
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00.500Z"})", false },
        { R"({"event":"refreshSucceeded","provider":"codex"})", false },
        { R"({"provider":"codex","time":"2026-01-01T00:00:00Z"})", false },
        { R"({"event":"refreshSucceeded","time":"2026-01-01T00:00:00Z"})", false },
        { R"({"event":"refreshStarted","provider":"codex","time":"2026-01-01T00:00:00Z"})", false },
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z","confirmed":"yes"})", false },
        { R"({"event":"refreshSucceeded","provider":"co)", false },
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z"} x)", false },
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z"}{"a":1})", false },
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z","extra":[1,{"b":)", false },
        { R"(["refreshSucceeded"])", false },
        // Nested beyond any journal line: skipped without a walk per level.
        { R"({"event":"refreshSucceeded","provider":"codex","time":"2026-01-01T00:00:00Z","extra":)"
                + deepArrays(100'000) + "}",
            false },
    };
    for (const auto& [line, kept] : cases) {
        // Empty lines around each case must be skipped too. Each write replaces the file, so at
        // most one outcome can load.
        write(current(), "\n" + line + "\n\n");
        EXPECT_EQ(open()->refreshes().size(), kept ? 1u : 0u) << line;
    }
}

TEST_F(RuntimeJournalTest, WithoutACacheFolderEventsStillReachTheLogAndTheList)
{
    auto journal = open(std::nullopt);
    journal->record({ .event = "refreshSucceeded", .provider = "codex" });
    EXPECT_EQ(journal->refreshes().size(), 1u);
    // Just the event itself: having no folder is not reported as a failed save.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].level, LogLevel::info);
    EXPECT_FALSE(fs::exists(current()));
}

TEST_F(RuntimeJournalTest, AFailedWriteIsLoggedAndTheLineDroppedWithoutFailingTheCaller)
{
    auto journal = open();
    // Made after the journal was opened, because a load would have set the folder aside and the
    // append would then succeed.
    fs::create_directory(current()); // nothing can be appended to a folder
    journal->record({ .event = "launch" });
    journal->record({ .event = "refreshSucceeded", .provider = "codex", .durationSeconds = std::nan("") });
    // The launch, its failed save, then the refresh. A fourth entry would mean that the line with
    // the NaN duration, a value JSON cannot hold, had reached the write.
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[1].level, LogLevel::error);
    EXPECT_EQ(m_log[1].message, "Local reliability event could not be saved.");
    // The non-finite line is dropped before the disk, silently.
    EXPECT_EQ(m_log[2].level, LogLevel::info);
    // An outcome that could not be saved still enters the list in memory.
    EXPECT_EQ(journal->refreshes().size(), 1u);
}

} // namespace
