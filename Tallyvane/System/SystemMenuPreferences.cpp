/*
 * Loads the menu item's choices from the defaults store, serves them from memory and writes each
 * assignment back. Every setter keeps one order: the member, then the store, then the
 * announcement, so a listener that reads back during the signal already finds the new choice.
 */
#include "Tallyvane/System/SystemMenuPreferences.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"

namespace tallyvane {

namespace {

constexpr const char* kVisible = "system.menu.visible";
constexpr const char* kStyle = "system.menu.style";
constexpr const char* kFontSize = "system.menu.fontSize";
constexpr const char* kShowsCPU = "system.menu.showsCPU";
constexpr const char* kShowsMemory = "system.menu.showsMemory";

} // namespace

SystemMenuPreferences::SystemMenuPreferences(DefaultsStore& defaults, AppEvents& events, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_events(events)
{
    m_visible = m_defaults.boolean(kVisible).value_or(false);
    m_showsCPU = m_defaults.boolean(kShowsCPU).value_or(true);
    m_showsMemory = m_defaults.boolean(kShowsMemory).value_or(true);
    // Stored text that matches no style falls back to compact instead of failing the load.
    m_style = SystemMenuStyles::fromRawValue(m_defaults.text(kStyle).value_or("")).value_or(SystemMenuStyle::compact);
    m_fontSize = clampedFontSize(m_defaults.number(kFontSize).value_or(kDefaultFontSize));
}

double SystemMenuPreferences::clampedFontSize(double points)
{
    // Not-a-number needs its own test: comparisons with it are false, so std::max and std::min
    // would both hand it through unchanged.
    if (std::isnan(points))
        return kMinimumFontSize;
    return std::min(std::max(points, kMinimumFontSize), kMaximumFontSize);
}

void SystemMenuPreferences::setVisible(bool visible)
{
    m_visible = visible;
    m_defaults.set(kVisible, { visible });
    stored();
}

void SystemMenuPreferences::setStyle(SystemMenuStyle style)
{
    m_style = style;
    m_defaults.set(kStyle, { std::string(SystemMenuStyles::rawValue(style)) });
    stored();
}

void SystemMenuPreferences::setFontSize(double points)
{
    m_fontSize = points;
    m_defaults.set(kFontSize, { clampedFontSize(points) });
    stored();
}

void SystemMenuPreferences::setShowsCPU(bool shows)
{
    m_showsCPU = shows;
    m_defaults.set(kShowsCPU, { shows });
    stored();
}

void SystemMenuPreferences::setShowsMemory(bool shows)
{
    m_showsMemory = shows;
    m_defaults.set(kShowsMemory, { shows });
    stored();
}

void SystemMenuPreferences::stored()
{
    // Listeners of this object are told before those of the application-wide signal; directly
    // connected slots have run by the time each emit returns.
    emit changed();
    emit m_events.meterPresentationChanged();
}

} // namespace tallyvane
