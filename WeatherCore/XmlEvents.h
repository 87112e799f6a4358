#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

// An event-driven XML reader on expat for the documents of outside services. Namespaces are
// processed and names arrive without their prefix or namespace; external entities and external
// parameter entities are never loaded (a reference to one yields nothing).
namespace tallyvane::XmlEvents {

struct Handler {
    // Local element name and attributes by local name.
    std::function<void(std::string_view name, const std::map<std::string, std::string>& attributes)> start;
    std::function<void(std::string_view name)> end;
    std::function<void(std::string_view text)> characters;
};

// False when the document is not well-formed.
bool read(std::string_view document, const Handler& handler);

} // namespace tallyvane::XmlEvents
