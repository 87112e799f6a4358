// The store's panel reading: the window per kind, the warnings, the overall status and the text.
#include "Tallyvane/Models/UsageStore.h"

#include <QString>

#include <algorithm>

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {

namespace {

// Decides the window only; whether the used or the available share is printed is settled in
// menuBarItemText.
bool isFiveHourMetric(MenuBarMetric metric)
{
    return metric == MenuBarMetric::fiveHourUsed || metric == MenuBarMetric::fiveHourAvailable;
}

// "C", "Cl", "G"; "Cl:" and the account label's first character upper-cased for a further account.
std::string menuLabel(const ModelKind& kind)
{
    if (kind == ModelKind::codex())
        return "C";
    if (kind == ModelKind::gemini())
        return "G";
    if (!kind.isClaudeAccount())
        return "Cl";
    const auto account = kind.claudeAccount();
    const QString label = account ? QString::fromStdString(account->label) : QString();
    if (label.isEmpty())
        return "Cl:";
    // A character outside the basic plane takes two UTF-16 units, and cutting between them would
    // leave half a character. A label "work" gives "Cl:W".
    const auto first = label.at(0).isHighSurrogate() && label.size() > 1 ? label.left(2) : label.left(1);
    return "Cl:" + first.toUpper().toStdString();
}

} // namespace

std::vector<ProviderKind> UsageStore::graphProviders() const
{
    std::vector<ProviderKind> providers;
    for (const auto provider : { ProviderKind::codex, ProviderKind::claude, ProviderKind::gemini }) {
        // The lower-cased provider name serves both as the kind's text and as the key of the graph
        // switch, so the two must keep the same spelling.
        const auto key = QString::fromUtf8(rawValue(provider)).toLower().toStdString();
        const auto kind = ModelKind::fromText(key);
        if (kind && isEnabled(*kind) && m_preferences.graphShows(key))
            providers.push_back(provider);
    }
    return providers;
}

std::optional<UsageWindow> UsageStore::menuBarWindow(const ModelKind& kind) const
{
    // A five-hour metric has no fallback. Under a weekly metric only a further Claude account
    // falls back to its five-hour window; other kinds then have no figure.
    const auto pair = windowPair(kind);
    if (isFiveHourMetric(m_preferences.menuMetric()))
        return pair.fiveHour;
    if (pair.sevenDay)
        return pair.sevenDay;
    return kind.isClaudeAccount() ? pair.fiveHour : std::nullopt;
}

MenuBarTimes UsageStore::menuBarTimes(const ModelKind& kind) const
{
    auto times = readingTimes(reading(kind));
    // Without a pace window the times can still turn stale but not run ahead of pace. Gemini,
    // switched-off pace warnings and paused collection all end here.
    if (kind == ModelKind::gemini() || !m_preferences.paceWarnings()
        || !m_services.model.state().settings.models.collect)
        return times;
    // The length follows the window's own title rather than the chosen metric, because an account
    // may get its five-hour window under a weekly metric.
    if (const auto window = menuBarWindow(kind); window && window->reset)
        times.pace = RateLimitWindow { window->used, WindowPair::isFiveHourTitle(window->title) ? 300 : 10'080,
            *window->reset };
    return times;
}

bool UsageStore::showsWarning(const ModelKind& kind) const
{
    return showsWarning(kind, m_services.clock.now());
}

bool UsageStore::showsWarning(const ModelKind& kind, Date now) const
{
    const auto provider = providerOf(kind);
    // An incident is enough by itself, whatever the age of the reading or the pace switch.
    if (provider && m_preferences.statusWarnings() && m_statuses.status(*provider).isIncident())
        return true;
    return menuBarTimes(kind).isAheadOfPace(now);
}

UsageStatus UsageStore::menuBarStatus() const
{
    // Covers every switched-on kind, including those hidden from the item's text. With 42 and 91
    // used the status is that of 0.91; with no figure at all it is that of -1.
    std::optional<double> highest;
    for (const auto& kind : ModelKind::all()) {
        if (!isEnabled(kind))
            continue;
        if (const auto window = menuBarWindow(kind))
            highest = highest ? std::max(*highest, window->used) : window->used;
    }
    return UsageMath::status(highest ? *highest / 100 : -1);
}

std::string UsageStore::menuBarItems() const
{
    return menuBarItems(m_services.clock.now());
}

std::string UsageStore::menuBarItems(Date now) const
{
    const auto mode = m_preferences.menuMode();
    if (mode == MenuBarDisplayMode::iconOnly)
        return "Icon only";
    std::vector<ModelKind> shown;
    for (const auto& kind : ModelKind::all())
        if (isEnabled(kind) && m_preferences.menuShows(kind))
            shown.push_back(kind);
    // A reading that is merely stale does not keep its kind here, although menuBarItemText marks
    // it with "!" in the other modes.
    if (mode == MenuBarDisplayMode::warningsOnly)
        std::erase_if(shown, [&](const ModelKind& kind) { return !showsWarning(kind, now); });
    if (mode == MenuBarDisplayMode::lowestAvailable) {
        std::vector<std::pair<ModelKind, double>> figures;
        for (const auto& kind : shown)
            if (const auto window = menuBarWindow(kind))
                figures.emplace_back(kind, window->used);
        // The highest use is the lowest availability, so the first entry after the descending sort
        // is the one shown: of 42 and 91 used, the kind at 91 appears with 9 left. Equal figures
        // keep kind order, and kinds without a window cannot win.
        std::stable_sort(
            figures.begin(), figures.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        shown.clear();
        if (!figures.empty())
            shown.push_back(figures.front().first);
    }
    std::string text;
    for (const auto& kind : shown)
        text += (text.empty() ? "" : "  ") + menuBarItemText(kind, now);
    // Each item has at least a label, so empty text means no kind was left to show.
    if (text.empty())
        return mode == MenuBarDisplayMode::warningsOnly ? "OK" : "QL";
    return text;
}

std::string UsageStore::menuBarItemText(const ModelKind& kind) const
{
    return menuBarItemText(kind, m_services.clock.now());
}

std::string UsageStore::menuBarItemText(const ModelKind& kind, Date now) const
{
    const auto& settings = m_services.model.state().settings;
    const bool warns = readingTimes(reading(kind)).isStale(now) || showsWarning(kind, now);

    const auto mode = m_preferences.menuMode();
    const auto metric = m_preferences.menuMetric();
    // The lowest-available mode prints the remaining share whatever the metric says; the metric
    // still selects the window.
    const bool available = mode == MenuBarDisplayMode::lowestAvailable || metric == MenuBarMetric::fiveHourAvailable
        || metric == MenuBarMetric::sevenDayAvailable;
    std::string value;
    // Paused collection replaces the figure even when an earlier reading exists, while the warning
    // mark may still be added.
    if (!settings.models.collect) {
        value = "\u2161";
    } else if (const auto window = menuBarWindow(kind)) {
        value = ModelTexts::percentText(available ? 100 - window->used : window->used);
    } else {
        value = ModelTexts::kMissingFigure;
    }
    return menuLabel(kind) + (warns ? "!" : "") + " " + value;
}

// Returns a reference into the cache, whose content a later call may overwrite; copy it to keep
// it.
const MenuBarReading& UsageStore::menuBarReading() const
{
    const Date now = m_services.clock.now();
    // The account list is compared by value because it is process-wide, outside what the version
    // counts.
    if (m_panel && m_panel->version == m_panelVersion && m_panel->accounts == ModelKind::claudeAccounts()) {
        bool moved = false;
        // The loop must not stop at the first difference: each kind's stored bits have to be
        // brought up to `now`, or the next call would see an old change again and rebuild
        // needlessly.
        for (auto& [times, bits] : m_panel->kinds) {
            const auto current = times.at(now);
            moved = moved || current != bits;
            bits = current;
        }
        if (!moved)
            return m_panel->reading;
    } else {
        // The state is read (and the model's caches taken in) before the version is taken.
        PanelCache panel { .version = 0, .accounts = ModelKind::claudeAccounts(), .kinds = {}, .reading = {} };
        // Switched-off kinds are tracked as well, which at worst causes an extra rebuild.
        for (const auto& kind : ModelKind::all()) {
            auto times = menuBarTimes(kind);
            const auto bits = times.at(now);
            panel.kinds.emplace_back(std::move(times), bits);
        }
        panel.version = m_panelVersion;
        m_panel = std::move(panel);
    }
    // Reached after a new cache or a change by time alone, which keeps the stored times. One `now`
    // serves the warnings and the items so they cannot disagree about the moment.
    m_panel->reading = { .status = menuBarStatus(),
        .warnings = { showsWarning(ModelKind::codex(), now), showsWarning(ModelKind::claude(), now),
            showsWarning(ModelKind::gemini(), now) },
        .items = menuBarItems(now) };
    return m_panel->reading;
}

} // namespace tallyvane
