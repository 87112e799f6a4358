#include "WeatherCore/XmlEvents.h"

#include <climits>
#include <memory>

#include <expat.h>

namespace tallyvane::XmlEvents {

namespace {
constexpr char kSeparator = '\x1F'; // between namespace and local name; cannot occur in a name

struct Reading {
    const Handler& handler;
    XML_Parser parser;
    int depth = 0;
};

std::string_view localName(const XML_Char* name)
{
    std::string_view text(name);
    const auto separator = text.rfind(kSeparator);
    return separator == std::string_view::npos ? text : text.substr(separator + 1);
}

void onStart(void* context, const XML_Char* name, const XML_Char** attributes)
{
    auto& reading = *static_cast<Reading*>(context);
    if (++reading.depth > kMaxDepth) {
        XML_StopParser(reading.parser, XML_FALSE);
        return;
    }
    if (!reading.handler.start)
        return;
    std::map<std::string, std::string> byName;
    for (const XML_Char** a = attributes; *a; a += 2)
        byName.insert_or_assign(std::string(localName(a[0])), a[1]);
    reading.handler.start(localName(name), byName);
}

void onEnd(void* context, const XML_Char* name)
{
    auto& reading = *static_cast<Reading*>(context);
    --reading.depth;
    if (reading.handler.end)
        reading.handler.end(localName(name));
}

void onCharacters(void* context, const XML_Char* text, int length)
{
    const auto& handler = static_cast<Reading*>(context)->handler;
    if (handler.characters)
        handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
}

// Called where the declaration begins, before its internal subset declares any entity.
void onDocumentType(void* context, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    XML_StopParser(static_cast<Reading*>(context)->parser, XML_FALSE);
}
} // namespace

bool read(std::string_view document, const Handler& handler)
{
    // Expat takes a byte-order mark or a NUL byte next to the first "<" as UTF-16 whatever it is
    // told; markup in UTF-16 or UTF-32 always holds NUL bytes, and no XML document may hold one.
    if (document.size() > static_cast<std::size_t>(INT_MAX) || document.find('\0') != std::string_view::npos)
        return false;
    // The encoding given here overrides the document's own declaration.
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", kSeparator), XML_ParserFree);
    if (!parser)
        return false;
    Reading reading { handler, parser.get() };
    XML_SetUserData(parser.get(), &reading);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDocumentType);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    return XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
}

} // namespace tallyvane::XmlEvents
