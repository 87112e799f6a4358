#pragma once

class QWidget;

namespace tallyvane {

class AppModel;
class DefaultsStore;
class MeterPresentation;

// The main window's overview page over the presentation's stores and briefing, with the desktop's
// dialogs, links and the polite quit of an application. A page made for preview pictures draws
// project names as placeholders.
QWidget* makeOverviewPage(
    AppModel& model, DefaultsStore& defaults, MeterPresentation& presentation, bool capturingPreviews = false);

} // namespace tallyvane
