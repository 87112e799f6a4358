#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/RuntimeJournal.h"

namespace tallyvane {

// What the preview hosts of the models screens start from: the central model, not started, over
// the defaults in $XDG_CONFIG_HOME with Gemini switched on, and the time their synthetic readings
// are laid out from. Needs the QApplication made first.
struct ModelsPreviewStage {
    ModelsPreviewStage();

    // `name` in the model's cache folder, where the usage store loads from; none (said on standard
    // error) without a cache folder.
    std::optional<std::filesystem::path> cacheFile(const std::string& name) const;
    // A confirmed reading of `kind` observed `secondsAgo` before `now` and read at `now`.
    void publish(const std::string& kind, std::vector<UsageWindow> windows, double secondsAgo);

    DefaultsStore defaults;
    AppEvents events;
    RuntimeJournal journal;
    AppModel model;
    const Date now;
};

// A window as a provider reports it, without a reset text.
UsageWindow previewWindow(std::string title, double used, std::optional<Date> reset);

} // namespace tallyvane
