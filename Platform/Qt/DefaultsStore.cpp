#include "Platform/Qt/DefaultsStore.h"

#include <cstdlib>
#include <exception>

#include <sys/stat.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredFile.h"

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

std::filesystem::path DefaultsStore::standardFile()
{
    return AppFiles::configHome() / "Tallyvane" / "defaults.json";
}

DefaultsStore::DefaultsStore(std::filesystem::path file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    load();
}

void DefaultsStore::load()
{
    // Our instance holds the lock, so a temporary here is one a killed write left.
    AppFiles::removeStaleTemporaries(m_file.parent_path());
    // One that does not load is kept for the user to inspect; the next change writes a fresh file.
    using Values = decltype(m_values);
    m_values = StoredFile::load<Values>(m_file, kMaxFileBytes, Clock::system().now()).value_or(Values {});
}

void DefaultsStore::save() const
{
    try {
        makePrivateFolder(m_file.parent_path());
        StoredFile::saveJson(m_values, m_file, kMaxFileBytes);
    } catch (const std::exception&) {
        // Memory stays authoritative; the next change writes the file again.
    }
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
