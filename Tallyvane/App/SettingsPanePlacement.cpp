/*
 * Registers one factory per settings slot, to be called with a context when a pane is wanted. No
 * pane is built here, so stores are looked up only when a pane is made, and a context without the
 * store a meter's pane needs yields no pane. The presentation and the notifications are held by
 * reference inside the factories, so both must outlive any use of them.
 */
#include "Tallyvane/App/SettingsPanePlacement.h"

#include "Tallyvane/App/MeterPresentation.h"
#include "Tallyvane/Settings/Panes/BandwidthSettingsView.h"
#include "Tallyvane/Settings/Panes/ModelSettingsView.h"
#include "Tallyvane/Settings/Panes/SkyloamAboutSettings.h"
#include "Tallyvane/Settings/Panes/SkyloamPrivacyFields.h"
#include "Tallyvane/Settings/Panes/WeatherSettingsView.h"
#include "Tallyvane/Settings/SettingsContext.h"
#include "Tallyvane/Settings/SettingsPaneSlots.h"
#include "Tallyvane/StatusItems/MeterNotifications.h"

namespace tallyvane {

void placeSettingsPanes(SettingsPaneSlots& table, MeterPresentation& presentation, MeterNotifications& notifications)
{
    // Copied into the two factories below, since this local is gone when they run; the copy still
    // refers to the caller's notifications.
    const SkyloamPrivacyFields::Services privacy { .requestPermission
        = [&notifications](
              std::function<void(std::string)> done) { notifications.requestPermission(std::move(done)); } };
    table.fill(SettingsSlot::weatherSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
        if (!context.weather)
            return nullptr;
        return new WeatherSettingsView(
            { *context.weather, context.model, context.defaults, context.events, menuBarOnly });
    });
    table.fill(SettingsSlot::bandwidthSettings, [](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
        if (!context.bandwidth)
            return nullptr;
        return new BandwidthSettingsView({ *context.bandwidth, menuBarOnly });
    });
    // The usage store comes from the context, but the provider statuses are refreshed through the
    // presentation, hence the capture.
    table.fill(
        SettingsSlot::modelSettings, [&presentation](const SettingsContext& context, bool menuBarOnly) -> QWidget* {
            if (!context.usage)
                return nullptr;
            return new ModelSettingsView({ .store = *context.usage,
                .model = context.model,
                .events = context.events,
                .refreshProviderStatuses
                = [&presentation] { presentation.modelsUsage().statuses().refreshProviderStatuses(); },
                .menuBarOnly = menuBarOnly });
        });
    // Needs no store, so it is made for any context and ignores the menu bar flag.
    table.fill(SettingsSlot::privacyFields,
        [privacy](const SettingsContext&, bool) -> QWidget* { return new SkyloamPrivacyFields(privacy); });
    table.fill(SettingsSlot::about, [privacy](const SettingsContext& context, bool) -> QWidget* {
        return new SkyloamAboutSettings({ .model = context.model, .privacy = privacy });
    });
}

} // namespace tallyvane
