/*
 * Builds the detail rows as one flat list in display order: three rows for each connection, then
 * six that do not depend on connections. The list is thus never empty; no connections give 6 rows
 * and two give 12. Rows that name no kind take the default, detail.
 */
#include "Tallyvane/Bandwidth/Dashboard/NetworkDetails.h"

namespace tallyvane::NetworkDetails {

std::vector<Row> rows(const Inputs& inputs)
{
    std::vector<Row> result;
    for (const auto& connection : inputs.connections) {
        // The name as the store gives it, even where it repeats the type or reads "Unavailable".
        result.push_back({ connection.name + " \u00b7 " + connection.type, {}, Row::Kind::heading });
        result.push_back({ "Local address", connection.localIP });
        result.push_back({ "Signal", connection.signal });
    }
    result.push_back({ "Public address", inputs.publicAddress });
    result.push_back({ "Reported location", inputs.publicLocation });
    result.push_back({ "Source", "Interface counters" });
    // Only an interval of 1 gets its own wording; 3 reads "Every 3 seconds".
    result.push_back({ "Sampling",
        inputs.samplingIntervalSeconds == 1 ? std::string("Every second")
                                            : "Every " + std::to_string(inputs.samplingIntervalSeconds) + " seconds" });
    result.push_back({ "App collector", inputs.processMessage });
    result.push_back({ "Totals include traffic observed while Trafficor was running.", {}, Row::Kind::note });
    return result;
}

} // namespace tallyvane::NetworkDetails
