#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "MeterCore/Generation.h"
#include "Tallyvane/Model/GeoClueAnswer.h"
#include "Tallyvane/Model/LocationProvider.h"

namespace tallyvane {

class LoopClock;
class LoopTimer;

// The computer's position from GeoClue on the system bus, at neighbourhood accuracy (about a
// kilometre). Each request is a client of its own: created, started, and deleted again after its
// first fix, its failure or kRequestLimitSeconds on the loop clock, whichever comes first, so a
// service or agent that never answers cannot leave a request open. Starting a client waits for the
// desktop's agent: its yes makes the authorization `authorized`, an access error `denied`; a bus
// without GeoClue fails every request as `unavailable` and leaves the authorization undetermined.
// Positions are handed on, never logged. Main thread only.
class GeoClueLocation : public QObject, public LocationProvider {
    Q_OBJECT
public:
    static constexpr unsigned kNeighbourhoodAccuracy = 5;

    GeoClueLocation(QDBusConnection bus, LoopClock& clock, QString desktopId, QObject* parent = nullptr);
    ~GeoClueLocation() override;

    LocationAuthorization authorization() const override { return m_authorization; }
    void requestLocation() override;

private slots:
    void locationUpdated(const QDBusMessage& message);

private:
    void clientCreated(const QString& path);
    void clientStarted(const QDBusMessage& reply);
    void fixRead(const QDBusMessage& reply);
    // Ends the running request: stops and deletes its client and drops its deadline.
    void endRequest();
    void fail(LocationFailure failure);
    void setAuthorization(LocationAuthorization authorization);
    bool current(Generation request) const { return m_active && m_request.value == request.value; }

    QDBusConnection m_bus;
    LoopClock& m_clock;
    QString m_desktopId;
    LocationAuthorization m_authorization = LocationAuthorization::notDetermined;
    bool m_active = false;
    Generation m_request;
    QString m_client;
    std::unique_ptr<LoopTimer> m_deadline;
};

} // namespace tallyvane
