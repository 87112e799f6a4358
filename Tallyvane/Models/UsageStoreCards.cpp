// The store's reading texts and provider cards.
#include "Tallyvane/Models/UsageStore.h"

#include <algorithm>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {

namespace {

// The one model message that does not count against a reading: providerCard treats a reading as
// live only when there is no message or exactly this text.
constexpr const char* kAutomaticMessage = "Updated automatically";

// Names where a fresh figure came from, for the card's quality. The further Claude accounts are
// tested before the fallback, which builds the text from the kind's display name.
std::string readingSource(const ModelKind& kind)
{
    if (kind == ModelKind::gemini())
        return "Gemini web session";
    if (kind.isClaudeAccount())
        return "Its Claude Code sign-in";
    return "Your " + kind.displayName() + " sign-in";
}

} // namespace

std::string UsageStore::updatedText() const
{
    // Stays empty while no reading carries an observation time. Readings of switched-off kinds
    // count too, since isEnabled is not asked here.
    std::optional<Date> latest;
    for (const auto& [kind, found] : m_services.model.state().modelReadings)
        if (found.observed && (!latest || *found.observed > *latest))
            latest = found.observed;
    if (!latest)
        return "Not refreshed yet";
    return "Updated " + m_services.format.shortTime(*latest);
}

std::vector<ProviderCardModel> UsageStore::providerCards(Date now) const
{
    std::vector<ProviderCardModel> cards;
    for (const auto& kind : ModelKind::all())
        if (isEnabled(kind))
            cards.push_back(providerCard(kind, now));
    return cards;
}

