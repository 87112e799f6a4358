#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>

#include "Tallyvane/StatusItems/PanelIcon.h"

namespace tallyvane {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

// One picture as org.kde.StatusNotifierItem sends it, (iiay): ARGB32 in network byte order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static StatusNotifierPixmap from(const QImage& image);
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The tooltip, (sa(iiay)ss): icon name, pictures, title, text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// An item of our own on the StatusNotifier protocol, so each meter registers under an id and a
// title of its own (the toolkit's tray icon gives every item the application's). Each item has a
// connection of its own to the bus, with a name of its own ("org.kde.StatusNotifierItem-<pid>-<n>")
// and the object at /StatusNotifierItem: watchers drop an item when its name leaves the bus, and
// that is how an item leaves the panel. It registers with the watcher when shown; the tray makes a
// new item for the next watcher. Activate is a left click at the host's point, ContextMenu a right
// click (the menu, published over dbusmenu for hosts that draw it, pops up there), SecondaryActivate
// a middle click.
class StatusNotifierItem final : public PanelIcon {
    Q_OBJECT
public:
    // `busAddress`: the bus to join; empty: the session bus.
    StatusNotifierItem(const QString& busAddress, const QString& id, const QString& title, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void setFaces(std::vector<QImage> faces) override;
    QIcon icon() const override { return m_icon; }
    void setToolTip(const QString& toolTip) override;
    QString toolTip() const override { return m_toolTip; }
    QRect geometry() const override { return {}; }
    void setContextMenu(QMenu* menu) override;
    QMenu* contextMenu() const override { return m_menu; }
    void show() override;

    // The item's name on the bus.
    const QString& service() const { return m_service; }
    // What the adaptor answers.
    const QString& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const StatusNotifierPixmaps& pixmaps() const { return m_pixmaps; }
    QDBusObjectPath menuPath() const;
    void click(QSystemTrayIcon::ActivationReason reason, int x, int y);

    // The watcher's name on the bus.
    static const QString& watcherService();
    // The unique name of the StatusNotifier watcher on the bus; empty without one (the panel is
    // then an XEmbed tray).
    static QString watcherOwner(const QDBusConnection& bus);
    // Calls the receiver's slot each time the watcher announces a registration (of any item).
    static void onRegistration(QDBusConnection bus, QObject* receiver, const char* slot);

private:
    void registerWithWatcher();

    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_service;
    QString m_id;
    QString m_title;
    QIcon m_icon;
    StatusNotifierPixmaps m_pixmaps;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    bool m_shown = false;
};

// The interface's properties, calls and signals, answered from the item.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(tallyvane::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(tallyvane::StatusNotifierPixmaps OverlayIconPixmap READ none)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(tallyvane::StatusNotifierPixmaps AttentionIconPixmap READ none)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(tallyvane::StatusNotifierToolTip ToolTip READ toolTip)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item.id(); }
    // None while the item offers no tooltip: hosts such as xfce's tray show the title in its place.
    QString title() const { return m_item.toolTip().isEmpty() ? QString() : m_item.title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    QDBusObjectPath menu() const { return m_item.menuPath(); }
    bool itemIsMenu() const { return false; }
    StatusNotifierPixmaps iconPixmap() const { return m_item.pixmaps(); }
    StatusNotifierPixmaps none() const { return {}; }
    StatusNotifierToolTip toolTip() const;

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    // The items have nothing to scroll through; answered so a host sees no error.
    void Scroll(int delta, const QString& orientation);

signals:
    // The id, status and menu of an item never change; the title goes and comes with the tooltip.
    void NewIcon();
    void NewTitle();
    void NewToolTip();

private:
    StatusNotifierItem& m_item;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

} // namespace tallyvane

Q_DECLARE_METATYPE(tallyvane::StatusNotifierPixmap)
Q_DECLARE_METATYPE(tallyvane::StatusNotifierToolTip)
