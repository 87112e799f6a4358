#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonGuard.h"

// Stored lists of many records, read and written one record at a time: a history of half a million
// records parsed into one document costs several times the file in memory and seconds of
// allocation, while each record alone is a handful of members.
namespace tallyvane::json_records {

// Handed each record of the list in order, as a document of its own; throwing refuses the file.
using RecordSink = std::function<void(nlohmann::json&& record)>;

// Parses `text`, whose list of records is either the document itself (`member` empty) or the array
// member `member` of a top-level object, without ever building the whole document. The object's
// other members come back as an object (an empty one for a bare list). No value when the text is
// not JSON, nests deeper than `maxDepth`, holds a number that is not finite, is not of that shape
// (the member missing, not an array, or named twice), or when `sink` throws; std::bad_alloc from
// the sink or the parser is thrown on, as running out of memory is no fault of the file.
std::optional<nlohmann::json> stream(
    std::string_view text, std::string_view member, const RecordSink& sink, int maxDepth = kMaxJsonDepth);

// A bare list of records, each decoded as T by its from_json; no value for anything stream refuses
// or for a record that does not decode.
template <class T> std::optional<std::vector<T>> decodeList(std::string_view text)
{
    std::vector<T> list;
    const auto rest = stream(text, {}, [&](nlohmann::json&& record) { list.push_back(record.get<T>()); });
    if (!rest)
        return std::nullopt;
    return list;
}

// The bytes StoredFile::encodeJson gives for the list as one document, encoded a record at a time;
// throws JsonEncodingError for a non-finite number.
template <class List> std::string encodeList(const List& list)
{
    std::string bytes = "[";
    for (const auto& record : list) {
        if (bytes.size() > 1)
            bytes += ',';
        const nlohmann::json document = record;
        requireFiniteNumbers(document);
        bytes += document.dump();
    }
    bytes += ']';
    return bytes;
}

} // namespace tallyvane::json_records
