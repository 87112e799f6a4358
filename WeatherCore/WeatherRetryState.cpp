/*
 * Drops cool-downs by comparing their instants with now, and converts the state to and from JSON.
 */
#include "WeatherCore/WeatherRetryState.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

namespace {
template <class Keep> void eraseUnless(std::map<std::string, Date>& entries, Keep keep)
{
    std::erase_if(entries, [&](const auto& entry) { return !keep(entry.second); });
}
} // namespace

void WeatherRetryState::prune(Date now)
{
    const auto running = [now](Date until) { return until > now; };
    eraseUnless(hosts, running);
    eraseUnless(urls, running);
    // Must follow the pruning of hosts: it looks up what is left there, which keeps unreached a
    // subset of hosts.
    std::erase_if(unreached, [this](const std::string& host) { return !hosts.contains(host); });
}

void pruneToHorizon(std::map<std::string, Date>& entries, Date now, Seconds horizon)
{
    // The upper bound also removes instants implausibly far ahead, as after the clock was set
    // back. With a horizon of 3600 s, now + 3600 stays and now + 3601 goes.
    eraseUnless(entries, [&](Date when) { return when > now && when <= now + horizon; });
}

void to_json(nlohmann::json& j, const WeatherRetryState& state)
{
    j = { { "hosts", state.hosts }, { "urls", state.urls }, { "unreached", state.unreached } };
}

void from_json(const nlohmann::json& j, WeatherRetryState& state)
{
    state.hosts = required<std::map<std::string, Date>>(j, "hosts");
    state.urls = required<std::map<std::string, Date>>(j, "urls");
    // Assigns an empty set when the key is absent, so a reused state does not keep its old hosts.
    state.unreached = optional<std::set<std::string>>(j, "unreached").value_or(std::set<std::string> {});
}

} // namespace tallyvane
