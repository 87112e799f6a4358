#pragma once

class QWidget;

#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane {

class AppModel;
class DefaultsStore;
class MeterPresentation;

// The main window's overview page over the presentation's stores and briefing, with the desktop's
// dialogs, links and the polite quit of an application. A page made for preview pictures draws
// project names as placeholders.
// What the overview's cards read from the stores when drawn. Wi-Fi is read while bandwidth
// collection is on, whatever the system-monitoring switch says.
MeterCardContext overviewCardContext(AppModel& model, MeterPresentation& presentation, bool capturingPreviews);

QWidget* makeOverviewPage(
    AppModel& model, DefaultsStore& defaults, MeterPresentation& presentation, bool capturingPreviews = false);

} // namespace tallyvane
