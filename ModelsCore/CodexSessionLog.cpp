/*
 * Finds the most recent usable rate limits by searching backwards. The candidate logs are ordered
 * by modification time, the end of each is loaded, and its lines are tried from last to first
 * until one yields at least one window. The first success ends the search, so whatever is older
 * stays unread. A log that cannot be loaded or decoded, or a line that does not fit, just moves
 * the search on.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include <sys/stat.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/Utf8Text.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/JsonValues.h"
#include "ModelsCore/LocalUsageLogReader.h"

// The session-log fallback of CodexUsage: the rate limits of the newest token-count event.

namespace tallyvane::CodexUsage {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kMaximumAgeSeconds = 691'200; // 8 days
constexpr std::size_t kMaximumFiles = 10;
constexpr std::size_t kTailBytes = 2'000'000;

struct LogFile {
    fs::path path;
    Date modified;
};

std::optional<Date> modificationTime(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return dateFromUnixSeconds(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9);
}

// Whether a path below the walked folder passes through a hidden file or folder.
bool isHidden(std::string_view relative)
{
    return relative.starts_with('.') || relative.find("/.") != std::string_view::npos;
}

// Young rollout logs below `sessions`, newest first; hidden files and folders are passed over, and
// so is every sub-folder that cannot be read.
std::vector<LogFile> youngLogs(const fs::path& sessions, Date now)
{
    std::map<std::string, std::uint64_t> listed;
    try {
        listed = listLogFiles(sessions);
    } catch (const fs::filesystem_error&) {
        return {};
    }
    // Length of the folder's path plus its separator, so that the hidden check sees only the part
    // below it: for "/a/sessions" it is 12, and "/a/sessions/05/rollout-x.jsonl" leaves
    // "05/rollout-x.jsonl". Checked whole, a path through ".codex" would count as hidden.
    const std::size_t prefix = sessions.string().size() + (sessions.string().ends_with('/') ? 0 : 1);
    std::vector<LogFile> logs;
    for (const auto& [path, size] : listed) {
        const fs::path file(path);
        if (isHidden(std::string_view(path).substr(prefix)) || !file.filename().string().starts_with("rollout-"))
            continue;
        const auto modified = modificationTime(file);
        // A time in the future counts as young.
        if (modified && (now - *modified).count() < kMaximumAgeSeconds)
            logs.push_back({ file, *modified });
    }
    // Sorting has to come before the cut below, which then drops the oldest logs. Logs with equal
    // times keep the map's order, ascending by path.
    std::stable_sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.modified > b.modified; });
    if (logs.size() > kMaximumFiles)
        logs.resize(kMaximumFiles);
    return logs;
}

std::optional<std::string> tail(const fs::path& path)
{
    auto bytes = AppFiles::readPart(path, kTailBytes, AppFiles::FileEnd::tail);
    if (!bytes || bytes->empty())
        return std::nullopt;
    return bytes;
}

std::optional<QuotaWindow> window(const json& limits, const char* kind)
{
    const auto* value = JsonValues::object(limits, kind);
    if (!value)
        return std::nullopt;
    const auto used = JsonValues::finiteNumber(*value, "used_percent");
    const auto minutes = JsonValues::finiteNumber(*value, "window_minutes");
    if (!used || *used < 0 || *used > 100 || !minutes || *minutes <= 0)
        return std::nullopt;
    // The fraction is cut off, so 300.7 becomes 300 here, whereas the live reading rounds. A value
    // with no checked integer drops the window.
    const auto whole = checkedInteger(std::trunc(*minutes));
    if (!whole)
        return std::nullopt;
    // The reset may be absent; the window is kept without one.
    return QuotaWindow { kind, *used, *whole, JsonValues::finiteNumber(*value, "resets_at") };
}

std::optional<std::pair<std::vector<QuotaBucket>, Date>> reading(std::string_view line, Date modified)
{
    // A cheap text search that spares most lines the JSON parse. It only preselects: the limits
    // themselves are looked up in the parsed event.
    if (line.find("\"token_count\"") == std::string_view::npos || line.find("rate_limits") == std::string_view::npos)
        return std::nullopt;
    // A line that does not parse, such as the first one of a tail that was cut mid-line, becomes
    // null instead of an error.
    const auto event = parseWithinDepth(line).value_or(json());
    const auto* payload = JsonValues::object(event, "payload");
    const auto* limits = payload ? JsonValues::object(*payload, "rate_limits") : nullptr;
    if (!limits)
        return std::nullopt;
    QuotaBucket bucket { "codex", {} };
    for (const char* kind : { "primary", "secondary" })
        if (auto read = window(*limits, kind))
            bucket.windows.push_back(*read);
    if (bucket.windows.empty())
        return std::nullopt;
    const auto time = Dates::parse(JsonValues::text(event, "timestamp")).value_or(modified);
    return std::pair { std::vector { bucket }, time };
}

} // namespace

std::optional<std::pair<std::vector<QuotaBucket>, Date>> sessionLogReading(const fs::path& home, Date now)
{
    for (const auto& log : youngLogs(home / "sessions", now)) {
        const auto bytes = tail(log.path);
        // A cut inside a multi-byte character makes the tail undecodable, as any invalid byte does.
        if (!bytes || Utf8Text::replacingInvalid(*bytes) != *bytes)
            continue;
        std::string_view text = *bytes;
        while (!text.empty()) {
            // Takes the last line and then shortens the text to what precedes its newline.
            // "a\nb\n" gives "" first, then "b", then "a". Each round removes a newline or ends
            // with empty text, so the loop terminates.
            const auto newline = text.rfind('\n', text.size() - 1);
            const auto start = newline == std::string_view::npos ? 0 : newline + 1;
            if (auto found = reading(text.substr(start), log.modified))
                return found;
            text = text.substr(0, newline == std::string_view::npos ? 0 : newline);
        }
    }
    return std::nullopt;
}

} // namespace tallyvane::CodexUsage
