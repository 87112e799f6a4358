#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"

// The weather caches fail soft: an unreadable file starts its state empty, a failed write is
// ignored and the next write tries again, while the state in memory stays authoritative.
namespace tallyvane::CacheFiles {

// The file's JSON tree, or no value when it is missing, larger than maxBytes (checked before
// reading), not JSON or nested deeper than any file of ours.
inline std::optional<nlohmann::json> loadJson(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto bytes = AppFiles::readBytes(file, maxBytes);
    if (!bytes)
        return std::nullopt;
    return parseWithinDepth(*bytes);
}

// The decoded file, or no value when loadJson gives none or the tree does not decode as a whole.
template <class T> std::optional<T> load(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto document = loadJson(file, maxBytes);
    if (!document)
        return std::nullopt;
    try {
        return document->get<T>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// As load, for a store that writes the file again later: a file that is there but does not load
// is set aside first (AppFiles::setAside), so the next write cannot destroy it.
template <class T>
std::optional<T> loadKeepingUnreadable(const std::filesystem::path& file, std::size_t maxBytes, Date now)
{
    auto value = load<T>(file, maxBytes);
    if (!value)
        AppFiles::setAside(file, now); // nothing happens when the file is missing
    return value;
}

template <class T> void writeIgnoringFailure(const T& value, const std::filesystem::path& file)
{
    try {
        AppFiles::write(value, file);
    } catch (const std::exception&) {
        // Fail soft, as above.
    }
}

} // namespace tallyvane::CacheFiles
