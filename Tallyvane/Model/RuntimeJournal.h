#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "MeterCore/Clock.h"
#include "Tallyvane/Model/RefreshObservation.h"

namespace tallyvane {

// An error as the journal stores it: a stable domain text and an integer code.
struct JournalError {
    std::string domain;
    std::int64_t code = 0;
};

// The arguments of one journalled event; everything but the name is optional.
struct JournalEvent {
    std::string event;
    std::optional<std::string> provider = {};
    std::optional<std::string> trigger = {};
    std::optional<bool> confirmed = {};
    std::optional<std::int64_t> windows = {};
    std::optional<double> durationSeconds = {};
    std::optional<JournalError> error = {};
};

enum class LogLevel { info, error };
// Where the journal's one-line messages go besides the file (the system journal in the program).
using SystemLog = std::function<void(LogLevel level, std::string_view message)>;

// The record of operational events: a line per event in "runtime-events.jsonl" (rotated to
// "runtime-events.previous.jsonl" at 2,000,000 bytes), a message in the system log, and the refresh
// outcomes of this and earlier runs in `refreshes`. Recording never fails its caller.
// Main thread only.
class RuntimeJournal : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxRefreshes = 5'000;
    static constexpr std::uintmax_t kRotationBytes = 2'000'000;
    static constexpr std::size_t kMaxLoadBytes = 2'499'999;
    static constexpr std::string_view kFileName = "runtime-events.jsonl";
    static constexpr std::string_view kPreviousFileName = "runtime-events.previous.jsonl";

    // cacheFolder: where the two generations live, or none to journal to the system log only.
    // Loads the refresh outcomes of both generations, the previous one first; a generation that is
    // there but cannot be read (of another kind, over kMaxLoadBytes) is set aside with a stored-file
    // notice. A generation that does not end in a line feed gets one before the next line.
    RuntimeJournal(
        std::optional<std::filesystem::path> cacheFolder, const Clock& clock, SystemLog log, QObject* parent = nullptr);

    void record(const JournalEvent& event);

    const std::deque<RefreshObservation>& refreshes() const { return m_refreshes; }
    const std::string& session() const { return m_session; }
    const std::optional<std::filesystem::path>& file() const { return m_file; }

signals:
    void refreshesChanged();

private:
    void load(const std::filesystem::path& file);
    void append(const std::string& line);

    const Clock& m_clock;
    SystemLog m_log;
    std::string m_session;
    std::optional<std::filesystem::path> m_file;
    // The current generation's last byte is not a line feed.
    bool m_endsMidLine = false;
    std::deque<RefreshObservation> m_refreshes;
};

} // namespace tallyvane
