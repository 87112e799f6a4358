/*
 * Reads an application's launcher description from text into a flat key map, then builds a record
 * from it if the required keys are there. Values are trimmed and unescaped as they enter the map,
 * so later look-ups see final text. A separate function reduces a command line to the bare name of
 * its program.
 */
#include "BandwidthCore/DesktopEntry.h"

#include <map>

#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::DesktopEntry {

namespace {

// An unknown escape loses its backslash and keeps the character, which is also how a double
// backslash becomes one. A lone backslash at the very end is kept.
std::string unescaped(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            result += value[i];
        }
    }
    return result;
}

std::optional<std::string> member(const std::map<std::string, std::string, std::less<>>& keys, std::string_view key)
{
    // The map's transparent std::less<> lets a string_view be looked up without building a string.
    const auto it = keys.find(key);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

} // namespace

std::optional<DesktopApplication> parse(std::string_view text, std::string id, std::string path)
{
    // Cutting comes before the UTF-8 repair, so a character split at the limit is replaced rather
    // than passed on broken.
    const auto valid = Utf8Text::replacingInvalid(text.substr(0, kMaxBytes));
    std::map<std::string, std::string, std::less<>> keys;
    bool inEntry = false;
    bool sawEntry = false;
    for (const auto rawLine : Utf8Text::lines(valid)) {
        const auto line = Text::trimmed(rawLine);
        if (line.empty() || line.starts_with('#'))
            continue;
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]" && !sawEntry; // the first such group counts
            sawEntry = sawEntry || inEntry;
            continue;
        }
        // The first equals sign splits the line, so values may contain more: "Exec=env A=1 app"
        // gives the value "env A=1 app".
        const auto equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos)
            continue;
        const auto key = Text::trimmed(line.substr(0, equals));
        // try_emplace keeps the first value of a repeated key. Trimming before unescaping
        // preserves a leading or trailing space written as \s. A localized key such as "Name[de]"
        // is stored under its full text and never stands in for "Name".
        keys.try_emplace(std::string(key), unescaped(Text::trimmed(line.substr(equals + 1))));
    }
    const auto name = member(keys, "Name");
    // A missing key compares unequal to any text, so an absent Type rejects the entry while an
    // absent Hidden does not.
    if (!sawEntry || member(keys, "Type") != "Application" || member(keys, "Hidden") == "true" || !name
        || name->empty())
        return std::nullopt;
    return DesktopApplication { std::move(id), std::move(path), *name, member(keys, "Exec"),
        member(keys, "StartupWMClass"), member(keys, "Icon") };
}

// For example, "/opt/My App/run" in quotes followed by %U gives run, and /usr/bin/app %u gives
// app. A missing closing quote takes the rest of the line; an empty line gives an empty name.
std::string program(std::string_view exec)
{
    const auto line = Text::trimmed(exec);
    std::string_view word;
    if (line.starts_with('"')) {
        const auto end = line.find('"', 1);
        word = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    } else {
        word = line.substr(0, line.find_first_of(" \t"));
    }
    const auto slash = word.rfind('/');
    return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

} // namespace tallyvane::DesktopEntry
