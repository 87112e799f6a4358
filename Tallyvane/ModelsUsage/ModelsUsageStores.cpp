/*
 * Ties the status poller and the local usage store to the central model. The constructor starts
 * polling, applies the collection setting and connects the signals. Events of the usage store go
 * to the runtime journal, while settings changes, sleep and wake steer the poller through
 * followSettings and suspension.
 */
#include "Tallyvane/ModelsUsage/ModelsUsageStores.h"

#include <memory>

#include "ModelsCore/ProviderStatusClient.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/RuntimeJournal.h"

namespace tallyvane {

namespace {

ProviderStatusPoller::Services pollerServices(AppModel& model)
{
    // Copies of the fetch callback share this client and keep it alive, including the copy a pass
    // takes for its worker.
    auto client = std::make_shared<const ProviderStatusClient>(model.clock());
    return { model.loopClock(), model.workers(),
        [&model] {
            // Read anew at each call, so switching the warnings takes effect although
            // followSettings looks at collection only. A missing value counts as on.
            return model.state().settings.models.collect
                && model.defaults().boolean("modelStatusWarnings").value_or(true);
        },
        [client](std::stop_token stop) { return client->fetchAll(stop); } };
}

} // namespace

ModelsUsageStores::ModelsUsageStores(AppModel& model, SleepNotifier* sleep, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_statuses(pollerServices(model))
    , m_localUsage(LocalUsageStore::standardServices(model.defaults(), model.loopClock(), model.workers(), sleep))
{
    m_statuses.start();
    followSettings();
    connect(&m_localUsage, &LocalUsageStore::unreadableLog, this, [this](LocalUsageTool tool, const std::string& path) {
        m_model.journal().record(
            { .event = "localUsageLogUnreadable", .provider = std::string(rawValue(tool)), .trigger = path });
    });
    connect(&m_localUsage, &LocalUsageStore::ledgerDropped, this, [this](LocalUsageTool tool, const std::string& why) {
        m_model.journal().record(
            { .event = "localUsageLedgerDropped", .provider = std::string(rawValue(tool)), .trigger = why });
    });
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::settings)
            followSettings();
    });
    if (sleep) {
        // The local usage store flushes its ledgers on the same signal itself.
        connect(sleep, &SleepNotifier::willSleep, this, [this] { m_statuses.suspendStatusUpdates(); });
        connect(sleep, &SleepNotifier::didWake, this, [this] {
            // A settings change between the two signals can have resumed polling. Suspending again
            // drops such a pass and frees its slot, so that the resume can start a fresh one at
            // once.
            m_statuses.suspendStatusUpdates();
            followSettings();
        });
    }
}

void ModelsUsageStores::followSettings()
{
    if (m_model.state().settings.models.collect)
        m_statuses.resumeStatusUpdates();
    else
        m_statuses.suspendStatusUpdates();
}

} // namespace tallyvane
