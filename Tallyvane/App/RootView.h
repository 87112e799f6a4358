#pragma once

class QWidget;

namespace tallyvane {

class AppModel;

// The content of the main window, built afresh whenever the window is shown after a close.
QWidget* makeRootView(AppModel& model);

} // namespace tallyvane
