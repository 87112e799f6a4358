#pragma once

#include <string>

#include "Tallyvane/Window/FrameState.h"

namespace tallyvane {

// What the frame needs of the central model, the weather store and the defaults. The application
// implements it over AppModel, the stores and "window.models.page"; the frame keeps no page of
// its own and reads everything back through frameState() after each write.
class FrameHost {
public:
    virtual ~FrameHost() = default;

    // Whether the meter stores exist; until then both columns show progress indicators.
    virtual bool presentationReady() const = 0;
    virtual FrameState frameState() const = 0;

    virtual void setSelection(const std::string& page) = 0;
    // Sets the settings section, then the selection to "settings".
    virtual void openSettings(const std::string& section) = 0;
    virtual void setModelsPage(const std::string& page) = 0;
    virtual void selectLocation(const std::string& placeId) = 0;
    virtual void setWindowCanRefresh(bool can) = 0;
    virtual void setWindowCanExport(bool can) = 0;
};

} // namespace tallyvane
