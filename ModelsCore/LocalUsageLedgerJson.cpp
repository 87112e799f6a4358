#include "ModelsCore/LocalUsageLedger.h"

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using nlohmann::json;
namespace jf = json_fields;

namespace {

json bucketJson(const LocalUsageBucket& b)
{
    return { { "hour", b.hour }, { "project", b.project }, { "model", b.model }, { "session", b.session },
        { "tokens", b.tokens }, { "cached", b.cached }, { "fresh", b.fresh }, { "output", b.output },
        { "turns", b.turns } };
}

LocalUsageBucket bucketFromJson(const json& j)
{
    return { jf::required<std::int64_t>(j, "hour"), jf::required<std::string>(j, "project"),
        jf::required<std::string>(j, "model"), jf::required<std::string>(j, "session"),
        jf::required<std::int64_t>(j, "tokens"), jf::required<std::int64_t>(j, "cached"),
        jf::required<std::int64_t>(j, "fresh"), jf::required<std::int64_t>(j, "output"),
        jf::required<std::int64_t>(j, "turns") };
}

json sessionJson(const LocalSession& s)
{
    json j = { { "id", s.id }, { "project", s.project }, { "start", s.start }, { "end", s.end }, { "turns", s.turns },
        { "tokens", s.tokens }, { "models", s.models } };
    jf::putOptional(j, "branch", s.branch);
    return j;
}

LocalSession sessionFromJson(const json& j)
{
    return { jf::required<std::string>(j, "id"), jf::required<std::string>(j, "project"),
        jf::optional<std::string>(j, "branch"), jf::required<Date>(j, "start"), jf::required<Date>(j, "end"),
        jf::required<std::int64_t>(j, "turns"), jf::required<std::int64_t>(j, "tokens"),
        jf::requiredMap<std::int64_t>(j, "models") };
}

json rateJson(const LocalRateSample& r)
{
    return { { "time", r.time }, { "used", r.used }, { "reset", r.reset }, { "windowMinutes", r.windowMinutes } };
}

LocalRateSample rateFromJson(const json& j)
{
    return { jf::required<Date>(j, "time"), jf::required<double>(j, "used"), jf::required<Date>(j, "reset"),
        jf::required<std::int64_t>(j, "windowMinutes") };
}

json cursorJson(const LocalFileCursor& c)
{
    json j = { { "offset", c.offset }, { "previousTotal", c.previousTotal } };
    jf::putOptional(j, "cwd", c.cwd);
    jf::putOptional(j, "model", c.model);
    return j;
}

LocalFileCursor cursorFromJson(const json& j)
{
    return { jf::required<std::uint64_t>(j, "offset"), jf::optional<std::string>(j, "cwd"),
        jf::optional<std::string>(j, "model"), jf::required<std::int64_t>(j, "previousTotal") };
}

template <class Map, class Encode> json objectOf(const Map& map, Encode encode)
{
    json object = json::object();
    for (const auto& [key, value] : map)
        object[key] = encode(value);
    return object;
}

template <class Map, class Decode> void readObject(const json& j, const char* key, Map& into, Decode decode)
{
    const json& member = jf::required<json>(j, key);
    if (!member.is_object())
        jf::fail(member, "expected an object");
    for (auto it = member.begin(); it != member.end(); ++it)
        into.emplace(it.key(), decode(it.value()));
}

} // namespace

void to_json(json& j, const LocalUsageLedger& ledger)
{
    // The message keys stay a plain array of texts; their hours go in a parallel array beside it.
    json keys = json::array();
    json hours = json::array();
    for (const auto& [key, hour] : ledger.seenMessages) {
        keys.push_back(key);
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
        ledger.seenMessages.emplace(jf::strictGet<std::string>(keys[i]), hour);
    }
    return ledger;
}

} // namespace tallyvane
