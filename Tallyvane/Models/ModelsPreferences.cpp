/*
 * Reads and writes the models settings in the user defaults and keeps no copy of them. Access runs
 * through two pairs of helpers, storedFlag and store for switches, text and storeText for choices.
 * Fixed switches find their key and default in a table, while those of a kind or provider build
 * the key from a prefix and its name.
 */
#include "Tallyvane/Models/ModelsPreferences.h"

#include <array>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

namespace {

// Indexed by the enumerator, so the order must follow the enum. These texts are what is stored:
// changing one makes earlier stored values read as the default.
constexpr std::array<std::string_view, 2> kPositionRawValues { "top", "bottom" };
constexpr std::array<std::string_view, 2> kRangeRawValues { "week", "24h" };

struct FlagRow {
    const char* key;
    bool fallback;
};
// Rows stand in the order of the Flag enum, which indexes them: paceWarnings is 2 and so reads
// "modelPaceWarnings", off. A row moved alone would give a switch another's key.
constexpr std::array<FlagRow, 5> kFlags { { { "modelShowHistory", true }, { "modelHistoryShade", true },
    { "modelPaceWarnings", false }, { "modelStatusWarnings", true }, { "dashboardShowsAvailable", false } } };

} // namespace

std::string_view rawValue(HistoryGraphPosition position)
{
    return kPositionRawValues[static_cast<std::size_t>(position)];
}

std::string_view rawValue(ModelsMenuRange range)
{
    return kRangeRawValues[static_cast<std::size_t>(range)];
}

// The store is held by reference and must outlive this object; the callback may be empty.
ModelsPreferences::ModelsPreferences(DefaultsStore& defaults, std::function<void()> changed)
    : m_defaults(defaults)
    , m_changed(std::move(changed))
{
}

bool ModelsPreferences::storedFlag(const std::string& key, bool fallback) const
{
    // The fallback replaces only a missing value; a stored false stays false.
    return m_defaults.boolean(key).value_or(fallback);
}

void ModelsPreferences::store(const std::string& key, bool on)
{
    // Written before the announcement, so a listener that reads the setting back gets the new
    // value.
    m_defaults.set(key, { on });
    notifyPreferencesChanged();
}

void ModelsPreferences::notifyPreferencesChanged() const
{
    // Calling an empty std::function would throw.
    if (m_changed)
        m_changed();
}

bool ModelsPreferences::flag(Flag which) const
{
    const auto& row = kFlags[static_cast<std::size_t>(which)];
    return storedFlag(row.key, row.fallback);
}

void ModelsPreferences::setFlag(Flag which, bool on)
{
    store(kFlags[static_cast<std::size_t>(which)].key, on);
}

std::optional<std::string> ModelsPreferences::text(const char* key) const
{
    return m_defaults.text(key);
}

// The writing half of setChoice, whose raw text choice later parses back.
void ModelsPreferences::storeText(const char* key, std::string_view raw)
{
    m_defaults.set(key, { std::string(raw) });
    notifyPreferencesChanged();
}

bool ModelsPreferences::menuShows(const ModelKind& kind) const
{
    return storedFlag("modelMenu." + kind.rawValue, true);
}

void ModelsPreferences::setMenuShows(const ModelKind& kind, bool on)
{
    store("modelMenu." + kind.rawValue, on);
}

bool ModelsPreferences::menuShowsCodex() const
{
    return menuShows(ModelKind::codex());
}

void ModelsPreferences::setMenuShowsCodex(bool on)
{
    setMenuShows(ModelKind::codex(), on);
}

bool ModelsPreferences::menuShowsClaude() const
{
    return menuShows(ModelKind::claude());
}

void ModelsPreferences::setMenuShowsClaude(bool on)
{
    setMenuShows(ModelKind::claude(), on);
}

bool ModelsPreferences::menuShowsGemini() const
{
    return menuShows(ModelKind::gemini());
}

void ModelsPreferences::setMenuShowsGemini(bool on)
{
    setMenuShows(ModelKind::gemini(), on);
}

BoolBinding ModelsPreferences::boolBinding(const ModelKind& kind)
{
    // The kind is copied into both functions, so the caller's may go away. The preferences are
    // held by pointer only and must outlive the binding.
    return { [this, kind] { return menuShows(kind); }, [this, kind](bool on) { setMenuShows(kind, on); } };
}

bool ModelsPreferences::graphShows(std::string_view provider) const
{
    // The view is made a string to be joined to the prefix: "codex" gives "modelGraph.codex". The
    // setter below must build the same key.
    return storedFlag("modelGraph." + std::string(provider), true);
}

void ModelsPreferences::setGraphShows(std::string_view provider, bool on)
{
    store("modelGraph." + std::string(provider), on);
}

} // namespace tallyvane
