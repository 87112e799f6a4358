/*
 * Extracts the five-hour and the weekly window from an answer in which some lines are JSON arrays.
 * It decodes those lines, gathers pointers to the response entries in them, keeps the entries of
 * one request, and looks for a missing sign-in before it reads windows. Pieces it does not
 * recognise are skipped, but a recognised window with bad values ends the parse with an exception.
 */
#include "ModelsCore/GeminiParser.h"

#include <algorithm>
#include <map>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/Utf8Text.h"
#include "ModelsCore/JsonValues.h"

namespace tallyvane::GeminiParser {

using nlohmann::json;

namespace {

constexpr std::string_view kRequestID = "jSf9Qc";
// Upper bound in seconds, itself excluded. A present-day time given in milliseconds, around
// 1.7e12, lies above it and is refused.
constexpr double kLatestReset = 1e11;

std::string_view trimmedBlanks(std::string_view line)
{
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return line.substr(start, line.find_last_not_of(" \t") - start + 1);
}

bool reportsMissingSignIn(const json& entry)
{
    // These checks must precede the access below: indexing a const JSON array past its end is
    // undefined.
    if (entry.size() < 6 || !entry[5].is_array() || entry[5].empty())
        return false;
    const auto status = JsonValues::finiteNumber(entry[5][0]);
    return status && *status == 7;
}

// Needs an item of at least four elements, which readPayload checks. Element 1 is the used
// fraction, so 0.25 becomes 25 percent, and the reset is the first number of the first array
// inside element 3.
WindowReading window(const std::string& period, const json& item)
{
    const auto fraction = JsonValues::finiteNumber(item[1]);
    if (!fraction || *fraction < 0 || *fraction > 1)
        throw ProbeError::schema("Gemini windows");
    const json& resets = item[3];
    if (!resets.is_array() || resets.empty()
        || !std::all_of(resets.begin(), resets.end(), [](const json& inner) { return inner.is_array(); })
        || resets[0].empty())
        throw ProbeError::schema("Gemini windows");
    const auto reset = JsonValues::finiteNumber(resets[0][0]);
    if (!reset || *reset <= 0 || *reset >= kLatestReset)
        throw ProbeError::schema("Gemini windows");
    return { period, *fraction * 100, dateFromUnixSeconds(*reset) };
}

void readPayload(const json& entry, std::map<std::string, WindowReading>& windows)
{
    if (!entry[2].is_string())
        return;
    // The payload is JSON text held in a string of the entry, so it needs a second parse. Its
    // element 1 is the list of window items.
    const auto payload = parseWithinDepth(entry[2].get_ref<const std::string&>()).value_or(json());
    if (!payload.is_array() || payload.size() < 2)
        return;
    const json& items = payload[1];
    if (!items.is_array() || !std::all_of(items.begin(), items.end(), [](const json& item) { return item.is_array(); }))
        return;
    for (const auto& item : items) {
        if (item.size() < 4)
            continue;
        const auto kind = JsonValues::finiteNumber(item[2]);
        if (!kind || (*kind != 1 && *kind != 2))
            continue;
        const std::string period = *kind == 1 ? "fiveHour" : "weekly";
        // The map is shared by all entries, so a period that appears twice is refused even when
        // the two come from different entries.
        if (windows.contains(period))
            throw ProbeError::schema("Gemini windows");
        windows.emplace(period, window(period, item));
    }
}

} // namespace

// The search does not descend into an entry it has found. The pointers refer into `value`, which
// must stay alive and unchanged while they are used.
void collectEntries(const json& value, std::vector<const json*>& entries)
{
    if (!value.is_array() || value.empty())
        return;
    if (value[0] == "wrb.fr") {
        entries.push_back(&value);
        return;
    }
    for (const auto& element : value)
        collectEntries(element, entries);
}

std::vector<WindowReading> parse(std::string_view text)
{
    std::vector<json> documents;
    for (const auto line : Utf8Text::lines(text)) {
        if (!trimmedBlanks(line).starts_with('['))
            continue;
        if (auto decoded = parseWithinDepth(line))
            documents.push_back(std::move(*decoded));
    }
    // Pointers are collected only after all documents are stored, since a growing vector would
    // move its elements and leave them dangling.
    std::vector<const json*> entries;
    for (const auto& document : documents)
        collectEntries(document, entries);
    std::erase_if(entries, [](const json* entry) { return entry->size() < 3 || (*entry)[1] != kRequestID; });
    // All entries are checked before any window is read, so a missing sign-in is not mistaken for
    // missing or defective windows.
    for (const auto* entry : entries)
        if (reportsMissingSignIn(*entry))
            throw ProbeError::signIn();
    std::map<std::string, WindowReading> windows;
    for (const auto* entry : entries)
        readPayload(*entry, windows);
    if (!windows.contains("fiveHour") || !windows.contains("weekly"))
        throw ProbeError::schema("Gemini windows missing");
    return { windows.at("fiveHour"), windows.at("weekly") };
}

} // namespace tallyvane::GeminiParser
