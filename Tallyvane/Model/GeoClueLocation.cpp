/*
 * Drives one location request at a time through a chain of asynchronous D-Bus calls: create a
 * client, set it up, start it, wait for its signal, then read the location the signal names. A
 * failed create, start or read ends the request, and a loop timer runs alongside to end it at the
 * deadline. The reply callbacks carry the request's generation, so an answer that comes after its
 * request has ended is ignored. Fix, failure and destructor all pass through endRequest(), which
 * resets the state for the next request.
 */
#include "Tallyvane/Model/GeoClueLocation.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariantMap>

#include <cmath>

#include "MeterCore/AppSettings.h"
#include "Tallyvane/Model/LoopClock.h"

namespace tallyvane {

namespace {

const QString kGeoClueService = QStringLiteral("org.freedesktop.GeoClue2");
const QString kGeoClueManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kGeoClueManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kGeoClueClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kGeoClueLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kDBusProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// Creating a client answers at once where GeoClue runs; a service that cannot be started (an
// activation that hangs) counts as none, so the user hears of it in seconds, not at the deadline.
constexpr int kCreateCallMilliseconds = 10'000;
// Starting a client waits for the user's answer; the request's own deadline ends it first.
constexpr int kStartCallMilliseconds = int(LocationProvider::kRequestLimitSeconds * 1000) + 5'000;

QDBusMessage geoClueCall(const QString& path, const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(kGeoClueService, path, interface, method);
}

// The Set method takes its value as a D-Bus variant, hence the QDBusVariant inside the QVariant.
QDBusMessage clientProperty(const QString& client, const QString& name, const QVariant& value)
{
    auto call = geoClueCall(client, kDBusProperties, QStringLiteral("Set"));
    call << kGeoClueClient << name << QVariant::fromValue(QDBusVariant(value));
    return call;
}

} // namespace

GeoClueLocation::GeoClueLocation(QDBusConnection bus, LoopClock& clock, QString desktopId, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_clock(clock)
    , m_desktopId(std::move(desktopId))
{
}

// A request cut off here reports neither a fix nor a failure, but a client it already has is
// stopped and deleted.
GeoClueLocation::~GeoClueLocation()
{
    endRequest();
}

void GeoClueLocation::requestLocation()
{
    if (m_active)
        return;
    m_active = true;
    // Both starting and ending a request advance the number. If one request runs as 1, its end
    // makes it 2 and the next request runs as 3, so a late reply carrying 1 no longer matches.
    const Generation request { m_request.advance() };
    m_deadline = m_clock.after(Seconds(kRequestLimitSeconds), [this, request] {
        if (current(request))
            fail(LocationFailure::timedOut);
    });
    auto* created = new QDBusPendingCallWatcher(
        m_bus.asyncCall(
            geoClueCall(kGeoClueManagerPath, kGeoClueManager, QStringLiteral("CreateClient")), kCreateCallMilliseconds),
        this);
    connect(created, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        // Comes before the check so that an outdated reply frees its watcher too; deletion is
        // deferred because the watcher is the sender of this signal.
        call->deleteLater();
        if (!current(request))
            return;
        const QDBusMessage reply = call->reply();
        // A missing service and an expired call both arrive as an error message, so this one test
        // covers them.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            fail(LocationFailure::unavailable);
            return;
        }
        // An argument of another type casts to an empty path, which clientCreated() turns into a
        // failure.
        clientCreated(qvariant_cast<QDBusObjectPath>(reply.arguments().at(0)).path());
    });
}

