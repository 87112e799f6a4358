#include "Platform/Qt/DefaultsStore.h"

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/ThreadName.h"

namespace tallyvane {

namespace {

template <class T> std::optional<T> alternative(const std::optional<DefaultsValue>& value)
{
    if (!value)
        return std::nullopt;
    if (const T* held = std::get_if<T>(&value->value))
        return *held;
    return std::nullopt;
}

// Creates the folder and its missing parents 0700; an existing folder is left as it is.
void makePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path current;
    for (const auto& component : folder) {
        current /= component;
        if (::mkdir(current.c_str(), 0700) == 0)
            ::chmod(current.c_str(), 0700);
    }
}

// Whether the entry can be written at all: nlohmann refuses a text that is not valid UTF-8 at
// dump time, and a NaN would be written as null. Either would fail every later save of the file.
bool isWritable(const std::string& key, const DefaultsValue& value)
{
    try {
        const nlohmann::json entry { { key, value } };
        requireFiniteNumbers(entry);
        [[maybe_unused]] const auto text = entry.dump();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Writes the newest copy of the values it was given, kWriteDelay after the first one it has not
// written, or at once when flushed; a copy replaced before its turn is never written.
class DefaultsStore::Writer {
public:
    explicit Writer(std::filesystem::path file)
        : m_file(std::move(file))
        , m_thread([this] {
            ThreadName::nameThisThread("tv-settings");
            run();
        })
    {
    }
    ~Writer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_work.notify_one();
        m_thread.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void submit(nlohmann::json values)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_pending)
                m_due = std::chrono::steady_clock::now() + kWriteDelay;
            m_pending = std::move(values);
            ++m_submitted;
        }
        m_work.notify_one();
    }

    void flush()
    {
        std::unique_lock lock(m_mutex);
        const auto target = m_submitted;
        if (m_done >= target)
            return;
        m_hurry = true;
        m_work.notify_one();
        m_written.wait(lock, [&] { return m_done >= target; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_pending) {
                if (m_ending)
                    return;
                m_work.wait(lock, [this] { return m_ending || m_pending; });
                continue;
            }
            if (!m_hurry && !m_ending)
                m_work.wait_until(lock, m_due, [this] { return m_hurry || m_ending; });
            auto values = std::move(*m_pending);
            m_pending.reset();
            const auto written = m_submitted;
            lock.unlock();
            write(values);
            values = nullptr; // freed here, not under the lock
            lock.lock();
            m_done = written;
            if (!m_pending)
                m_hurry = false;
            m_written.notify_all();
        }
    }

    void write(const nlohmann::json& values) const
    {
        try {
            // The store made the folder's whole chain at its first change; one removed since is
            // made again, but never a chain that was removed whole (a test's or a user's
            // temporary folder).
            std::error_code error;
            if (std::filesystem::is_directory(m_file.parent_path().parent_path(), error))
                makePrivateFolder(m_file.parent_path());
            StoredFile::saveJson(values, m_file, DefaultsStore::kMaxFileBytes);
        } catch (const std::exception&) {
            // Memory stays authoritative; the next change writes the file again.
        }
    }

    const std::filesystem::path m_file;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_written;
    std::optional<nlohmann::json> m_pending;
    std::chrono::steady_clock::time_point m_due;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_done = 0;
    bool m_hurry = false;
    bool m_ending = false;
    std::thread m_thread; // last: it starts once the members above exist
};

std::filesystem::path DefaultsStore::standardFile()
{
    return AppFiles::configHome() / "Tallyvane" / "defaults.json";
}

DefaultsStore::DefaultsStore(std::filesystem::path file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    load();
    m_writer = std::make_unique<Writer>(m_file);
}

DefaultsStore::~DefaultsStore()
{
    flush();
}

void DefaultsStore::flush()
{
    m_writer->flush();
}

void DefaultsStore::load()
{
    // Our instance holds the lock, so a temporary here is one a killed write left.
    AppFiles::removeStaleTemporaries(m_file.parent_path());
    // One that does not load is kept for the user to inspect; the next change writes a fresh file.
    using Values = decltype(m_values);
    m_values = StoredFile::load<Values>(m_file, kMaxFileBytes, Clock::system().now()).value_or(Values {});
}

void DefaultsStore::save()
{
    if (!m_folderMade) {
        makePrivateFolder(m_file.parent_path());
        m_folderMade = true;
    }
    m_writer->submit(nlohmann::json(m_values));
}

std::optional<DefaultsValue> DefaultsStore::value(std::string_view key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<bool> DefaultsStore::boolean(std::string_view key) const
{
    return alternative<bool>(value(key));
}

std::optional<double> DefaultsStore::number(std::string_view key) const
{
    return alternative<double>(value(key));
}

std::optional<std::string> DefaultsStore::text(std::string_view key) const
{
    return alternative<std::string>(value(key));
}

std::optional<std::string> DefaultsStore::data(std::string_view key) const
{
    const auto held = alternative<DefaultsData>(value(key));
    return held ? std::optional(held->bytes) : std::nullopt;
}

std::optional<Date> DefaultsStore::date(std::string_view key) const
{
    return alternative<Date>(value(key));
}

std::optional<std::vector<std::string>> DefaultsStore::texts(std::string_view key) const
{
    const auto array = alternative<DefaultsValue::Array>(value(key));
    if (!array)
        return std::nullopt;
    std::vector<std::string> result;
    for (const auto& element : *array) {
        const auto* text = std::get_if<std::string>(&element.value);
        if (!text)
            return std::nullopt;
        result.push_back(*text);
    }
    return result;
}

bool DefaultsStore::set(const std::string& key, DefaultsValue value)
{
    std::vector<std::pair<std::string, DefaultsValue>> one;
    one.emplace_back(key, std::move(value));
    return setAll(std::move(one));
}

bool DefaultsStore::setAll(std::vector<std::pair<std::string, DefaultsValue>> values)
{
    for (const auto& [key, value] : values)
        if (!isWritable(key, value))
            return false;
    for (auto& [key, value] : values)
        m_values.insert_or_assign(key, std::move(value));
    save();
    for (const auto& entry : values)
        emit changed(QString::fromStdString(entry.first));
    return true;
}

void DefaultsStore::remove(const std::string& key)
{
    if (m_values.erase(key) == 0)
        return;
    save();
    emit changed(QString::fromStdString(key));
}

} // namespace tallyvane
