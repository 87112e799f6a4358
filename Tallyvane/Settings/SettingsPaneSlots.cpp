/*
 * Keeps one factory for each settings slot in a map; filling a slot again replaces its earlier
 * factory.
 */
#include "Tallyvane/Settings/SettingsPaneSlots.h"

namespace tallyvane {

void SettingsPaneSlots::fill(SettingsSlot slot, Factory factory)
{
    m_factories[slot] = std::move(factory);
}

void SettingsPaneSlots::clear(SettingsSlot slot)
{
    m_factories.erase(slot);
}

QWidget* SettingsPaneSlots::make(SettingsSlot slot, const SettingsContext& context, bool menuBarOnly) const
{
    const auto found = m_factories.find(slot);
    // fill also stores an empty function, and calling one would throw std::bad_function_call.
    if (found == m_factories.end() || !found->second)
        return nullptr;
    return found->second(context, menuBarOnly);
}

} // namespace tallyvane
