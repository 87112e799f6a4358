/*
 * Keeps one scheme value in step with the desktop portal from two sources: a single reading asked
 * for at construction and the SettingChanged signal. Both pass their value through fromPortal and
 * then set, which announces only a real change. The signal is subscribed before the reading is
 * asked for, so a change in between is not missed, and m_heard lets a heard signal win over a
 * reply that arrives after it.
 */
#include "Tallyvane/StatusItems/DesktopColourScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tallyvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");

} // namespace

DesktopColourScheme::DesktopColourScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    connection.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QDBusMessage)));
    auto read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceGroup << kSchemeKey;
    // The watcher is a child of this object, so destroying the object before the answer drops the
    // callback too.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // No portal, or one without the setting: the desktop states none.
        if (!reply.isError() && !m_heard)
            set(fromPortal(reply.value().variant()));
    });
}

DesktopColourScheme::Scheme DesktopColourScheme::fromPortal(const QVariant& value)
{
    // Portals before version 2 of the interface wrap the value in a second variant.
    QVariant inner = value;
    // A QDBusVariant around uint 1 takes one turn and gives dark. Four turns bound the loop; a
    // value still wrapped after them fails the type check below and gives none.
    for (int depth = 0;
         depth < 4 && inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.userType() != QMetaType::UInt && inner.userType() != QMetaType::Int)
        return Scheme::none;
    switch (inner.toUInt()) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::none;
    }
}

void DesktopColourScheme::settingChanged(const QDBusMessage& message)
{
    const auto arguments = message.arguments();
    // The signal also reports other settings. Returning before m_heard is set keeps a change to
    // one of those from discarding the first reading.
    if (arguments.size() != 3 || arguments[0].toString() != kAppearanceGroup || arguments[1].toString() != kSchemeKey)
        return;
    m_heard = true;
    set(fromPortal(arguments[2]));
}

void DesktopColourScheme::set(Scheme scheme)
{
    if (scheme == m_scheme)
        return;
    // Stored before the signal goes out, so a slot that calls scheme() sees the new value.
    m_scheme = scheme;
    emit changed();
}

} // namespace tallyvane
