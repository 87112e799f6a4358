/*
 * Reads providers' status pages over HTTPS and turns each into a ProviderStatus. fetchProviders
 * starts one fetchStatus per page, all at once, then gathers the results and sorts them. A failed
 * request, a status outside 2xx or an unreadable document becomes an unavailable entry, so one
 * dead page does not cost the others theirs. A stop is different: it leaves fetchStatus as an
 * exception and discards the whole list.
 */
#include "Tallyvane/Overview/Page/StatusPageProbe.h"

#include <algorithm>
#include <future>

#include "MeterCore/MeterError.h"
#include "ModelsCore/StatusPageDocument.h"

namespace tallyvane {

std::optional<ProviderStatus::Level> StatusPageProbe::levelFromRaw(int raw)
{
    // The cast below does not check its input, so the range has to be tested first: 3 converts, 4
    // and -1 give no level.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<ProviderStatus::Level>(raw);
}

ProviderStatus StatusPageProbe::unavailable(std::string name, std::string page)
{
    return { std::move(name), std::move(page), ProviderStatus::Level::unknown, "Status unavailable", {} };
}

namespace StatusPageProbe {

ProviderStatus::Level levelFromIndicator(std::string_view indicator)
{
    using Level = ProviderStatus::Level;
    if (indicator == "none")
        return Level::ok;
    if (indicator == "minor")
        return Level::minor;
    if (indicator.empty())
        return Level::unknown;
    return Level::major;
}

ProviderStatus fetchStatus(
    const OverviewProbeTargets& targets, const OverviewProbeTargets::StatusPage& page, std::stop_token stop)
{
    const std::string address = "https://" + page.host;
    HttpResponse response;
    try {
        BoundedHTTP http(targets.statusOptions);
        HttpRequest request;
        request.url = address + "/api/v2/summary.json";
        request.headers = { { "User-Agent", "Tallyvane" } };
        response = http.data(request, { page.host }, targets.statusByteLimit, stop);
    } catch (const Cancelled&) {
        // A stop must reach the caller as such; the handler below would turn it into an
        // unavailable page.
        throw;
    } catch (const std::exception&) {
        // Refused, too large, timed out or unreachable: the page is unavailable.
        return StatusPageProbe::unavailable(page.name, address);
    }
    if (response.status < 200 || response.status > 299)
        return StatusPageProbe::unavailable(page.name, address);
    auto document = StatusPageDocument::read(response.body);
    if (!document)
        return StatusPageProbe::unavailable(page.name, address);
    // A document without an indicator passes "" on, which levelFromIndicator maps to unknown
    // rather than ok.
    return { page.name, address, levelFromIndicator(document->indicator.value_or("")),
        document->description.value_or(""), std::move(document->incidents) };
}

std::vector<ProviderStatus> fetchProviders(const OverviewProbeTargets& targets, std::stop_token stop)
{
    std::vector<std::future<ProviderStatus>> reads;
    // The tasks hold references to the targets and to a page inside them, so both must outlive
    // every read; the stop token is copied into each task.
    for (const auto& page : targets.statusPages)
        reads.push_back(
            std::async(std::launch::async, [&targets, &page, stop] { return fetchStatus(targets, page, stop); }));
    std::vector<ProviderStatus> statuses;
    std::exception_ptr failure;
    for (auto& read : reads) {
        try {
            statuses.push_back(read.get());
        } catch (...) {
            // Collecting goes on after a failure; if several reads throw, the last exception is
            // the one rethrown, and no partial list is returned.
            failure = std::current_exception(); // every read is waited for before the targets go
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    std::sort(
        statuses.begin(), statuses.end(), [](const auto& left, const auto& right) { return left.name < right.name; });
    return statuses;
}

} // namespace StatusPageProbe

} // namespace tallyvane
