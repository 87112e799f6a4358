#include "ModelsCore/LocalUsageScanner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "MeterCore/MeterError.h"
#include "MeterCore/ThreadName.h"
#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"

namespace tallyvane::LocalUsageScanner {

namespace {

// Lines that cannot hold usage are skipped on these bytes alone, before any JSON is parsed.
const LogLineFilter kCodexLines { { R"("token_count")", R"("turn_context")", R"("session_meta")" }, {} };
const LogLineFilter kClaudeLines { { R"("usage")" }, { R"("assistant")" } };

struct PendingFile {
    const std::string* path;
    std::uint64_t size;
    LocalFileCursor cursor;
};

// Reads one file on from its cursor and hands each usage entry on; the cursor follows. A line
// older than the retention is not handed on: a resumed session repeating a line whose hour and
// message key were already dropped must not count it again into the session.
class FileReading {
public:
    FileReading(LocalUsageTool tool, Date cutoff)
        : m_tool(tool)
        , m_cutoff(cutoff)
    {
    }

    template <class Sink> void read(PendingFile& file, Sink&& handOn)
    {
        const auto sink = [&](LocalUsageEntry&& entry) {
            if (!(entry.time < m_cutoff))
                handOn(std::move(entry));
        };
        const auto onOffset = [&](std::uint64_t offset) { file.cursor.offset = offset; };
        if (m_tool == LocalUsageTool::codex) {
            const std::string session = codexSessionId(*file.path);
            m_reader.read(
                *file.path, file.cursor.offset, file.size, kCodexLines,
                [&](std::string_view line) {
                    if (auto entry = m_parser.readCodex(line, session, file.cursor))
                        sink(std::move(*entry));
                },
                onOffset);
        } else {
            m_reader.read(
                *file.path, file.cursor.offset, file.size, kClaudeLines,
                [&](std::string_view line) {
                    if (auto entry = m_parser.readClaude(line, *file.path))
                        sink(std::move(*entry));
                },
                onOffset);
        }
    }

private:
    LocalUsageTool m_tool;
    Date m_cutoff;
    LocalUsageLogReader m_reader;
    LocalUsageLineParser m_parser;
};

// A file that cannot be opened or read is skipped and named; what it gave before the failure counts,
// as its cursor stops there. Cancelled and every other failure end the scan.
template <class Read> void readingPast(const std::string& path, std::vector<std::string>& unreadable, Read&& read)
{
    try {
        read();
    } catch (const std::system_error&) {
        unreadable.push_back(path);
    }
}

void readInOrder(LocalUsageTool tool, Date cutoff, std::vector<PendingFile>& files, LocalUsageLedger& ledger,
    std::vector<std::string>& unreadable, std::stop_token stop)
{
    FileReading reading(tool, cutoff);
    for (auto& file : files) {
        if (stop.stop_requested())
            throw Cancelled();
        readingPast(*file.path, unreadable,
            [&] { reading.read(file, [&](LocalUsageEntry&& entry) { applyEntry(std::move(entry), ledger); }); });
        ledger.files.insert_or_assign(*file.path, std::move(file.cursor));
    }
}

// Takes over the message keys a file counted; false, with nothing taken, when one of them was
// counted before (a resumed session repeating earlier messages).
bool takeMessages(LocalUsageLedger& file, LocalUsageLedger& ledger)
{
    std::vector<const std::string*> taken;
    while (!file.seenMessages.empty()) {
        auto placed = ledger.seenMessages.insert(file.seenMessages.extract(file.seenMessages.begin()));
        if (!placed.inserted) {
            for (const auto* key : taken)
                ledger.seenMessages.erase(ledger.seenMessages.find(*key));
            return false;
        }
        taken.push_back(&placed.position->first);
    }
    return true;
}

// Threads take the files largest first, so no thread is left alone with a large file at the end,
// and count each file into a ledger of its own; these are added in path order. A Claude Code file
// that repeats a message counted in an earlier file is counted again line by line instead.
void readSideBySide(LocalUsageTool tool, Date cutoff, std::vector<PendingFile>& files, LocalUsageLedger& ledger,
    unsigned threads, std::vector<std::string>& unreadable, std::stop_token stop)
{
    std::vector<std::size_t> bySize(files.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&](auto a, auto b) { return files[a].size > files[b].size; });

    struct Read {
        explicit Read(LocalUsageTool forTool)
            : counted(forTool)
        {
        }
        LocalUsageLedger counted;
        std::vector<LocalUsageEntry> entries; // Claude Code only, for a recount
        std::vector<std::string> unreadable;
        std::exception_ptr error;
    };
    std::vector<Read> reads(files.size(), Read(tool));
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        FileReading reading(tool, cutoff);
        for (std::size_t taken; (taken = next.fetch_add(1)) < bySize.size();) {
            Read& read = reads[bySize[taken]];
            if (stop.stop_requested()) {
                read.error = std::make_exception_ptr(Cancelled());
                continue;
            }
            try {
                auto& file = files[bySize[taken]];
                readingPast(*file.path, read.unreadable, [&] {
                    reading.read(file, [&](LocalUsageEntry&& entry) {
                        if (tool == LocalUsageTool::claude)
                            read.entries.push_back(entry);
                        applyEntry(std::move(entry), read.counted);
                    });
                });
            } catch (...) {
                read.error = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < std::min<std::size_t>(threads, files.size()); ++i)
            helpers.emplace_back([&work] {
                ThreadName::nameThisThread("tv-usage-read");
                work();
            });
        work();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        Read& read = reads[i];
        if (read.error)
            std::rethrow_exception(read.error);
        unreadable.insert(unreadable.end(), read.unreadable.begin(), read.unreadable.end());
        if (takeMessages(read.counted, ledger)) {
            ledger.absorbCounts(std::move(read.counted));
        } else {
            for (auto& entry : read.entries)
                applyEntry(std::move(entry), ledger);
        }
        read = Read(tool);
        ledger.files.insert_or_assign(*files[i].path, std::move(files[i].cursor));
    }
}

} // namespace

std::vector<std::string> scan(LocalUsageTool tool, const std::filesystem::path& folder, LocalUsageLedger& ledger,
    Date now, unsigned threads, std::stop_token stop)
{
    std::vector<std::string> unreadable;
    const auto listed = listLogFiles(folder, &unreadable);

    const bool shrank = std::any_of(listed.begin(), listed.end(), [&](const auto& file) {
        const auto cursor = ledger.files.find(file.first);
        return cursor != ledger.files.end() && cursor->second.offset > file.second;
    });
    if (shrank)
        ledger = LocalUsageLedger(tool);

    std::vector<PendingFile> pending;
    for (const auto& [path, size] : listed) {
        LocalFileCursor cursor;
        if (const auto known = ledger.files.find(path); known != ledger.files.end())
            cursor = known->second;
        if (cursor.offset < size)
            pending.push_back({ &path, size, std::move(cursor) });
    }
    const Date cutoff = LocalUsageLedger::retentionCutoff(now);
    if (threads > 1 && pending.size() > 1)
        readSideBySide(tool, cutoff, pending, ledger, threads, unreadable, stop);
    else
        readInOrder(tool, cutoff, pending, ledger, unreadable, stop);

    ledger.prune(now);
    ledger.scannedAt = now;
    std::sort(unreadable.begin(), unreadable.end());
    return unreadable;
}

} // namespace tallyvane::LocalUsageScanner
