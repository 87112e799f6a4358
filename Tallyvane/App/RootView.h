#pragma once

#include <string>

#include "Tallyvane/Window/MeterSidebar.h"

class QWidget;

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;
class SettingsPaneSlots;

// The content of the main window, built afresh whenever the window is shown after a close: the
// frame with its sidebar and pages, following the central model and answering window commands.
// The settings page takes its supplied panes from `panes`, which outlives the view.
QWidget* makeRootController(
    AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes);

// The view of one meter page, as the frame shows it; none for a page without a view of its own
// (or before the presentation exists).
QWidget* makeMeterPage(
    AppModel& model, DefaultsStore& defaults, AppEvents& events, const SettingsPaneSlots& panes, FramePage page);
// The bandwidth meter's view showing `page` ("traffic", "network" or "speed") whatever page is
// stored; none before the presentation exists.
QWidget* makeBandwidthPage(AppModel& model, DefaultsStore& defaults, AppEvents& events, const std::string& page);

} // namespace tallyvane
