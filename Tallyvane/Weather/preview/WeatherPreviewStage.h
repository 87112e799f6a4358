#pragma once

#include <filesystem>
#include <optional>

#include "MeterCore/AppSettings.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Weather/WeatherStore.h"

namespace tallyvane {

// What the preview hosts of the weather and settings screens start from: the central model,
// started, over the defaults in `defaultsFile` and a weather client that never leaves the process,
// with the weather store beside it. `place`, when given, is stored as the settings' place before the
// model reads them. The host terminates the model before its stores go. Needs the QApplication
// made first.
struct WeatherPreviewStage {
    WeatherPreviewStage(const std::filesystem::path& defaultsFile, std::optional<Place> place);

    DefaultsStore defaults;
    AppEvents events;
    RuntimeJournal journal;
    AppModel model;
    WeatherStore weather;
};

} // namespace tallyvane
