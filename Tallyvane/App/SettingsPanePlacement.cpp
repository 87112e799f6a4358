#include "Tallyvane/App/SettingsPanePlacement.h"

#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/Settings/Panes/AboutPane.h"
#include "Tallyvane/Settings/Panes/BandwidthSettingsPane.h"
#include "Tallyvane/Settings/Panes/ModelsSettingsPane.h"
#include "Tallyvane/Settings/Panes/PrivacyFields.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsPane.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/StatusItems/MeterNotifications.h"

namespace tallyvane {

void placeSettingsPanes(SettingsPaneSlots& table, MeterPresentation& presentation, MeterNotifications& notifications)
{
    const PrivacyFields::Services privacy { .requestPermission
        = [&notifications](
              std::function<void(std::string)> done) { notifications.requestPermission(std::move(done)); } };
    table.fill(SettingsSlot::weatherSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
        if (!context.weather)
            return nullptr;
        return new WeatherSettingsPane(
            { *context.weather, context.model, context.defaults, context.events, menuBarOnly });
    });
    table.fill(SettingsSlot::bandwidthSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
        if (!context.bandwidth)
            return nullptr;
        return new BandwidthSettingsPane({ *context.bandwidth, menuBarOnly });
    });
    table.fill(
        SettingsSlot::modelSettings, [&presentation](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
            if (!context.usage)
                return nullptr;
            return new ModelsSettingsPane({ .store = *context.usage,
                .model = context.model,
                .events = context.events,
                .refreshProviderStatuses
                = [&presentation] { presentation.modelsUsage().statuses().refreshProviderStatuses(); },
                .menuBarOnly = menuBarOnly });
        });
    table.fill(SettingsSlot::privacyFields,
        [privacy](const SettingsContext&, bool) -> QWidget* { return new PrivacyFields(privacy); });
    table.fill(SettingsSlot::about, [privacy](const SettingsContext& context, bool) -> QWidget* {
        return new AboutPane({ .model = context.model, .privacy = privacy });
    });
}

} // namespace tallyvane
