#include "ModelsCore/LocalUsageScanner.h"

#include <algorithm>

#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"

namespace tallyvane::LocalUsageScanner {

namespace {

// Lines that cannot hold usage are skipped on these bytes alone, before any JSON is parsed.
const LogLineFilter kCodexLines { { R"("token_count")", R"("turn_context")", R"("session_meta")" }, {} };
const LogLineFilter kClaudeLines { { R"("usage")" }, { R"("assistant")" } };

} // namespace

void scan(LocalUsageTool tool, const std::filesystem::path& folder, LocalUsageLedger& ledger, Date now)
{
    const auto files = listLogFiles(folder);

    const bool shrank = std::any_of(files.begin(), files.end(), [&](const auto& file) {
        const auto cursor = ledger.files.find(file.first);
        return cursor != ledger.files.end() && cursor->second.offset > file.second;
    });
    if (shrank)
        ledger = LocalUsageLedger(tool);

    LocalUsageLogReader reader;
    LocalUsageLineParser parser;
    for (const auto& file : files) {
        // Named copies, not structured bindings: lambdas below capture them.
        const std::string& path = file.first;
        const std::uint64_t size = file.second;
        LocalFileCursor cursor;
        if (const auto known = ledger.files.find(path); known != ledger.files.end())
            cursor = known->second;
        if (cursor.offset >= size)
            continue;
        const auto onOffset = [&](std::uint64_t offset) { cursor.offset = offset; };
        if (tool == LocalUsageTool::codex) {
            const std::string session = codexSessionId(path);
            reader.read(
                path, cursor.offset, size, kCodexLines,
                [&](std::string_view line) { parser.codexLine(line, session, cursor, ledger); }, onOffset);
        } else {
            reader.read(
                path, cursor.offset, size, kClaudeLines,
                [&](std::string_view line) { parser.claudeLine(line, path, ledger); }, onOffset);
        }
        ledger.files.insert_or_assign(path, std::move(cursor));
    }

    ledger.prune(now);
    ledger.scannedAt = now;
}

} // namespace tallyvane::LocalUsageScanner
