#pragma once

#include "Tallyvane/Window/MeterSidebar.h"

class QWidget;

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;

// The content of the main window, built afresh whenever the window is shown after a close: the
// frame with its sidebar and pages, following the central model and answering window commands.
QWidget* makeRootView(AppModel& model, DefaultsStore& defaults, AppEvents& events);

// The view of one meter page, as the frame shows it; none for a page without a view of its own
// (or before the presentation exists).
QWidget* makeMeterPage(AppModel& model, DefaultsStore& defaults, AppEvents& events, FramePage page);

} // namespace tallyvane
