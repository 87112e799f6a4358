/*
 * Reads and writes the analysis page's choices straight through the defaults store and keeps no
 * copy, so a getter sees the latest write. The text choices share two helpers and differ only in
 * key and fallback, while the day count is stored as a double and narrowed when read. Getters pass
 * unlisted text on unchanged; validateSettings() replaces such values for provider, days,
 * workspace and topic, and leaves the other three keys alone.
 */
#include "Tallyvane/Models/Analysis/ModelAnalysisSettings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/ModelKind.h"

namespace tallyvane {

namespace {
bool oneOf(const std::string& value, std::initializer_list<const char*> choices)
{
    return std::any_of(choices.begin(), choices.end(), [&](const char* choice) { return value == choice; });
}
} // namespace

std::string ModelAnalysisSettings::text(const char* key, const char* fallback) const
{
    return m_defaults.text(key).value_or(fallback);
}

void ModelAnalysisSettings::setText(const char* key, const std::string& value)
{
    m_defaults.set(key, { value });
}

std::string ModelAnalysisSettings::provider() const
{
    return text(kProviderKey, "Codex");
}

int ModelAnalysisSettings::days() const
{
    // The range is tested before the cast because casting a double outside int's range is
    // undefined. The cast drops the fraction: 2.9 reads as 2.
    const double stored = m_defaults.number(kDaysKey).value_or(7);
    // A stored value no picker wrote (huge, fractional) still gives a usable period until the
    // appear-time check replaces it.
    return std::isfinite(stored) && std::fabs(stored) <= 3'650 ? static_cast<int>(stored) : 7;
}

std::string ModelAnalysisSettings::workspace() const
{
    return text(kWorkspaceKey, "analysis");
}

std::string ModelAnalysisSettings::topic() const
{
    return text(kTopicKey, "consumption");
}

std::string ModelAnalysisSettings::selectedWindow() const
{
    return text(kWindowKey, "");
}

std::string ModelAnalysisSettings::alignment() const
{
    return text(kAlignmentKey, "date");
}

std::string ModelAnalysisSettings::detailPage() const
{
    return text(kDetailKey, "readings");
}

void ModelAnalysisSettings::setProvider(const std::string& value)
{
    setText(kProviderKey, value);
}

void ModelAnalysisSettings::setProviderAndWindow(const std::string& provider, const std::string& window)
{
    m_defaults.setAll({ { kProviderKey, { provider } }, { kWindowKey, { window } } });
}

void ModelAnalysisSettings::setDays(int value)
{
    // Stored as a double because days() and validateSettings() ask for the key as a number.
    m_defaults.set(kDaysKey, { static_cast<double>(value) });
}

void ModelAnalysisSettings::setWorkspace(const std::string& value)
{
    setText(kWorkspaceKey, value);
}

void ModelAnalysisSettings::setTopic(const std::string& value)
{
    setText(kTopicKey, value);
}

void ModelAnalysisSettings::setSelectedWindow(const std::string& value)
{
    setText(kWindowKey, value);
}

void ModelAnalysisSettings::setAlignment(const std::string& value)
{
    setText(kAlignmentKey, value);
}

void ModelAnalysisSettings::setDetailPage(const std::string& value)
{
    setText(kDetailKey, value);
}

void ModelAnalysisSettings::validateSettings()
{
    const auto kinds = ModelKind::all();
    const std::string stored = provider();
    if (std::none_of(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.displayName() == stored; }))
        setProvider("Codex");
    // Tests the raw number instead of days(), which would turn 7.5 into a valid-looking 7. A
    // missing number is left unwritten, as days() already gives 7 for it.
    const auto storedDays = m_defaults.number(kDaysKey);
    if (storedDays && *storedDays != 1 && *storedDays != 7 && *storedDays != 30)
        setDays(7);
    if (!oneOf(workspace(), { "analysis", "compare", "activity" }))
        setWorkspace("analysis");
    if (!oneOf(topic(), { "consumption", "drivers", "fit" }))
        setTopic("consumption");
}

} // namespace tallyvane
