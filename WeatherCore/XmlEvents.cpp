#include "WeatherCore/XmlEvents.h"

#include <climits>
#include <memory>

#include <expat.h>

namespace tallyvane::XmlEvents {

namespace {
constexpr char kSeparator = '\x1F'; // between namespace and local name; cannot occur in a name

std::string_view localName(const XML_Char* name)
{
    std::string_view text(name);
    const auto separator = text.rfind(kSeparator);
    return separator == std::string_view::npos ? text : text.substr(separator + 1);
}

void onStart(void* context, const XML_Char* name, const XML_Char** attributes)
{
    const auto& handler = *static_cast<const Handler*>(context);
    if (!handler.start)
        return;
    std::map<std::string, std::string> byName;
    for (const XML_Char** a = attributes; *a; a += 2)
        byName.insert_or_assign(std::string(localName(a[0])), a[1]);
    handler.start(localName(name), byName);
}

void onEnd(void* context, const XML_Char* name)
{
    const auto& handler = *static_cast<const Handler*>(context);
    if (handler.end)
        handler.end(localName(name));
}

void onCharacters(void* context, const XML_Char* text, int length)
{
    const auto& handler = *static_cast<const Handler*>(context);
    if (handler.characters)
        handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
}

// Declining to load an entity leaves it out; the document stays well-formed.
int skipExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_OK;
}
} // namespace

bool read(std::string_view document, const Handler& handler)
{
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, kSeparator), XML_ParserFree);
    if (!parser || document.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser.get(), skipExternalEntity);
    XML_SetUserData(parser.get(), const_cast<Handler*>(&handler));
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    return XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
}

} // namespace tallyvane::XmlEvents
