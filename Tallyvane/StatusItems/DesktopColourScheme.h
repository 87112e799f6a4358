#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

namespace tallyvane {

// The colour scheme the desktop states, as the freedesktop appearance portal's "color-scheme"
// setting gives it, followed live. Panels draw no template images, so the faces take their colour
// from it. The first reading is asked without waiting; until it comes, and without a portal, the
// desktop states none. Main thread only.
class DesktopColourScheme : public QObject {
    Q_OBJECT
public:
    enum class Scheme { none, dark, light };

    // `bus`: the session bus; one that is not connected states none.
    explicit DesktopColourScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    Scheme scheme() const { return m_scheme; }

    // The portal's value (0 no preference, 1 dark, 2 light) as a scheme; anything else is none.
    static Scheme fromPortal(const QVariant& value);

signals:
    void changed();

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void set(Scheme scheme);

    Scheme m_scheme = Scheme::none;
    // A change heard before the first reading came back outdates that reading.
    bool m_heard = false;
};

} // namespace tallyvane
