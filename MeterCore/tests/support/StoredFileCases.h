#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

// The kinds of bad file a stored file can be found as, for tests that feed them to a store.
namespace tallyvane::StoredFileCases {

enum class Outcome {
    missing, // nothing there
    inPlace, // a regular file in its place
    setAside, // renamed to "<name>.unreadable-<time>", nothing in its place
    leftAlone, // something that is not a regular file stands in its place
};

struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    Outcome expected;
    // Mode 000 stops every user but root, which reads it as a good file.
    bool loadsAsRoot = false;
};

inline void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readText(const std::filesystem::path& file)
{
    // A FIFO or folder in the file's place has no text, and opening a FIFO would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files beside `file` it was set aside as.
inline std::vector<std::filesystem::path> setAsideCopies(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> copies;
    const auto prefix = file.filename().string() + ".unreadable-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().starts_with(prefix))
            copies.push_back(entry.path());
    return copies;
}

inline Outcome outcome(const std::filesystem::path& file)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? Outcome::inPlace : Outcome::leftAlone;
    return setAsideCopies(file).empty() ? Outcome::missing : Outcome::setAside;
}

// The document with every number in it replaced by `value` (1e30 seconds for a date, -1.7e308 bytes
// for a total): good JSON of the right shape that this program never wrote. The document as it was
// when it holds no number.
inline std::string withEveryNumber(const std::string& good, double value)
{
    auto document = nlohmann::json::parse(good, nullptr, false);
    const std::function<void(nlohmann::json&)> replace = [&](nlohmann::json& node) {
        if (node.is_number())
            node = value;
        else if (node.is_structured())
            for (auto& child : node)
                replace(child);
    };
    if (document.is_discarded())
        return good;
    replace(document);
    return document.dump();
}

// Where each number of the document stands (JSON pointers, in document order).
inline std::vector<std::string> numberPlaces(const std::string& good)
{
    const auto document = nlohmann::json::parse(good, nullptr, false);
    std::vector<std::string> places;
    if (document.is_discarded())
        return places;
    const auto flat = document.flatten();
    for (auto it = flat.begin(); it != flat.end(); ++it)
        if (it->is_number())
            places.push_back(it.key());
    return places;
}

// The document with the one number at `place` (from numberPlaces) replaced by `value`.
inline std::string withNumberAt(const std::string& good, const std::string& place, double value)
{
    auto document = nlohmann::json::parse(good);
    document[nlohmann::json::json_pointer(place)] = value;
    return document.dump();
}

// Every kind, each file made at most `limit` bytes unless it is meant to be over it. `good` is a
// document the store would load; the kinds that are good JSON in a bad place or mode use it.
inline std::vector<Case> all(std::size_t limit, const std::string& good = "[]")
{
    using std::filesystem::path;
    const auto writing = [](std::string text) { return [text](const path& file) { writeText(file, text); }; };
    std::mt19937 random(46);
    std::string noise(std::min<std::size_t>(limit, 512), '\0');
    std::generate(noise.begin(), noise.end(), [&] { return char(random()); });
    std::string deep(std::min<std::size_t>(limit, 1'000'000), '[');
    std::string padded = good;
    padded.append(limit + 1 - std::min(limit, padded.size()), ' ');
    return {
        { "random bytes", writing(noise), Outcome::setAside },
        { "truncated", writing(good.size() > 2 ? good.substr(0, good.size() / 2) : "[{\"a\":"), Outcome::setAside },
        { "empty", writing(""), Outcome::setAside },
        { "over the limit", writing(padded), Outcome::setAside },
        { "deep nesting", writing(deep), Outcome::setAside },
        { "wrong types", writing("[{\"time\":\"yesterday\",\"id\":5},\"x\",3]"), Outcome::setAside },
        { "non-finite number", writing("[1e999,-1e999]"), Outcome::setAside },
        { "NaN", writing("[NaN]"), Outcome::setAside },
        { "fifo", [](const path& file) { ::mkfifo(file.c_str(), 0600); }, Outcome::leftAlone },
        { "symlink",
            [good](const path& file) {
                const auto target = file.parent_path() / ("target-of-" + file.filename().string());
                writeText(target, good);
                std::filesystem::create_symlink(target, file);
            },
            Outcome::leftAlone },
        { "folder", [](const path& file) { std::filesystem::create_directory(file); }, Outcome::leftAlone },
        { "mode 000",
            [good](const path& file) {
                writeText(file, good);
                std::filesystem::permissions(file, std::filesystem::perms::none);
            },
            Outcome::setAside, true },
    };
}

} // namespace tallyvane::StoredFileCases