void GeoClueLocation::clientCreated(const QString& path)
{
    if (path.isEmpty()) {
        fail(LocationFailure::unavailable);
        return;
    }
    m_client = path;
    // Calls on one connection reach the service in order, so the client is set up before it starts.
    m_bus.asyncCall(clientProperty(m_client, QStringLiteral("DesktopId"), m_desktopId));
    // The property is unsigned on the bus, and the cast fixes the type that is sent.
    m_bus.asyncCall(clientProperty(
        m_client, QStringLiteral("RequestedAccuracyLevel"), QVariant::fromValue(uint(kNeighbourhoodAccuracy))));
    // Subscribed before Start is sent, so that the first update cannot slip by.
    m_bus.connect(kGeoClueService, m_client, kGeoClueClient, QStringLiteral("LocationUpdated"), this,
        SLOT(locationUpdated(QDBusMessage)));
    const Generation request = m_request;
    // The call may take 45 * 1000 + 5000 = 50000 ms, so an unanswered prompt ends as timedOut at
    // 45 seconds, not as unavailable.
    auto* started = new QDBusPendingCallWatcher(
        m_bus.asyncCall(geoClueCall(m_client, kGeoClueClient, QStringLiteral("Start")), kStartCallMilliseconds), this);
    connect(started, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (current(request))
            clientStarted(call->reply());
    });
}

// Success brings no position yet: the request stays open until a fix is read, a step fails or the
// deadline passes.
void GeoClueLocation::clientStarted(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        setAuthorization(LocationAuthorization::authorized);
        return;
    }
    fail(reply.errorName() == kAccessDenied ? LocationFailure::denied : LocationFailure::unavailable);
}

void GeoClueLocation::locationUpdated(const QDBusMessage& message)
{
    // The path check drops signals from any other client. The signal carries the old and the new
    // location, so the new one is argument 1.
    if (!m_active || message.path() != m_client || message.arguments().size() < 2)
        return;
    const QString location = qvariant_cast<QDBusObjectPath>(message.arguments().at(1)).path();
    auto read = geoClueCall(location, kDBusProperties, QStringLiteral("GetAll"));
    read << kGeoClueLocation;
    // Several updates may each start a read; the first answer ends the request, which makes the
    // others outdated.
    const Generation request = m_request;
    auto* answered = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(answered, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (current(request))
            fixRead(call->reply());
    });
}

void GeoClueLocation::fixRead(const QDBusMessage& reply)
{
    const auto read = GeoClueAnswer::fix(reply);
    if (!read) {
        fail(LocationFailure::unavailable);
        return;
    }
    const LocationFix fix = *read;
    // A fix delivered is a yes, also where the agent's answer was not seen as such.
    setAuthorization(LocationAuthorization::authorized);
    // Ends the request before the callback, so a handler that asks for another position starts a
    // new request instead of joining this finished one.
    endRequest();
    if (located)
        located(fix);
}

void GeoClueLocation::endRequest()
{
    // There is no client yet if the request ends before CreateClient is answered; the state below
    // is reset all the same.
    if (!m_client.isEmpty()) {
        m_bus.disconnect(kGeoClueService, m_client, kGeoClueClient, QStringLiteral("LocationUpdated"), this,
            SLOT(locationUpdated(QDBusMessage)));
        // Nobody waits for the answers to Stop and DeleteClient, so this also works from the
        // destructor.
        m_bus.asyncCall(geoClueCall(m_client, kGeoClueClient, QStringLiteral("Stop")));
        auto remove = geoClueCall(kGeoClueManagerPath, kGeoClueManager, QStringLiteral("DeleteClient"));
        remove << QVariant::fromValue(QDBusObjectPath(m_client));
        m_bus.asyncCall(remove);
        m_client.clear();
    }
    m_active = false;
    m_request.advance();
    m_deadline.reset();
}

// The order matters: the request is closed first, then a refusal is announced, and the failure
// comes last.
void GeoClueLocation::fail(LocationFailure failure)
{
    endRequest();
    if (failure == LocationFailure::denied)
        setAuthorization(LocationAuthorization::denied);
    if (failed)
        failed(failure);
}

void GeoClueLocation::setAuthorization(LocationAuthorization authorization)
{
    // Both a successful start and the fix after it report authorized; this lets the first one
    // alone be announced.
    if (m_authorization == authorization)
        return;
    m_authorization = authorization;
    if (authorizationChanged)
        authorizationChanged();
}

} // namespace tallyvane
