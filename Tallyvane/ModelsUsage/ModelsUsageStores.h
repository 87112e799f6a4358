#pragma once

#include <QObject>

#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "Tallyvane/ModelsUsage/ProviderStatusPoller.h"

namespace tallyvane {

class AppModel;
class SleepNotifier;

// The provider status poller and the local usage store of the running program, over the central
// model's clock, workers and defaults. The poller runs while models collection is on and
// "modelStatusWarnings" is not false, is suspended on sleep and follows the settings again on
// wake. Main thread only.
class ModelsUsageStores : public QObject {
    Q_OBJECT
public:
    ModelsUsageStores(AppModel& model, SleepNotifier* sleep, QObject* parent = nullptr);

    ProviderStatusPoller& statuses() { return m_statuses; }
    LocalUsageStore& localUsage() { return m_localUsage; }
    // At termination: the polling ends.
    void stop() { m_statuses.stop(); }

private:
    void followSettings();

    AppModel& m_model;
    ProviderStatusPoller m_statuses;
    LocalUsageStore m_localUsage;
};

} // namespace tallyvane
