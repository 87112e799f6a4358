#pragma once

namespace tallyvane {

class MeterPresentation;
class MeterNotifications;
class SettingsPaneSlots;

// Fills the settings workspace's slots with the meters' settings panes, the privacy statement
// and the about pane, whose stores the presentation owns. Once, at start.
void placeSettingsPanes(SettingsPaneSlots& table, MeterPresentation& presentation, MeterNotifications& notifications);

} // namespace tallyvane
