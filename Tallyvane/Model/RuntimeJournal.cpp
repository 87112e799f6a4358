#include "Tallyvane/Model/RuntimeJournal.h"

#include <system_error>

#include <unistd.h>

#include <QUuid>
#include <fmt/format.h>
#include <simdjson.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredFile.h"
#include "Tallyvane/Model/WriteAll.h"

namespace tallyvane {

namespace {

bool isRefreshOutcome(std::string_view event)
{
    return event == "refreshSucceeded" || event == "refreshFailed";
}

nlohmann::json lineObject(const JournalEvent& event, Date now, const std::string& session)
{
    nlohmann::json line { { "time", Dates::utcText(now) }, { "event", event.event }, { "session", session },
        { "pid", static_cast<std::int64_t>(::getpid()) } };
    if (event.provider)
        line["provider"] = *event.provider;
    if (event.trigger)
        line["trigger"] = *event.trigger;
    if (event.confirmed)
        line["confirmed"] = *event.confirmed;
    if (event.windows)
        line["windows"] = *event.windows;
    if (event.durationSeconds)
        line["durationSeconds"] = *event.durationSeconds;
    if (event.error) {
        line["errorDomain"] = event.error->domain;
        line["errorCode"] = event.error->code;
    }
    return line;
}

} // namespace

RuntimeJournal::RuntimeJournal(
    std::optional<std::filesystem::path> cacheFolder, const Clock& clock, SystemLog log, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_log(std::move(log))
    , m_session(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString())
{
    if (!cacheFolder)
        return;
    m_file = *cacheFolder / kFileName;
    load(*cacheFolder / kPreviousFileName);
    load(*m_file);
    while (m_refreshes.size() > kMaxRefreshes)
        m_refreshes.pop_front();
}

void RuntimeJournal::load(const std::filesystem::path& file)
{
    // Appending and rotation would bury or delete a generation that is there but unreadable. Appends
    // never follow a link nor write a FIFO or a folder, so a generation of another kind is set aside
    // too, where other stores leave it alone.
    if (StoredFile::setAsideOtherKind(file, m_clock.now()))
        return;
    auto bytes = StoredFile::loadBytes(file, kMaxLoadBytes, m_clock.now());
    if (!bytes)
        return;
    const std::size_t size = bytes->size();
    if (file == m_file)
        m_endsMidLine = size > 0 && bytes->back() != '\n';
    // Room for the decoder to read past the last line.
    bytes->reserve(size + simdjson::SIMDJSON_PADDING);
    std::size_t start = 0;
    while (start < size) {
        const auto end = std::min(bytes->find('\n', start), size);
        const std::string_view line(bytes->data() + start, end - start);
        const std::size_t padded = bytes->capacity() - start;
        start = end + 1;
        // Only outcome lines are kept; the journal writes event names unescaped, so a line
        // without either name is skipped without decoding it.
        if (line.find("refreshSucceeded") == std::string_view::npos
            && line.find("refreshFailed") == std::string_view::npos)
            continue;
        auto observation = decodeJournalLine(line, padded);
        if (observation && observation->provider && isRefreshOutcome(observation->event))
            m_refreshes.push_back(std::move(*observation));
    }
}

void RuntimeJournal::record(const JournalEvent& event)
{
    if (event.provider && isRefreshOutcome(event.event)) {
        m_refreshes.push_back({ m_clock.now(), event.event, event.provider, event.confirmed, event.durationSeconds });
        while (m_refreshes.size() > kMaxRefreshes)
            m_refreshes.pop_front();
        emit refreshesChanged();
    }
    const auto object = lineObject(event, m_clock.now(), m_session);
    if (m_log)
        m_log(LogLevel::info,
            fmt::format("{} provider={} trigger={}", event.event, event.provider.value_or("none"),
                event.trigger.value_or("none")));
    if (!m_file)
        return;
    try {
        requireFiniteNumbers(object);
        append(object.dump() + "\n");
    } catch (const std::exception&) {
        // A line that cannot be serialised is dropped.
    }
}

void RuntimeJournal::append(const std::string& line)
{
    const auto fail = [this] {
        if (m_log)
            m_log(LogLevel::error, "Local reliability event could not be saved.");
    };
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(*m_file, sizeError);
    if (!sizeError && size >= kRotationBytes) {
        const auto previous = m_file->parent_path() / kPreviousFileName;
        std::error_code ignored;
        std::filesystem::remove(previous, ignored);
        std::error_code moveError;
        std::filesystem::rename(*m_file, previous, moveError);
        if (moveError)
            return fail();
        m_endsMidLine = false;
    }
    // A generation cut short (by hand, or by a write that failed half way) gets its own line end
    // first, so the next line is not glued to its last one.
    const auto fd = AppFiles::openForAppend(*m_file);
    if (fd.get() < 0)
        return fail();
    if (m_endsMidLine && !writeAll(fd.get(), "\n"))
        return fail();
    m_endsMidLine = !writeAll(fd.get(), line);
    if (m_endsMidLine)
        fail();
}

} // namespace tallyvane
