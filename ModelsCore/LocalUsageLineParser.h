#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ModelsCore/LocalUsageLedger.h"

namespace tallyvane {

// Folds single log lines of the two tools into a ledger. Holds the JSON parser that one scan
// reuses for all its lines; not shared between threads.
class LocalUsageLineParser {
public:
    LocalUsageLineParser();
    ~LocalUsageLineParser();
    LocalUsageLineParser(const LocalUsageLineParser&) = delete;
    LocalUsageLineParser& operator=(const LocalUsageLineParser&) = delete;

    // The line's bytes must stay readable for LocalUsageLogReader::kLinePadding bytes past its end.
    // A Codex session log: running totals per session, the session's folder and model in the cursor.
    void codexLine(std::string_view line, std::string_view session, LocalFileCursor& cursor, LocalUsageLedger& ledger);
    // A Claude Code transcript: one assistant message may stand on several lines and in several files.
    void claudeLine(std::string_view line, std::string_view fallbackSession, LocalUsageLedger& ledger);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The session of a Codex log: the file name without ".jsonl", at most its last 36 characters.
std::string codexSessionId(std::string_view path);
// The project of a working folder: its last path component, or "Unknown folder".
std::string projectName(std::optional<std::string_view> workingFolder);

} // namespace tallyvane