ProviderCardModel UsageStore::providerCard(const ModelKind& kind, Date now) const
{
    const auto& state = m_services.model.state();
    // A kind without a status-page provider falls back to Claude, for the card's id as well as its
    // operational status.
    const ProviderKind provider = providerOf(kind).value_or(ProviderKind::claude);
    const ModelReading* found = reading(kind);
    const auto pair = WindowPair::of(found);
    const auto messageEntry = state.modelMessages.find(kind.rawValue);
    const std::optional<std::string> message
        = messageEntry == state.modelMessages.end() ? std::nullopt : std::optional(messageEntry->second);
    const bool collect = state.settings.models.collect;
    // Live needs all three: collection on, no message but the automatic one, and a fresh reading.
    // A recent reading next to any other message is therefore shown as last good.
    const bool live = collect && (!message || *message == kAutomaticMessage) && isFreshReading(found, now);

    // Starting at -100 makes a kind without windows pass -1 to the status, the value menuBarStatus
    // uses for no figure. Windows at 40 and 72 pass 0.72.
    double highest = -100;
    if (found)
        for (const auto& window : found->windows)
            highest = std::max(highest, window.used);
    const UsageStatus status = UsageMath::status(highest / 100);
    const bool configured = state.connected.contains(kind.rawValue);

    // The paused line takes the place of the model's message, so the two never appear together.
    // Window lines follow in either case.
    std::vector<std::string> lines;
    if (!collect)
        lines.push_back("Collection paused");
    else if (message)
        lines.push_back(*message);
    if (found) {
        // The pointers refer to titles inside `pair`, which lives until the function returns; null
        // stands for a window that was not reported.
        const auto titleOf = [](const std::optional<UsageWindow>& window) { return window ? &window->title : nullptr; };
        const auto* fiveHourTitle = titleOf(pair.fiveHour);
        const auto* sevenDayTitle = titleOf(pair.sevenDay);
        for (const auto& window : found->windows) {
            // Windows of the pair have their own balance displays below. They are matched by
            // title, so another window with the same title is left out too.
            if ((fiveHourTitle && window.title == *fiveHourTitle) || (sevenDayTitle && window.title == *sevenDayTitle))
                continue;
            auto line = window.title + ": " + ModelTexts::percentText(window.used);
            if (window.reset)
                line += " \u00b7 Resets " + m_services.format.abbreviatedDateTime(roundedToMinute(*window.reset));
            lines.push_back(std::move(line));
        }
    }
    std::string joined;
    for (const auto& line : lines)
        joined += (joined.empty() ? "" : "\n") + line;

    // A kind that is not connected stays "not configured" even when an old reading exists. The
    // last branch may dereference `found`, because the first one took every connected kind without
    // a reading.
    ProviderReadingQuality quality = ProviderReadingQuality::notConfigured();
    if (configured && !found)
        quality = ProviderReadingQuality::unavailable();
    else if (configured && live)
        quality = ProviderReadingQuality::freshLive(readingSource(kind));
    else if (configured)
        quality = ProviderReadingQuality::lastGood(found->observed);

    ProviderCardModel card;
    card.id = provider;
    card.accountKey = kind.rawValue;
    card.name = kind.displayName();
    card.enabled = true;
    card.configured = configured;
    card.waitingText = ProviderWaitText::of(state, kind.rawValue);
    card.status = status;
    card.hasData = found != nullptr;
    // The lengths are in minutes: 5 × 60 = 300 and 7 × 24 × 60 = 10,080. Both displays get the
    // card's overall status, so a nearly used-up weekly window tints the 5-hour balance as well.
    card.primary = balanceDisplay(pair.fiveHour, "5-hour", 300, now, status, kind);
    card.secondary = balanceDisplay(pair.sevenDay, "Weekly", 10'080, now, status, kind);
    card.connectionText
        = kind.planName() + (kind == ModelKind::gemini() ? " \u00b7 Tallyvane sign-in" : " \u00b7 your sign-in");
    card.updatedText
        = found && found->observed ? m_services.format.shortTime(*found->observed) : "No confirmed reading";
    card.readingQuality = std::move(quality);
    if (!joined.empty())
        card.message = std::move(joined);
    // With status warnings switched off the stored page status is withheld, so the card reports
    // the provider as unchecked even during an incident.
    card.operationalStatus
        = m_preferences.statusWarnings() ? m_statuses.status(provider) : ProviderOperationalStatus::unchecked(provider);
    return card;
}

BalanceDisplay UsageStore::balanceDisplay(const std::optional<UsageWindow>& window, const std::string& title,
    int minutes, Date now, UsageStatus status, const ModelKind& kind) const
{
    // Filled in stages, each return leaving the later fields at their defaults: no window gives
    // texts only, no reset adds the percentages, and a reset adds elapsed time and its texts.
    BalanceDisplay display;
    display.title = title;
    display.tint = std::string(color(status));
    if (!window) {
        display.detailText = "Reset not reported";
        display.availabilityMessage = "Not reported by " + kind.displayName();
        return display;
    }
    const double remaining = 100 - window->used;
    // Only the remaining figure is held at zero. A window at 104 keeps 104 as used and 1.04 as
    // progress.
    display.usedPercent = window->used;
    display.remainingPercent = remaining > 0 ? remaining : 0; // a value that is not a number too
    display.progress = window->used / 100;
    if (!window->reset) {
        display.detailText = window->resetText.value_or("Reset not reported");
        return display;
    }
    const Date reset = *window->reset;
    const double length = minutes * 60.0;
    // The window's start is its reset minus its length. For 300 minutes (18,000 s) with 4,500 s
    // left, 13,500 / 18,000 gives 0.75. The clamp yields 1 once the reset has passed and 0 when it
    // lies further ahead than one length.
    display.elapsedProgress = std::clamp((now - (reset - Seconds(length))).count() / length, 0.0, 1.0);
    display.detailText = ModelTexts::resetTimeText(reset, now, m_preferences.resetDisplay(), m_services.format);
    display.detailHelpText = "Resets " + m_services.format.abbreviatedDateTime(roundedToMinute(reset));
    display.compactDetail = display.detailText;
    return display;
}

} // namespace tallyvane
