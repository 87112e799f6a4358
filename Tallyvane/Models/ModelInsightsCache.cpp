/*
 * Hands out the records of the model kinds from one kept list, remade when something they were
 * made from differs. Each call gathers the present inputs into a fresh key and compares it with
 * the key of the kept list, so no one has to report a change. The key sees the stored rows only
 * through the version of the sample cache, which must therefore be brought up to date before the
 * call.
 */
#include "Tallyvane/Models/ModelInsightsCache.h"

#include <cmath>

namespace tallyvane {

ModelInsightsCache::Key ModelInsightsCache::keyOf(const ModelInsightSources& sources, Date now)
{
    const auto& state = sources.state;
    // Rounded down, not toward zero: 119.9 s is minute 1, 120 s minute 2, and -1 s minute -1.
    Key key { .rowsVersion = sources.samples.version(),
        .minute = static_cast<std::int64_t>(std::floor(unixSeconds(now) / 60)),
        .products = state.accountAnalysis.claudeProducts };
    if (const auto& codex = state.accountAnalysis.codexDetails)
        key.availableResets = codex->availableResets;
    for (const auto& kind : ModelKind::all()) {
        KindInputs inputs { .raw = kind.rawValue };
        if (const auto found = state.modelReadings.find(kind.rawValue); found != state.modelReadings.end())
            inputs.reading = found->second;
        inputs.enabled = sources.enabled && sources.enabled(kind);
        inputs.connected = state.connected.contains(kind.rawValue);
        inputs.waitingText = ProviderWaitText::of(state, kind.rawValue);
        if (const auto tool = ModelInsights::localTool(kind)) {
            // Ledgers compare by address. The key shares ownership, so a new ledger cannot take
            // the address of the one it is compared with.
            if (sources.local.ledger)
                inputs.ledger = sources.local.ledger(*tool);
            inputs.logConnected = sources.local.hasFolder && sources.local.hasFolder(*tool);
        }
        key.kinds.push_back(std::move(inputs));
    }
    return key;
}

ModelInsightsCache::List ModelInsightsCache::all(const ModelInsightSources& sources, Date now)
{
    // A time no minute can name is made afresh and not kept.
    if (!std::isfinite(unixSeconds(now)) || std::abs(unixSeconds(now)) > 1e15)
        return std::make_shared<const std::vector<ModelInsights>>(ModelInsights::makeAll(sources, now));
    // The check above bounds the minute to about 1.7e13, so the integer cast in keyOf cannot
    // overflow.
    auto key = keyOf(sources, now);
    if (m_list && key == m_key)
        return m_list;
    // The list is replaced before the key: if making it throws, the old list and its key still
    // belong together.
    m_list = std::make_shared<const std::vector<ModelInsights>>(ModelInsights::makeAll(sources, now));
    m_key = std::move(key);
    return m_list;
}

} // namespace tallyvane
