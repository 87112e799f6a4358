/*
 * Reads a status page summary leniently, so that one odd member does not cost the others. A body
 * that is no object, or lacks the object "status", gives nothing at all; past that point each
 * member is filled or left empty on its own. Texts meant for display pass through
 * boundedShownText().
 */
#include "ModelsCore/StatusPageDocument.h"

#include "MeterCore/JsonGuard.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

std::optional<std::string> statusPageText(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// All or nothing: one malformed component discards the list, so a partial list is never taken for
// the full one. An empty array gives an empty list, which differs from none.
std::optional<std::vector<StatusPageComponent>> statusPageComponents(const nlohmann::json& document)
{
    const auto components = document.find("components");
    if (components == document.end() || !components->is_array())
        return std::nullopt;
    std::vector<StatusPageComponent> read;
    for (const auto& component : *components) {
        if (!component.is_object())
            return std::nullopt;
        auto name = statusPageText(component, "name");
        auto status = statusPageText(component, "status");
        if (!name || !status)
            return std::nullopt;
        read.push_back({ std::move(*name), std::move(*status) });
    }
    return read;
}

// Cuts at the last whole character within the limit; invalid bytes become U+FFFD first, so the cut
// never splits a sequence.
std::string boundedShownText(std::string_view raw)
{
    std::string valid = Utf8Text::replacingInvalid(raw);
    if (valid.size() <= StatusPageDocument::kMaxIncidentBytes)
        return valid;
    std::size_t end = StatusPageDocument::kMaxIncidentBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). If a two-byte character fills bytes 159
    // and 160, end moves from 160 to 159 and the whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80)
        --end;
    valid.resize(end);
    // The ellipsis comes on top of the limit: three more bytes in UTF-8, so up to 163.
    return valid + "…";
}

} // namespace

std::optional<StatusPageDocument> StatusPageDocument::read(std::string_view body)
{
    const auto document = parseWithinDepth(body);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto status = document->find("status");
    if (status == document->end() || !status->is_object())
        return std::nullopt;
    StatusPageDocument read;
    read.indicator = statusPageText(*status, "indicator");
    // The description becomes an attention title: bounded like the incident names.
    if (const auto description = statusPageText(*status, "description"))
        read.description = boundedShownText(*description);
    read.components = statusPageComponents(*document);
    const auto incidents = document->find("incidents");
    if (incidents != document->end() && incidents->is_array()) {
        for (const auto& incident : *incidents) {
            // Counts names kept, not entries seen: of 25 incidents with 5 nameless ones, 20 names
            // are still read.
            if (read.incidents.size() == kMaxIncidents)
                break;
            if (!incident.is_object())
                continue;
            if (const auto name = statusPageText(incident, "name"))
                read.incidents.push_back(boundedShownText(*name));
        }
    }
    return read;
}

} // namespace tallyvane
