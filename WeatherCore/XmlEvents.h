#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

// An event-driven XML reader on expat for the documents of outside services. Namespaces are
// processed and names arrive without their prefix or namespace. Only plain documents are read:
// UTF-8 (or ASCII) text, whatever the declaration names, without a document type declaration
// (where entities and their expansion live) and nested at most kMaxDepth elements deep, so a
// document's memory stays in proportion to its size.
namespace tallyvane::XmlEvents {

inline constexpr int kMaxDepth = 64;

struct Handler {
    // Local element name and attributes by local name.
    std::function<void(std::string_view name, const std::map<std::string, std::string>& attributes)> start;
    std::function<void(std::string_view name)> end;
    std::function<void(std::string_view text)> characters;
};

// False when the document is not well-formed, is not UTF-8, has a document type declaration or
// nests deeper than kMaxDepth; the handler may have seen events of it before it was refused.
bool read(std::string_view document, const Handler& handler);

} // namespace tallyvane::XmlEvents
