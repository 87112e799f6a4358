/*
 * Puts one tray item on D-Bus under the StatusNotifier protocol. The setters store faces, tooltip
 * and menu in the item, and the adaptor made in the constructor reads them back whenever a host
 * asks for a property. show() exports the object, claims the bus name and then tells the watcher;
 * change signals go out only after that. Calls from a host take the opposite way, through the
 * adaptor's slots into click(), which may pop up the menu and emits activated().
 */
#include "Tallyvane/StatusItems/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMenu>
#include <QtEndian>

#include "Tallyvane/StatusItems/DBusMenuExporter.h"
#include "Tallyvane/StatusItems/TrayFaceIcon.h"

namespace tallyvane {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Qt can marshal these types as properties only once they are registered. The static local does
// this a single time, when the first item is built.
void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    (void)once;
}

const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// Opens a named connection instead of using the shared sessionBus(), so closing it takes down this
// item's name alone.
QDBusConnection joinBus(const QString& busAddress, const QString& name)
{
    return busAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                : QDBusConnection::connectToBus(busAddress, name);
}

// Items made in this process, for their names.
int nextSerial()
{
    // Counts up from 1 and never reuses a number. Qt finds connections by name, so a repeated
    // number could hand two items the same connection.
    static int serial = 0;
    return ++serial;
}

} // namespace

StatusNotifierPixmap StatusNotifierPixmap::from(const QImage& image)
{
    // Fixes the layout at four bytes a pixel, not premultiplied, which the QRgb cast below relies
    // on.
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap { .width = plain.width(), .height = plain.height(), .bytes = {} };
    // Widened before multiplying, so the product is not computed in int. A 22 by 22 face takes
    // 1936 bytes.
    pixmap.bytes.resize(qsizetype(plain.width()) * plain.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < plain.height(); ++y) {
        // Fetched row by row through constScanLine, so any padding in the image stays out of the
        // packed output.
        const auto* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        // Opaque red, 0xFFFF0000, goes out as the bytes FF FF 00 00: alpha, red, green, blue.
        for (int x = 0; x < plain.width(); ++x)
            *out++ = qToBigEndian<quint32>(row[x]);
    }
    return pixmap;
}

// Initializers run in the order the members are declared, so the connection name must stay ahead
// of the bus and the service name. With process 4120 and connection name "tallyvane-item-3", the
// last section is "3" and the service is "org.kde.StatusNotifierItem-4120-3". That name is only
// claimed in show().
StatusNotifierItem::StatusNotifierItem(const QString& busAddress, const QString& id, const QString& title, QObject* parent)
    : PanelIcon(parent)
    , m_connectionName(QStringLiteral("tallyvane-item-%1").arg(nextSerial()))
    , m_bus(joinBus(busAddress, m_connectionName))
    , m_service(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(m_connectionName.section(QLatin1Char('-'), -1)))
    , m_id(id)
    , m_title(title)
{
    registerTypes();
    // The item is the adaptor's QObject parent: it deletes the adaptor, and ExportAdaptors finds
    // it among the item's children.
    m_adaptor = new StatusNotifierItemAdaptor(*this);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The exporter was built on this connection, so it goes while the connection is still held.
    m_menuExporter.reset();
    m_bus.unregisterObject(kItemPath);
    // The connection closes once nothing holds it; its name leaves the bus, and the item the panel.
    m_bus = QDBusConnection(QString());
    // Qt keeps its own reference under the connection name; without this call the connection would
    // stay open.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

const QString& StatusNotifierItem::watcherService()
{
    return kWatcherService;
}

// Returns the unique name, such as ":1.42", so a restarted watcher can be told from the one
// before. A bus that is not connected has no interface and gives an empty string.
QString StatusNotifierItem::watcherOwner(const QDBusConnection& bus)
{
    const auto* daemon = bus.interface();
    return daemon && daemon->isServiceRegistered(kWatcherService) ? daemon->serviceOwner(kWatcherService).value()
                                                                  : QString();
}

void StatusNotifierItem::onRegistration(QDBusConnection bus, QObject* receiver, const char* slot)
{
    bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierItemRegistered"),
        receiver, slot);
}

// The pixmaps must be built before the images are moved into the icon. Null images are skipped, so
// an empty list leaves the item without a picture.
void StatusNotifierItem::setFaces(std::vector<QImage> faces)
{
    m_pixmaps.clear();
    for (const auto& face : faces)
        if (!face.isNull())
            m_pixmaps.append(StatusNotifierPixmap::from(face));
    m_icon = trayFaceIcon(std::move(faces));
    if (m_shown)
        emit m_adaptor->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& toolTip)
{
    if (toolTip == m_toolTip)
        return;
    // The adaptor's title is empty exactly while the tooltip is. Going from "" to "5%" changes
    // both, from "5%" to "7%" only the tooltip.
    const bool titleChanges = toolTip.isEmpty() != m_toolTip.isEmpty();
    m_toolTip = toolTip;
    if (!m_shown)
        return;
    if (titleChanges)
        emit m_adaptor->NewTitle();
    emit m_adaptor->NewToolTip();
}

void StatusNotifierItem::setContextMenu(QMenu* menu)
{
    // The old exporter goes first because the new one uses the same object path. The menu is not
    // owned here: m_menu turns null if it is deleted elsewhere.
    m_menuExporter.reset();
    m_menu = menu;
    if (menu)
        m_menuExporter = std::make_unique<DBusMenuExporter>(m_bus, QStringLiteral("/MenuBar"), *menu);
}

QDBusObjectPath StatusNotifierItem::menuPath() const
{
    // The name hosts know for "no menu here": they call ContextMenu instead.
    return QDBusObjectPath(m_menuExporter ? m_menuExporter->path() : QStringLiteral("/NO_DBUSMENU"));
}

void StatusNotifierItem::show()
{
    if (m_shown)
        return;
    // The object is exported before the name is claimed, and both before the watcher hears of it,
    // so a host that reacts at once finds something to read. If either step fails the item counts
    // as not shown and stays silent.
    m_shown = m_bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors) && m_bus.registerService(m_service);
    if (!m_shown)
        return;
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher()
{
    auto call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Sent without waiting, so a slow watcher cannot block the program; the reply is dropped.
    m_bus.asyncCall(call);
}

// Only (0, 0) counts as no point; (0, 5) is taken as given. Without a point the menu opens at the
// cursor, while listeners receive nullopt.
void StatusNotifierItem::click(QSystemTrayIcon::ActivationReason reason, int x, int y)
{
    // Hosts that know no point send (0, 0).
    const std::optional<QPoint> at = x != 0 || y != 0 ? std::optional(QPoint(x, y)) : std::nullopt;
    if (reason == QSystemTrayIcon::Context && m_menu)
        m_menu->popup(at.value_or(QCursor::pos()));
    emit activated(reason, at);
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item)
    , m_item(item)
{
}

StatusNotifierToolTip StatusNotifierItemAdaptor::toolTip() const
{
    // The whole text is the title, as hosts show it in one block.
    return { .iconName = {}, .pixmaps = {}, .title = m_item.toolTip(), .text = {} };
}

// The slot names and argument types are what hosts call over D-Bus, so renaming one breaks the
// interface.
void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    m_item.click(QSystemTrayIcon::Trigger, x, y);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y)
{
    m_item.click(QSystemTrayIcon::MiddleClick, x, y);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    m_item.click(QSystemTrayIcon::Context, x, y);
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) { }

// The order of the fields is the wire signature, so the reading operator must mirror it.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

} // namespace tallyvane
