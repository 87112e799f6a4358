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

// The models switches, each a Boolean under its key.
enum class ModelsFlag {
    showHistory, // "modelShowHistory", on
    historyShade, // "modelHistoryShade", on
    paceWarnings, // "modelPaceWarnings", off
    statusWarnings, // "modelStatusWarnings", on
    dashboardShowsAvailable, // "dashboardShowsAvailable", off
};

// The models preferences in the user defaults, read afresh on every access: a key that is absent
// or holds another type, or a choice whose text is not exactly one of its raw values, reads as its
// default (PreferenceChoice). Every setter writes the value and then calls `changed`, also when
// the value is unchanged. Main thread only.
class ModelsPreferences {
public:
    ModelsPreferences(DefaultsStore& defaults, std::function<void()> changed);

    bool flag(ModelsFlag which) const;
    void setFlag(ModelsFlag which, bool on);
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

    // "modelMenu.<kind>": whether the kind's figure is in the panel text; on unless stored false.
    bool menuShows(const ModelKind& kind) const;
    void setMenuShows(const ModelKind& kind, bool on);
    // "modelGraph.<provider>" for "codex", "claude", "gemini"; on unless stored false.
    bool graphShows(std::string_view provider) const;
    void setGraphShows(std::string_view provider, bool on);

    // The announcement alone, for a change made elsewhere.
    void notifyChanged() const;

private:
    bool storedFlag(const std::string& key, bool fallback) const;
    void store(const std::string& key, bool on);
    std::optional<std::string> text(const char* key) const;
    void storeText(const char* key, std::string_view raw);

    DefaultsStore& m_defaults;
    std::function<void()> m_changed;
};

} // namespace tallyvane
