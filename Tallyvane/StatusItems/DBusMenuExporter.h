#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

namespace tallyvane {

// A menu entry as com.canonical.dbusmenu lays it out, (ia{sv}av): each child in a variant.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// One entry's properties, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// One event of a group, (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// A flat QMenu published over com.canonical.dbusmenu at one path of a connection, so a
// StatusNotifier host draws it as its own menu: entry n is the menu's action n (from 1; 0 is the
// root), a "clicked" event triggers the action. The menu's actions are read at each request; a
// change to one of them is announced as a new layout revision.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    DBusMenuExporter(QDBusConnection bus, QString path, QMenu& menu, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    const QString& path() const { return m_path; }

    DBusMenuLayout layout() const;
    // Properties of the entry with this id, limited to the names asked for (none: all).
    QVariantMap properties(int id, const QStringList& names) const;
    // Whether an entry with this id exists.
    bool has(int id) const;
    uint revision() const { return m_revision; }
    // The host is about to show the menu: the menu's owner brings its entries up to date.
    void aboutToShow();
    void trigger(int id, const QString& eventId);

private:
    QAction* action(int id) const;

    QDBusConnection m_bus;
    QString m_path;
    QPointer<QMenu> m_menu;
    uint m_revision = 1;
};

// The interface's calls, answered from the exporter.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter& exporter);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // Types by their whole names: the bus matches a call to a slot by the names moc records.
public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, tallyvane::DBusMenuLayout& layout);
    QList<tallyvane::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<tallyvane::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);

private:
    DBusMenuExporter& m_exporter;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

} // namespace tallyvane

Q_DECLARE_METATYPE(tallyvane::DBusMenuLayout)
Q_DECLARE_METATYPE(tallyvane::DBusMenuItemProperties)
Q_DECLARE_METATYPE(tallyvane::DBusMenuEvent)
