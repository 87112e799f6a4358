#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

struct StatusPageComponent {
    std::string name;
    std::string status;
};

// What a status page's summary document ("/api/v2/summary.json") says, each member read only where
// it has the expected shape. The description and the incident names are shown to the user, so
// their number and length are bounded here, whatever the page sends.
struct StatusPageDocument {
    static constexpr std::size_t kMaxIncidents = 20;
    static constexpr std::size_t kMaxIncidentBytes = 160;

    std::optional<std::string> indicator; // "status"."indicator" when it is text
    // "status"."description" when it is text, cut like an incident name.
    std::optional<std::string> description;
    // "components" when it is an array of objects that all have the texts "name" and "status".
    std::optional<std::vector<StatusPageComponent>> components;
    // The text "name" of each object in "incidents", in document order; objects without one are
    // skipped. At most kMaxIncidents, each cut at a character boundary to kMaxIncidentBytes.
    std::vector<std::string> incidents;

    // None unless the body is a JSON object with an object "status".
    static std::optional<StatusPageDocument> read(std::string_view body);
};

} // namespace tallyvane
