#pragma once

#include <functional>
#include <map>

class QWidget;

namespace tallyvane {

struct SettingsContext;

// The panes that other parts of the program supply to the settings: a meter's own settings view
// (whole, or only what its panel item shows), the privacy statement and the about pane. The
// program's delegate owns the table and fills it at start; the workspace asks for each pane where
// it belongs, and a slot nobody filled adds nothing. Main thread only.
enum class SettingsSlot { weatherSettings, bandwidthSettings, modelSettings, privacyFields, about };

class SettingsPaneSlots {
public:
    // Builds the pane; `menuBarOnly` asks for the panel item's settings alone.
    using Factory = std::function<QWidget*(const SettingsContext& context, bool menuBarOnly)>;

    void fill(SettingsSlot slot, Factory factory);
    void clear(SettingsSlot slot);
    // The slot's pane, or none when the slot is empty or its factory made none.
    QWidget* make(SettingsSlot slot, const SettingsContext& context, bool menuBarOnly = false) const;

private:
    std::map<SettingsSlot, Factory> m_factories;
};

} // namespace tallyvane
