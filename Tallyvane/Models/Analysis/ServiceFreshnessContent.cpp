/*
 * Builds the service and freshness detail from an analysis frame in two passes. The first walks
 * the provider cards and counts the stored readings that belong to each; the second walks the
 * refresh journal backwards and collects the attempts with their tallies. Both passes use the same
 * span of days and the same provider choice, but each measures from its own notion of now and
 * matches the provider by a different text.
 */
#include "Tallyvane/Models/Analysis/ServiceFreshnessContent.h"

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/Analysis/ModelAnalysisFrame.h"
#include "Tallyvane/Models/UsageStore.h"

namespace tallyvane {

namespace {

std::string attemptTime(const ModelTimeFormat& format, Date date)
{
    const QDateTime local = format.local(date);
    // An AM/PM marker in the locale's short time format selects the twelve-hour form; the pattern
    // is spelled out here because it must include seconds.
    const bool twelveHour
        = format.locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
    return format.abbreviatedDate(date) + ", "
        + format.locale.toString(local.time(), twelveHour ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"))
              .toStdString();
}

// A failure event decides first. Otherwise only an explicit false reads as unconfirmed, and an
// absent flag counts as success.
const char* resultWord(const RefreshObservation& entry)
{
    if (entry.event == "refreshFailed")
        return "Failed";
    return entry.confirmed.value_or(true) ? "Succeeded" : "Unconfirmed";
}

} // namespace

ServiceFreshnessContent ServiceFreshnessContent::build(const ModelAnalysisFrame& frame)
{
    ServiceFreshnessContent content;
    const std::string provider = frame.settings().provider();
    const bool every = provider == "all";
    const double span = frame.settings().days() * ModelAnalysisFrame::kDaySeconds;

    // The cards and their retained counts go by the clock, the attempts by the page's time.
    const Date clockNow = frame.clock().now();
    // The bound is exclusive: a reading fetched exactly one span ago is not counted.
    const Date countedFrom = clockNow - Seconds(span);
    const auto& detailed = frame.store().detailed();
    for (const auto& card : frame.store().providerCards(clockNow)) {
        if (!every && card.name != provider)
            continue;
        long long retained = 0;
        long long confirmed = 0;
        for (const auto& row : detailed) {
            if (row.provider != card.name || row.fetchedAt <= countedFrom)
                continue;
            ++retained;
            confirmed += row.confirmed ? 1 : 0;
        }
        const bool hasReading = card.readingQuality.hasReading();
        // The settings link is offered unless the card is both configured and has a reading.
        content.cards.push_back({ card.accountLabel(), card.name, card.readingQuality.badgeText(), !hasReading,
            "Last observed: " + card.updatedText, card.operationalStatus.explanation(), card.message.value_or(""),
            fmt::format("Retained window readings: {} \u00b7 Confirmed: {}", retained, confirmed),
            !(card.configured && hasReading) });
    }

    // Attempts are journalled by kind text; matching the selected kind also finds a further Claude
    // account's, which its display name never would.
    const std::string kind = frame.selectedKind().rawValue;
    const Date listedAfter = frame.now() - Seconds(span);
    long long failed = 0;
    long long unconfirmed = 0;
    const auto& refreshes = frame.model().journal().refreshes();
    for (auto entry = refreshes.rbegin(); entry != refreshes.rend(); ++entry) {
        // Skips older entries rather than stopping, so the result does not rely on the journal
        // being strictly ordered by time.
        if (entry->time <= listedAfter)
            continue;
        // An attempt without a provider is dropped when one provider is selected, and listed with
        // a dash when all are.
        if (!every && entry->provider != kind)
            continue;
        failed += entry->event == "refreshFailed" ? 1 : 0;
        // Comparing the optional with false leaves out an absent flag, in line with resultWord().
        // A failed attempt flagged false adds to both tallies.
        unconfirmed += entry->confirmed == false ? 1 : 0;
        content.attempts.push_back({ entry->id(), attemptTime(frame.format(), entry->time),
            entry->provider ? ModelKind::capitalized(*entry->provider) : "\u2014", resultWord(*entry),
            entry->durationSeconds ? fmt::format("{:.1f} s", *entry->durationSeconds) : "\u2014" });
    }
    // The number of attempts is that of the rows just listed, so the sentence agrees with the
    // list.
    content.counts = fmt::format("{} \u00b7 {} failed \u00b7 {}",
        CountText::of(static_cast<std::int64_t>(content.attempts.size()), "retained attempt"), failed,
        CountText::of(unconfirmed, "unconfirmed result"));
    return content;
}

} // namespace tallyvane
