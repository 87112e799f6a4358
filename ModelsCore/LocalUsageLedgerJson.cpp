#include "ModelsCore/LocalUsageLedger.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane {

using nlohmann::json;
namespace jf = json_fields;

namespace {

// Names come from the file system and need not be UTF-8 (a log file named in another encoding),
// which JSON text cannot hold. Such a text is stored as kRawMarker and the hex digits of its bytes;
// so is a text that begins with the marker itself, so every text reads back exactly.
constexpr std::string_view kRawMarker { "\0bytes:", 7 };
constexpr std::string_view kHexDigits = "0123456789abcdef";

bool isUtf8(std::string_view text)
{
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (Utf8Text::decode(text, position) == Utf8Text::kReplacementCharacter
            && text.substr(start, position - start) != replacement)
            return false;
    }
    return true;
}

std::string storedText(const std::string& text)
{
    if (isUtf8(text) && !text.starts_with(kRawMarker))
        return text;
    std::string stored(kRawMarker);
    for (const char byte : text) {
        stored += kHexDigits[static_cast<unsigned char>(byte) >> 4];
        stored += kHexDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return stored;
}

std::string loadedText(const std::string& stored, const json& where)
{
    if (!stored.starts_with(kRawMarker))
        return stored;
    const std::string_view digits = std::string_view(stored).substr(kRawMarker.size());
    if (digits.size() % 2 != 0)
        jf::fail(where, "expected pairs of hex digits");
    std::string text;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const auto high = kHexDigits.find(digits[i]);
        const auto low = kHexDigits.find(digits[i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos)
            jf::fail(where, "expected hex digits");
        text += char(high << 4 | low);
    }
    return text;
}

std::string requiredText(const json& j, std::string_view key)
{
    return loadedText(jf::required<std::string>(j, key), j);
}

std::optional<std::string> optionalText(const json& j, std::string_view key)
{
    const auto text = jf::optional<std::string>(j, key);
    return text ? std::optional(loadedText(*text, j)) : std::nullopt;
}

void putOptionalText(json& j, const char* key, const std::optional<std::string>& text)
{
    jf::putOptional(j, key, text ? std::optional(storedText(*text)) : std::nullopt);
}

template <class Map, class Encode> json objectOf(const Map& map, Encode encode)
{
    json object = json::object();
    for (const auto& [key, value] : map)
        object[storedText(key)] = encode(value);
    return object;
}

template <class Map, class Decode> void readObject(const json& member, Map& into, Decode decode)
{
    if (!member.is_object())
        jf::fail(member, "expected an object");
    for (auto it = member.begin(); it != member.end(); ++it)
        into.emplace(loadedText(it.key(), member), decode(it.value()));
}

template <class Map, class Decode> void readObject(const json& j, const char* key, Map& into, Decode decode)
{
    readObject(jf::required<json>(j, key), into, decode);
}

json bucketJson(const LocalUsageBucket& b)
{
    return { { "hour", b.hour }, { "project", storedText(b.project) }, { "model", storedText(b.model) },
        { "session", storedText(b.session) }, { "tokens", b.tokens }, { "cached", b.cached }, { "fresh", b.fresh },
        { "output", b.output }, { "turns", b.turns } };
}

LocalUsageBucket bucketFromJson(const json& j)
{
    const auto tokens
        = [&](std::string_view key) { return jf::requiredTotal<std::int64_t>(j, key, jf::Total::tokens); };
    return { jf::required<std::int64_t>(j, "hour"), requiredText(j, "project"), requiredText(j, "model"),
        requiredText(j, "session"), tokens("tokens"), tokens("cached"), tokens("fresh"), tokens("output"),
        tokens("turns") };
}

json sessionJson(const LocalSession& s)
{
    json j = { { "id", storedText(s.id) }, { "project", storedText(s.project) }, { "start", s.start }, { "end", s.end },
        { "turns", s.turns }, { "tokens", s.tokens },
        { "models", objectOf(s.models, [](std::int64_t tokens) { return tokens; }) } };
    putOptionalText(j, "branch", s.branch);
    return j;
}

LocalSession sessionFromJson(const json& j)
{
    LocalSession session { requiredText(j, "id"), requiredText(j, "project"), optionalText(j, "branch"),
        jf::required<Date>(j, "start"), jf::required<Date>(j, "end"),
        jf::requiredTotal<std::int64_t>(j, "turns", jf::Total::tokens),
        jf::requiredTotal<std::int64_t>(j, "tokens", jf::Total::tokens), {} };
    readObject(j, "models", session.models,
        [](const json& tokens) { return jf::checkedTotal<std::int64_t>(tokens, jf::Total::tokens); });
    return session;
}

json rateJson(const LocalRateSample& r)
{
    return { { "time", r.time }, { "used", r.used }, { "reset", r.reset }, { "windowMinutes", r.windowMinutes } };
}

LocalRateSample rateFromJson(const json& j)
{
    return { jf::required<Date>(j, "time"), jf::requiredTotal<double>(j, "used", jf::Total::percent),
        jf::required<Date>(j, "reset"), jf::required<std::int64_t>(j, "windowMinutes") };
}

json cursorJson(const LocalFileCursor& c)
{
    json j = { { "offset", c.offset }, { "previousTotal", c.previousTotal } };
    putOptionalText(j, "cwd", c.cwd);
    putOptionalText(j, "model", c.model);
    return j;
}

LocalFileCursor cursorFromJson(const json& j)
{
    // A running total the log scanner could not have taken would add a turn's tokens wrongly.
    return { jf::requiredTotal<std::uint64_t>(j, "offset", jf::Total::bytes), optionalText(j, "cwd"),
        optionalText(j, "model"), jf::requiredTotal<std::int64_t>(j, "previousTotal", jf::Total::tokens) };
}

} // namespace

