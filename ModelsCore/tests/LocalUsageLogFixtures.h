/*
 * Builds throwaway log folders and JSON log lines for the log tests. LogFolder puts bytes on disk,
 * while the free functions make JSON objects that line() turns into log lines. Tests change an
 * object before line(), or cut and join the finished strings, to get odd or half-written logs.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryFolder.h"

namespace tallyvane::fixtures {

// A private log folder that removes itself.
class LogFolder {
public:
    LogFolder()
        : m_path(makeTemporaryFolder("tallyvane-logs-"))
    {
    }
    ~LogFolder() { std::filesystem::remove_all(m_path); }
    // A copy would remove the same folder a second time, maybe while the other still uses it.
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Appends raw bytes to a file below the folder, creating it and its folders.
    std::string append(const std::string& relative, const std::string& bytes) const
    {
        const auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
        return file.string();
    }
    std::string write(const std::string& relative, const std::string& bytes) const
    {
        // Removing first lets the append start from an empty file; a missing file is no error
        // here.
        std::filesystem::remove(m_path / relative);
        return append(relative, bytes);
    }

private:
    std::filesystem::path m_path;
};

inline std::string line(const nlohmann::json& object)
{
    // dump() without an indent escapes line breaks inside strings, so an object takes exactly one
    // line.
    return object.dump() + "\n";
}

// A Claude Code assistant line with the fields the scanner reads.
inline nlohmann::json claudeLine(const std::string& timestamp, const std::string& messageId,
    const std::string& requestId, nlohmann::json usage, const std::string& session = "s1")
{
    nlohmann::json message
        = { { "model", "claude-sonnet-5-5" }, { "usage", std::move(usage) }, { "role", "assistant" } };
    // An empty id leaves the field out, which is not the same as an empty string in the log.
    if (!messageId.empty())
        message["id"] = messageId;
    nlohmann::json object = { { "type", "assistant" }, { "timestamp", timestamp }, { "message", message },
        { "sessionId", session }, { "cwd", "/home/u/work/app" } };
    if (!requestId.empty())
        object["requestId"] = requestId;
    return object;
}

inline nlohmann::json claudeUsage(long input, long creation, long read, long output)
{
    return { { "input_tokens", input }, { "cache_creation_input_tokens", creation },
        { "cache_read_input_tokens", read }, { "output_tokens", output } };
}

inline nlohmann::json codexTurnContext(const std::string& model, const std::string& cwd = "/home/u/work/api")
{
    return { { "timestamp", "2026-12-12T10:00:00.000Z" }, { "type", "turn_context" },
        { "payload", { { "cwd", cwd }, { "model", model } } } };
}

inline nlohmann::json codexTokenCount(const std::string& timestamp, long total, nlohmann::json last = nullptr)
{
    // `total` is the running total of the session, not the count of one turn; without `last` the
    // line has no split into input and output.
    nlohmann::json info = { { "total_token_usage", { { "total_tokens", total } } } };
    if (!last.is_null())
        info["last_token_usage"] = std::move(last);
    return { { "timestamp", timestamp }, { "type", "event_msg" },
        { "payload", { { "type", "token_count" }, { "info", info } } } };
}

} // namespace tallyvane::fixtures
