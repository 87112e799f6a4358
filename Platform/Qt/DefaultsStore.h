#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "Platform/Qt/DefaultsValue.h"

namespace tallyvane {

// The user defaults: typed values under dotted keys, kept in one JSON file that is replaced
// atomically on every change. Main thread only.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxFileBytes = 8'000'000;

    // $XDG_CONFIG_HOME/Tallyvane/defaults.json, or ~/.config/Tallyvane/defaults.json.
    static std::filesystem::path standardFile();

    // Reads the file. A missing file gives empty defaults; one that cannot be read or decoded is
    // renamed aside (".unreadable-" and the time) and the store starts empty. Temporaries of killed
    // writes in the file's folder are removed first: construct it only while holding the instance
    // lock.
    explicit DefaultsStore(std::filesystem::path file, QObject* parent = nullptr);

    std::optional<DefaultsValue> value(std::string_view key) const;
    // Each answers no value when the key is absent or holds another type.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::string> data(std::string_view key) const;
    std::optional<Date> date(std::string_view key) const;
    // An array whose every element is a text; no value otherwise.
    std::optional<std::vector<std::string>> texts(std::string_view key) const;

    // Stores the value and writes the file; a failed write keeps the value in memory and the next
    // change writes again. Emits changed after the value is stored, also when it is unchanged.
    // A value that could never be written (a NaN or an infinity, a text or key that is not valid
    // UTF-8) is refused (false) and the store is left as it was.
    bool set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);

    const std::filesystem::path& file() const { return m_file; }

signals:
    void changed(const QString& key);

private:
    void load();
    void save() const;

    std::filesystem::path m_file;
    std::map<std::string, DefaultsValue, std::less<>> m_values;
};

} // namespace tallyvane