void to_json(json& j, const LocalUsageLedger& ledger)
{
    // The message keys stay a plain array of texts; their hours go in a parallel array beside it.
    json keys = json::array();
    json hours = json::array();
    for (const auto& [key, hour] : ledger.seenMessages) {
        keys.push_back(storedText(key));
        hours.push_back(hour);
    }
    j = { { "tool", rawValue(ledger.tool) }, { "buckets", objectOf(ledger.buckets, bucketJson) },
        { "sessions", objectOf(ledger.sessions, sessionJson) }, { "rates", objectOf(ledger.rates, rateJson) },
        { "files", objectOf(ledger.files, cursorJson) }, { "seenMessages", std::move(keys) },
        { "seenMessageHours", std::move(hours) } };
    jf::putOptional(j, "scannedAt", ledger.scannedAt);
}

LocalUsageLedger ledgerFromJson(const json& j)
{
    const auto tool = localUsageTool(jf::required<std::string>(j, "tool"));
    if (!tool)
        jf::fail(j, "unknown tool");
    LocalUsageLedger ledger(*tool);
    readObject(j, "buckets", ledger.buckets, bucketFromJson);
    readObject(j, "sessions", ledger.sessions, sessionFromJson);
    readObject(j, "rates", ledger.rates, rateFromJson);
    readObject(j, "files", ledger.files, cursorFromJson);
    ledger.scannedAt = jf::optional<Date>(j, "scannedAt");

    const json& keys = jf::required<json>(j, "seenMessages");
    if (!keys.is_array())
        jf::fail(keys, "expected an array");
    const auto hours = j.find("seenMessageHours");
    const bool hoursMatch = hours != j.end() && hours->is_array() && hours->size() == keys.size();
    // Keys written without their hours age from the last scan on.
    const std::int64_t fallbackHour = ledger.scannedAt ? hourNumber(*ledger.scannedAt) : 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto hour = hoursMatch ? jf::strictGet<std::int64_t>((*hours)[i]) : fallbackHour;
        ledger.seenMessages.emplace(loadedText(jf::strictGet<std::string>(keys[i]), keys[i]), hour);
    }
    return ledger;
}

} // namespace tallyvane
