#pragma once

class QWidget;

namespace tallyvane {

class AppEvents;
class AppModel;
class DefaultsStore;

// The content of the main window, built afresh whenever the window is shown after a close: the
// frame with its sidebar and pages, following the central model and answering window commands.
QWidget* makeRootView(AppModel& model, DefaultsStore& defaults, AppEvents& events);

} // namespace tallyvane
