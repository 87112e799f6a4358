#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "Platform/Qt/DefaultsValue.h"

namespace tallyvane {

// The user defaults: typed values under dotted keys, kept in one JSON file that is replaced
// atomically. A change is written by a thread of the store's own within kWriteDelay, a burst of
// changes (a slider's steps) as one write of the last values; flush() and the destructor return
// once every change is on disk. Main thread only.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxFileBytes = 8'000'000;
    static constexpr std::chrono::milliseconds kWriteDelay { 400 };

    // $XDG_CONFIG_HOME/Tallyvane/defaults.json, or ~/.config/Tallyvane/defaults.json.
    static std::filesystem::path standardFile();

    // Reads the file. A missing file gives empty defaults; one that cannot be read or decoded is
    // renamed aside (".unreadable-" and the time) and the store starts empty. Temporaries of killed
    // writes in the file's folder are removed first: construct it only while holding the instance
    // lock.
    explicit DefaultsStore(std::filesystem::path file, QObject* parent = nullptr);
    // Flushes.
    ~DefaultsStore() override;
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // Returns once every change made so far is written (or its write failed). Before sleep and at
    // quit.
    void flush();

    std::optional<DefaultsValue> value(std::string_view key) const;
    // Each answers no value when the key is absent or holds another type.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::string> data(std::string_view key) const;
    std::optional<Date> date(std::string_view key) const;
    // An array whose every element is a text; no value otherwise.
    std::optional<std::vector<std::string>> texts(std::string_view key) const;

    // Stores the value and has the file written; a failed write keeps the value in memory and the
    // next change writes again. Emits changed after the value is stored, also when it is unchanged.
    // A value that could never be written (a NaN or an infinity, a text or key that is not valid
    // UTF-8) is refused (false) and the store is left as it was.
    bool set(const std::string& key, DefaultsValue value);
    // Stores every value and has the file written once; refuses all of them (false) when one holds a
    // NaN or an infinity. Emits changed for each key, in order.
    bool setAll(std::vector<std::pair<std::string, DefaultsValue>> values);
    void remove(const std::string& key);

    const std::filesystem::path& file() const { return m_file; }

signals:
    void changed(const QString& key);

private:
    class Writer;

    void load();
    void save();

    std::filesystem::path m_file;
    std::map<std::string, DefaultsValue, std::less<>> m_values;
    bool m_folderMade = false;
    std::unique_ptr<Writer> m_writer;
};

} // namespace tallyvane
