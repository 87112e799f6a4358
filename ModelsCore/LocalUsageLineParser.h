#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane {

// What one usage line adds to a ledger, read but not yet counted, so that the lines of many files
// can be read on several threads and counted in file order on one.
struct LocalUsageEntry {
    // A Claude Code message's "id|requestId" and the hour of its line: the message counts once.
    std::optional<std::pair<std::string, std::int64_t>> message;
    std::optional<LocalRateSample> rate;
    // The tokens of the line, when it has any.
    std::optional<LocalUsageBucket> tokens;
    Date time;
    std::optional<std::string> branch;
};

// Counts an entry: nothing when its message was counted already; else its tokens go into their
// hourly bucket and session, and its allowance sample is kept.
void applyEntry(LocalUsageEntry&& entry, LocalUsageLedger& ledger);

// Reads single log lines of the two tools. Holds the JSON parser that one scan reuses for all its
// lines; not shared between threads.
class LocalUsageLineParser {
public:
    LocalUsageLineParser();
    ~LocalUsageLineParser();
    LocalUsageLineParser(const LocalUsageLineParser&) = delete;
    LocalUsageLineParser& operator=(const LocalUsageLineParser&) = delete;

    // The line's bytes must stay readable for LocalUsageLogReader::kLinePadding bytes past its end.
    // A Codex session log: running totals per session, the session's folder and model in the cursor.
    std::optional<LocalUsageEntry> readCodex(std::string_view line, std::string_view session, LocalFileCursor& cursor);
    // A Claude Code transcript: one assistant message may stand on several lines and in several files.
    std::optional<LocalUsageEntry> readClaude(std::string_view line, std::string_view fallbackSession);

    // Read and counted at once.
    void parseCodexLine(
        std::string_view line, std::string_view session, LocalFileCursor& cursor, LocalUsageLedger& ledger);
    void parseClaudeLine(std::string_view line, std::string_view fallbackSession, LocalUsageLedger& ledger);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The session of a Codex log: the file name without ".jsonl", at most its last 36 characters.
std::string codexSessionId(std::string_view path);
// The project of a working folder: its last path component, or "Unknown folder".
std::string projectName(std::optional<std::string_view> workingFolder);

} // namespace tallyvane
