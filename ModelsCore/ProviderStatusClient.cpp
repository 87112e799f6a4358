/*
 * Fetches two status pages over HTTP and reduces each to one severity and an optional message.
 * fetchAll() runs read() for both pages at the same time, and read() passes the body through
 * decode() and then evaluate(); a failure on the way yields an unchecked status for that page
 * alone. The Gemini entry is filled in without a request. decode() and evaluate() are static and
 * use no client state, so they work without a network.
 */
#include "ModelsCore/ProviderStatusClient.h"

#include <algorithm>
#include <array>
#include <future>

#include "MeterCore/Utf8Text.h"

namespace tallyvane {

namespace {

constexpr std::string_view kSummaryPath = "/api/v2/summary.json";
constexpr std::array<std::string_view, 4> kCodexWords { "codex", "chatgpt", "api", "login" };
constexpr std::array<std::string_view, 4> kClaudeWords { "api", "claude", "console", "web" };

// Looks for the words anywhere in the lower-cased name, so "Webhooks" matches "web". Every
// provider other than codex is tested against the Claude words.
bool matchesWords(ProviderKind provider, std::string_view name)
{
    const std::string lower = Utf8Text::asciiLowercase(name);
    const auto contains = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    return provider == ProviderKind::codex ? std::any_of(kCodexWords.begin(), kCodexWords.end(), contains)
                                           : std::any_of(kClaudeWords.begin(), kClaudeWords.end(), contains);
}

} // namespace

const ProviderStatusPages& ProviderStatusPages::standard()
{
    static const ProviderStatusPages pages;
    return pages;
}

// The clock is kept by reference and must outlive the client; options and pages are owned.
ProviderStatusClient::ProviderStatusClient(const Clock& clock, BoundedHTTP::Options options, ProviderStatusPages pages)
    : m_clock(clock)
    , m_options(std::move(options))
    , m_pages(std::move(pages))
{
}

BoundedHTTP::Options ProviderStatusClient::defaultOptions()
{
    BoundedHTTP::Options options;
    options.requestTimeout = std::chrono::seconds(60);
    options.resourceTimeout = std::chrono::seconds(60);
    return options;
}

std::string ProviderStatusClient::pageAddress(ProviderKind provider) const
{
    if (provider == ProviderKind::gemini)
        return m_pages.geminiDashboard;
    // Every provider but gemini and codex gets the Claude host here.
    return "https://" + (provider == ProviderKind::codex ? m_pages.codexHost : m_pages.claudeHost)
        + std::string(kSummaryPath);
}

ProviderStatusSnapshot ProviderStatusClient::fetchAll(std::stop_token stop) const
{
    // The codex page gets its own thread while the claude page is read on the caller's, so the
    // wait is about that of the slower page. The future joins its task before this function
    // returns, which keeps the captured `this` valid.
    auto codex = std::async(std::launch::async, [this, stop] { return read(ProviderKind::codex, stop); });
    ProviderStatusSnapshot snapshot;
    snapshot.claude = read(ProviderKind::claude, stop);
    snapshot.codex = codex.get();
    // Carries a message although the severity is unknown: headline() shows this sentence instead
    // of "Status unknown", and worstIncident() still passes over the entry.
    snapshot.gemini = { ProviderKind::gemini, ProviderStatusSeverity::unknown,
        "No reliable Gemini current-status feed is configured yet.", pageAddress(ProviderKind::gemini), m_clock.now() };
    snapshot.updatedAt = m_clock.now();
    return snapshot;
}

ProviderOperationalStatus ProviderStatusClient::read(ProviderKind provider, std::stop_token stop) const
{
    const std::string address = pageAddress(provider);
    const std::string& host = provider == ProviderKind::codex ? m_pages.codexHost : m_pages.claudeHost;
    try {
        // Built anew for each read, so the two threads share no connection object.
        BoundedHTTP http(m_options);
        HttpRequest request;
        request.url = address;
        const auto response = http.data(request, { host }, kBodyLimit, stop);
        // Anything outside 200 to 299 is treated like a failed read, and its body is never
        // decoded.
        if (response.status < 200 || response.status > 299)
            return ProviderOperationalStatus::unchecked(provider, address);
        const auto summary = decode(response.body);
        if (!summary)
            return ProviderOperationalStatus::unchecked(provider, address);
        // The clock is read only after a successful decode, so a status from read() has a check
        // time only if the page was understood.
        return evaluate(provider, *summary, address, m_clock.now());
    } catch (...) {
        // Refused host, size, time-out, transport error or cancellation: this page is unknown.
        return ProviderOperationalStatus::unchecked(provider, address);
    }
}

std::optional<StatusPageSummary> ProviderStatusClient::decode(std::string_view body)
{
    auto document = StatusPageDocument::read(body);
    if (!document || !document->indicator || !document->description || !document->components)
        return std::nullopt;
    // Moves the texts out of the local document, which is not used afterwards.
    return StatusPageSummary { { std::move(*document->indicator), std::move(*document->description) },
        std::move(*document->components) };
}

ProviderOperationalStatus ProviderStatusClient::evaluate(
    ProviderKind provider, const StatusPageSummary& summary, std::string source, Date checkedAt)
{
    // Points into `summary.components`, so the vector must not change while these are in use.
    std::vector<const StatusPageComponent*> matched;
    for (const auto& component : summary.components) {
        if (matchesWords(provider, component.name))
            matched.push_back(&component);
    }
    auto severity = ProviderStatusSeverity::unknown;
    if (summary.components.empty()) {
        // The overall indicator counts only when no components are listed; otherwise a "critical"
        // indicator does not raise the severity of healthy components.
        severity = severityFromIndicator(summary.status.indicator);
    } else {
        // The first of greatest weight, over the matched components or, failing those, all of them.
        bool first = true;
        const auto consider = [&](const StatusPageComponent& component) {
            const auto own = severityFromComponentStatus(component.status);
            // With matched components at degraded (3) and partial_outage (4), the result is
            // partialOutage. An unrecognised word weighs 0, so a single operational component (1)
            // outweighs it.
            if (first || weight(own) > weight(severity))
                severity = own;
            first = false;
        };
        if (matched.empty())
            std::for_each(summary.components.begin(), summary.components.end(), consider);
        else
            std::for_each(matched.begin(), matched.end(), [&](const auto* component) { consider(*component); });
    }

    std::optional<std::string> message;
    if (isIncident(severity)) {
        std::string names;
        // Names every matched component in trouble, not just the worst: "API" degraded and "Codex"
        // partly out give "API, Codex". If the severity came from unmatched components, the list
        // stays empty and the page's description is used.
        for (const auto* component : matched) {
            if (!isIncident(severityFromComponentStatus(component->status)))
                continue;
            if (!names.empty())
                names += ", ";
            names += component->name;
        }
        // The status page's own words, shown as a one-line note.
        message = Utf8Text::visibleControls(names.empty() ? summary.status.description : names);
    }
    return { provider, severity, std::move(message), std::move(source), checkedAt };
}

} // namespace tallyvane
