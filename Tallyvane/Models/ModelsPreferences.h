#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "ModelsCore/MenuBarChoices.h"

namespace tallyvane {

class DefaultsStore;
struct ModelKind;

// Where the usage history graph sits in the models settings.
enum class HistoryGraphPosition { top, bottom };
// The span of the models dropdown's chart: the week, or the last 24 hours.
enum class ModelsMenuRange { week, day };

std::string_view rawValue(HistoryGraphPosition position);
std::string_view rawValue(ModelsMenuRange range); // "week", "24h"

template <> constexpr auto allCases<HistoryGraphPosition>()
{
    return std::array { HistoryGraphPosition::top, HistoryGraphPosition::bottom };
}
template <> constexpr auto allCases<ModelsMenuRange>()
{
    return std::array { ModelsMenuRange::week, ModelsMenuRange::day };
}

// The key and default of each models choice.
template <class Choice> struct PreferenceChoice {
    const char* key;
    Choice fallback;
};
inline constexpr std::tuple kPreferenceChoices {
    PreferenceChoice { "modelHistoryPosition", HistoryGraphPosition::bottom },
    PreferenceChoice { "modelMenuLabels", kDefaultMenuBarLabelStyle },
    PreferenceChoice { "modelMenuFont", kDefaultMenuBarFontSize },
    PreferenceChoice { "modelResetDisplay", kDefaultResetDisplayMode },
    PreferenceChoice { "modelMenuMetric", kDefaultMenuBarMetric },
    PreferenceChoice { "modelMenuMode", kDefaultMenuBarDisplayMode },
    PreferenceChoice { "modelMenuIcon", kDefaultMenuBarIconMode },
    // Only "24h" reads otherwise: any other text would mix the dropdown's two layouts.
    PreferenceChoice { "models.menu.range", ModelsMenuRange::week },
};

// A two-way Boolean for a toggle: reads and writes one preference as its getter and setter do.
struct BoolBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// The models preferences in the user defaults, read afresh on every access: a key that is absent
// or holds another type, or a choice whose text is not exactly one of its raw values, reads as its
// default (the defaults are beside each getter and in kPreferenceChoices). Every setter writes the
// value and then calls `changed`, also when the value is unchanged. Main thread only.
class ModelsPreferences {
public:
    ModelsPreferences(DefaultsStore& defaults, std::function<void()> changed);

    // "modelShowHistory", on: the usage history graph is drawn (the settings enable its controls).
    bool showsHistory() const { return flag(Flag::showsHistory); }
    void setShowsHistory(bool on) { setFlag(Flag::showsHistory, on); }
    // "modelHistoryShade", on: the history lines are shaded below.
    bool shadesHistory() const { return flag(Flag::shadesHistory); }
    void setShadesHistory(bool on) { setFlag(Flag::shadesHistory, on); }
    // "modelPaceWarnings", off: use ahead of pace marks a provider.
    bool paceWarnings() const { return flag(Flag::paceWarnings); }
    void setPaceWarnings(bool on) { setFlag(Flag::paceWarnings, on); }
    // "modelStatusWarnings", on: an incident on a provider's status page marks it.
    bool statusWarnings() const { return flag(Flag::statusWarnings); }
    void setStatusWarnings(bool on) { setFlag(Flag::statusWarnings, on); }
    // "dashboardShowsAvailable", off: the models dashboard shows what is left instead of what is used.
    bool dashboardShowsAvailable() const { return flag(Flag::dashboardShowsAvailable); }
    void setDashboardShowsAvailable(bool on) { setFlag(Flag::dashboardShowsAvailable, on); }

    HistoryGraphPosition historyPosition() const { return choice<HistoryGraphPosition>(); }
    void setHistoryPosition(HistoryGraphPosition position) { setChoice(position); }
    MenuBarLabelStyle menuLabels() const { return choice<MenuBarLabelStyle>(); }
    void setMenuLabels(MenuBarLabelStyle style) { setChoice(style); }
    MenuBarFontSize menuFont() const { return choice<MenuBarFontSize>(); }
    void setMenuFont(MenuBarFontSize size) { setChoice(size); }
    ResetDisplayMode resetDisplay() const { return choice<ResetDisplayMode>(); }
    void setResetDisplay(ResetDisplayMode mode) { setChoice(mode); }
    MenuBarMetric menuMetric() const { return choice<MenuBarMetric>(); }
    void setMenuMetric(MenuBarMetric metric) { setChoice(metric); }
    MenuBarDisplayMode menuMode() const { return choice<MenuBarDisplayMode>(); }
    void setMenuMode(MenuBarDisplayMode mode) { setChoice(mode); }
    MenuBarIconMode menuIcon() const { return choice<MenuBarIconMode>(); }
    void setMenuIcon(MenuBarIconMode mode) { setChoice(mode); }
    ModelsMenuRange menuRange() const { return choice<ModelsMenuRange>(); }
    void setMenuRange(ModelsMenuRange range) { setChoice(range); }

    // "modelMenu.<kind>": whether the kind's figure is in the panel text; on unless stored false.
    bool menuShowsCodex() const;
    void setMenuShowsCodex(bool on);
    bool menuShowsClaude() const;
    void setMenuShowsClaude(bool on);
    bool menuShowsGemini() const;
    void setMenuShowsGemini(bool on);
    // The same switch for any kind, further Claude accounts ("modelMenu.claude.<id>") included.
    bool menuShows(const ModelKind& kind) const;
    BoolBinding boolBinding(const ModelKind& kind);

    // "modelGraph.<provider>": whether the provider is in the history graph; on unless stored false.
    bool graphShowsCodex() const { return graphShows("codex"); }
    void setGraphShowsCodex(bool on) { setGraphShows("codex", on); }
    bool graphShowsClaude() const { return graphShows("claude"); }
    void setGraphShowsClaude(bool on) { setGraphShows("claude", on); }
    bool graphShowsGemini() const { return graphShows("gemini"); }
    void setGraphShowsGemini(bool on) { setGraphShows("gemini", on); }
    // The same switch by provider key ("codex", "claude", "gemini").
    bool graphShows(std::string_view provider) const;

    // The announcement alone, for a change made elsewhere.
    void notifyPreferencesChanged() const;

private:
    // The Boolean switches; their keys and defaults are the table in the source.
    enum class Flag { showsHistory, shadesHistory, paceWarnings, statusWarnings, dashboardShowsAvailable };

    bool flag(Flag which) const;
    void setFlag(Flag which, bool on);
    template <class Choice> Choice choice() const
    {
        const auto& row = std::get<PreferenceChoice<Choice>>(kPreferenceChoices);
        const auto stored = text(row.key);
        const auto parsed = stored ? choiceFromRawValue<Choice>(*stored) : std::nullopt;
        return parsed.value_or(row.fallback);
    }
    template <class Choice> void setChoice(Choice value)
    {
        storeText(std::get<PreferenceChoice<Choice>>(kPreferenceChoices).key, rawValue(value));
    }
    void setMenuShows(const ModelKind& kind, bool on);
    void setGraphShows(std::string_view provider, bool on);
    bool storedFlag(const std::string& key, bool fallback) const;
    void store(const std::string& key, bool on);
    std::optional<std::string> text(const char* key) const;
    void storeText(const char* key, std::string_view raw);

    DefaultsStore& m_defaults;
    std::function<void()> m_changed;
};

} // namespace tallyvane
