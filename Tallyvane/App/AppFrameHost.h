#pragma once

#include <QObject>

#include "Tallyvane/Window/FrameHost.h"

namespace tallyvane {

class AppModel;
class DefaultsStore;

// The window frame's view of the central model, the weather store and the user defaults. The
// models page's provider lives under "window.models.page". Until the meter stores exist the
// sidebar lists no weather places. Main thread only.
class AppFrameHost : public QObject, public FrameHost {
    Q_OBJECT
public:
    AppFrameHost(AppModel& model, DefaultsStore& defaults, QObject* parent = nullptr);

    bool presentationReady() const override;
    FrameState frameState() const override;
    void setSelection(const std::string& page) override;
    void openSettings(const std::string& section) override;
    void setModelsPage(const std::string& page) override;
    void selectLocation(const std::string& placeId) override;
    void setWindowCanRefresh(bool can) override;
    void setWindowCanExport(bool can) override;

private:
    AppModel& m_model;
    DefaultsStore& m_defaults;
};

} // namespace tallyvane
