#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Clock.h"
#include "MeterCore/OutsideHosts.h"
#include "ModelsCore/ProviderStatus.h"
#include "ModelsCore/StatusPageDocument.h"

namespace tallyvane {

// A status page's overall verdict ("status").
struct StatusPageStatus {
    std::string indicator;
    std::string description;
};

// The part of a status page's summary document that the evaluation needs.
struct StatusPageSummary {
    StatusPageStatus status;
    std::vector<StatusPageComponent> components;
};

// The public status pages (hosts from the program's host table), which tests point at the loopback
// server.
struct ProviderStatusPages {
    std::string codexHost = OutsideHosts::kCodexStatus;
    std::string claudeHost = OutsideHosts::kClaudeStatus;
    // Gemini has no status feed; its status names this dashboard.
    std::string geminiDashboard = "https://www.google.com/appsstatus/dashboard/";

    static const ProviderStatusPages& standard();
};

// Reads the providers' public status pages into one snapshot. Each page is one GET through its own
// BoundedHTTP (that host only, 512 KiB, 60 s, no header of ours), and fails on its own to
// `unknown`. Thread-safe; fetchAll blocks its caller.
class ProviderStatusClient {
public:
    static constexpr std::int64_t kBodyLimit = 524'288;

    // `options` carry the time-outs (60 s by default) and, in tests, the loopback certificate.
    explicit ProviderStatusClient(const Clock& clock, BoundedHTTP::Options options = defaultOptions(),
        ProviderStatusPages pages = ProviderStatusPages::standard());

    // The Codex and Claude pages are read side by side; never throws. A stop ends the reads at once
    // and leaves both pages unknown.
    ProviderStatusSnapshot fetchAll(std::stop_token stop = {}) const;

    // No value unless the document has "status" with the texts "indicator" and "description" and
    // "components" as an array of objects with the texts "name" and "status".
    static std::optional<StatusPageSummary> decode(std::string_view body);
    // The status of a read page: the worst of the components that match the provider's words (of
    // all components when none match; the page's indicator when there are none), with the names of
    // the matched components in trouble, or the page's description, as the message of an incident.
    static ProviderOperationalStatus evaluate(
        ProviderKind provider, const StatusPageSummary& summary, std::string source, Date checkedAt);

    static BoundedHTTP::Options defaultOptions();
    std::string pageAddress(ProviderKind provider) const;

private:
    ProviderOperationalStatus read(ProviderKind provider, std::stop_token stop) const;

    const Clock& m_clock;
    BoundedHTTP::Options m_options;
    ProviderStatusPages m_pages;
};

} // namespace tallyvane
