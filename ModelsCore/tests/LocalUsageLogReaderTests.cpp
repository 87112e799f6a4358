/*
 * Checks which lines a log reader hands on from a byte range and which offsets it reports on the
 * way. Each test writes a small file, runs readAll over it and compares the collected lines; the
 * last offset tells where a later read may go on. Very small chunk and line limits force the cases
 * that a normal file would seldom reach.
 */
#include "ModelsCore/LocalUsageLogReader.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MeterCore/FileDescriptor.h"

#include "ModelsCore/tests/LocalUsageLogFixtures.h"

namespace tallyvane {
namespace {

struct ReadResult {
    std::vector<std::string> lines;
    std::vector<std::uint64_t> offsets;
};

ReadResult readAll(LocalUsageLogReader& reader, const std::string& path, std::uint64_t start, std::uint64_t end,
    const LogLineFilter& filter)
{
    ReadResult result;
    // The line is copied because a string_view is only sure to hold during the callback.
    reader.read(
        path, start, end, filter, [&](std::string_view line) { result.lines.emplace_back(line); },
        [&](std::uint64_t offset) { result.offsets.push_back(offset); });
    return result;
}

// One hit from the first list is enough, while the second list names needles that must all be
// there; empty, it demands nothing.
const LogLineFilter kAnyOfAB { { "A", "B" }, {} };

TEST(LocalUsageLogReader, HandsOnCompleteLinesThatPassTheFilterAcrossChunkEdges)
{
    fixtures::LogFolder folder;
    const std::string bytes = "xA1\nnone\nB2B\r\n\nA3 then B\nA-unfinished";
    const auto path = folder.write("a.jsonl", bytes);
    for (const std::size_t chunk : { 1u, 3u, 7u, 4096u }) {
        LocalUsageLogReader reader(chunk, 1024);
        const auto result = readAll(reader, path, 0, bytes.size(), kAnyOfAB);
        EXPECT_EQ(result.lines, (std::vector<std::string> { "xA1", "B2B\r", "A3 then B" })) << chunk;
        // The complete lines take 4 + 5 + 5 + 1 + 10 = 25 bytes, so the last offset is 25, where
        // the unfinished line starts. Skipped lines move the offset too.
        EXPECT_EQ(result.offsets.back(), bytes.find("A-unfinished")) << chunk;
    }
}

TEST(LocalUsageLogReader, NeedsEveryRequiredNeedleAndStopsAtTheListedEnd)
{
    fixtures::LogFolder folder;
    const std::string bytes = "usage only\nusage and assistant\nassistant only\nusage assistant late\n";
    const auto path = folder.write("a.jsonl", bytes);
    LocalUsageLogReader reader;
    const LogLineFilter filter { { "usage" }, { "assistant" } };
    // The range ends at byte 46, just behind the third line, though the file goes on; the second
    // read starts there and gets only the last line.
    const auto end = bytes.find("usage assistant late");
    const auto result = readAll(reader, path, 0, end, filter);
    EXPECT_EQ(result.lines, std::vector<std::string> { "usage and assistant" });
    EXPECT_EQ(result.offsets.back(), end);
    EXPECT_EQ(
        readAll(reader, path, end, bytes.size(), filter).lines, std::vector<std::string> { "usage assistant late" });
}

TEST(LocalUsageLogReader, DropsAnOverlongUnfinishedLineAndResumesBehindIt)
{
    fixtures::LogFolder folder;
    const std::string bytes = "A" + std::string(100, 'x') + "A tail\nA next\n";
    const auto path = folder.write("a.jsonl", bytes);
    // The first line has 107 characters against a limit of 32, read 16 at a time. Its tail holds
    // an "A" and may pass the filter, so the checks allow a fragment before "A next".
    LocalUsageLogReader reader(16, 32);
    const auto result = readAll(reader, path, 0, bytes.size(), kAnyOfAB);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "A next");
    EXPECT_LT(result.lines.front().size(), 100u) << "only a fragment of the dropped line is left";
    EXPECT_EQ(result.offsets.back(), bytes.size());
}

TEST(LocalUsageLogReader, FailsOnAFileThatCannotBeOpenedOrIsNotARegularFile)
{
    fixtures::LogFolder folder;
    const auto fifo = folder.path() / "fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path() / "folder.jsonl");
    for (const auto& path :
        { std::string("/nonexistent/a.jsonl"), fifo.string(), (folder.path() / "folder.jsonl").string() }) {
        // Declared before the future, whose destructor waits for the thread, so the reader
        // outlives its use there.
        LocalUsageLogReader reader;
        // A blocking open of a FIFO waits for a writer: bounded here, and released below if it does.
        auto outcome = std::async(std::launch::async, [&reader, path] {
            try {
                readAll(reader, path, 0, 10, kAnyOfAB);
                return std::string("read");
            } catch (const std::system_error&) {
                return std::string("refused");
            }
        });
        if (outcome.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << " blocked the reader";
            // Opening the write end lets a blocked open return, and closing it again ends the
            // input; otherwise get() below would wait forever.
            const FileDescriptor writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
        }
        EXPECT_EQ(outcome.get(), "refused") << path;
    }
}

} // namespace
} // namespace tallyvane
