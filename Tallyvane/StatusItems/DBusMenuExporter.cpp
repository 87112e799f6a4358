/*
 * Publishes a menu on D-Bus under the dbusmenu protocol, so that a host in another process can
 * draw it and report clicks. The adaptor receives the host's calls and passes them to the
 * exporter, which reads the menu's current actions for each answer. Both sides name an entry by
 * id: 0 is the root and 1 upwards are positions in the action list, so the exported tree is one
 * level deep. Changes travel the other way, as a LayoutUpdated signal with a raised revision. The
 * stream operators at the end define how layouts, properties and events are laid out in a message.
 */
#include "Tallyvane/StatusItems/DBusMenuExporter.h"

#include <QAction>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace tallyvane {

namespace {

// dbusmenu names a key sequence's modifiers as GTK does.
QList<QStringList> shortcutOf(const QKeySequence& sequence)
{
    // One inner list per chord, modifiers first and the key last: Ctrl+Shift+S becomes Control,
    // Shift, s.
    QList<QStringList> chords;
    for (int i = 0; i < sequence.count(); ++i) {
        const auto chord = sequence[i];
        QStringList keys;
        const auto modifiers = chord.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            keys << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            keys << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            keys << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            keys << QStringLiteral("Super");
        // The key is converted without its modifiers, which would otherwise appear again inside
        // the key's own text.
        keys << QKeySequence(chord.key()).toString().toLower();
        chords << keys;
    }
    return chords;
}

void registerTypes()
{
    // The static's initialiser runs once per process, however many exporters are made. QtDBus can
    // marshal these types only after they are registered.
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<QList<DBusMenuLayout>>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)once;
}

} // namespace

// Fill the menu before constructing this: the change signal is connected for the actions present
// now, and an action added later is not watched.
DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, QString path, QMenu& menu, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_path(std::move(path))
    , m_menu(&menu)
{
    registerTypes();
    // The adaptor comes before registerObject, because ExportAdaptors publishes the adaptors
    // attached to this object. As its child, the adaptor is deleted along with it.
    auto* adaptor = new DBusMenuAdaptor(*this);
    m_bus.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
    // A host keeps the layout it read until told otherwise: an entry greyed or offered again
    // would be drawn as it was.
    for (auto* entry : menu.actions())
        connect(entry, &QAction::changed, this, [this, adaptor] { emit adaptor->LayoutUpdated(++m_revision, 0); });
}

DBusMenuExporter::~DBusMenuExporter()
{
    m_bus.unregisterObject(m_path);
}

// Ids count separators and hidden entries too: in a menu of Open, separator, Quit, id 3 is Quit.
// Inserting an action shifts the ids after it. The root, an id past the end and a menu that is
// gone all give null.
QAction* DBusMenuExporter::action(int id) const
{
    if (!m_menu || id < 1)
        return nullptr;
    const auto actions = m_menu->actions();
    return id <= actions.size() ? actions.at(id - 1) : nullptr;
}

// Raises the menu's own signal, so handlers that refresh entries before a toolkit menu opens also
// run when the host opens its copy.
void DBusMenuExporter::aboutToShow()
{
    if (m_menu)
        emit m_menu->aboutToShow();
}

bool DBusMenuExporter::has(int id) const
{
    return id == 0 || action(id) != nullptr;
}

// Without a menu the root is returned with no children.
DBusMenuLayout DBusMenuExporter::layout() const
{
    DBusMenuLayout root { .id = 0, .properties = properties(0, {}), .children = {} };
    const int count = m_menu ? int(m_menu->actions().size()) : 0;
    for (int id = 1; id <= count; ++id)
        root.children.append({ .id = id, .properties = properties(id, {}), .children = {} });
    return root;
}

// An empty name list asks for everything. Otherwise the names the entry has are returned and the
// rest are left out; an unknown id gives an empty map.
QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const auto* entry = action(id)) {
        if (entry->isSeparator()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            // The host reads an underscore as the mnemonic's mark, as the toolkit reads an ampersand.
            QString label = entry->text();
            // Existing underscores are doubled before the ampersand becomes one: "&Save_as" turns
            // into "_Save__as". In the other order the new mnemonic mark would be doubled as well.
            label.replace(QLatin1Char('_'), QStringLiteral("__")).replace(QLatin1Char('&'), QLatin1Char('_'));
            all.insert(QStringLiteral("label"), label);
            if (!entry->shortcut().isEmpty())
                all.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(entry->shortcut())));
        }
        all.insert(QStringLiteral("enabled"), entry->isEnabled());
        all.insert(QStringLiteral("visible"), entry->isVisible());
    }
    if (names.isEmpty())
        return all;
    QVariantMap asked;
    for (const auto& name : names)
        if (all.contains(name))
            asked.insert(name, all.value(name));
    return asked;
}

void DBusMenuExporter::trigger(int id, const QString& eventId)
{
    auto* entry = action(id);
    // Events other than a click are ignored, as are clicks on separators and on entries disabled
    // since the host last drew them.
    if (!entry || eventId != QLatin1String("clicked") || entry->isSeparator() || !entry->isEnabled())
        return;
    // Not inside the D-Bus call: the action may quit the program or open a window.
    QTimer::singleShot(0, entry, &QAction::trigger);
}

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter& exporter)
    : QDBusAbstractAdaptor(&exporter)
    , m_exporter(exporter)
{
}

QString DBusMenuAdaptor::textDirection() const
{
    return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

// QtDBus sends the return value first and the reference parameter after it, so the reply is the
// revision followed by the layout.
uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayout& layout)
{
    const auto whole = m_exporter.layout();
    if (parentId == 0) {
        layout = whole;
        // Depth 0 asks for the root alone. Other depths get the full list, since entries have no
        // children of their own.
        if (recursionDepth == 0)
            layout.children.clear();
    } else {
        layout = { .id = parentId, .properties = {}, .children = {} };
    }
    // layout() filled in every property; here each map is replaced by one holding just the names
    // the host asked for.
    layout.properties = m_exporter.properties(layout.id, propertyNames);
    for (auto& child : layout.children)
        child.properties = m_exporter.properties(child.id, propertyNames);
    return m_exporter.revision();
}

// Unknown ids are dropped without an error, so the result can be shorter than the request; the
// host matches answers by id, not by position.
QList<DBusMenuItemProperties> DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    QList<DBusMenuItemProperties> result;
    for (const int id : ids)
        if (m_exporter.has(id))
            result.append({ .id = id, .properties = m_exporter.properties(id, propertyNames) });
    return result;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name)
{
    return QDBusVariant(m_exporter.properties(id, { name }).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    m_exporter.trigger(id, eventId);
}

// Returns the ids that match no entry. A click on a disabled entry is ignored by trigger but does
// not count as unknown.
QList<int> DBusMenuAdaptor::EventGroup(const QList<DBusMenuEvent>& events)
{
    QList<int> unknown;
    for (const auto& event : events) {
        if (m_exporter.has(event.id))
            m_exporter.trigger(event.id, event.eventId);
        else
            unknown.append(event.id);
    }
    return unknown;
}

bool DBusMenuAdaptor::AboutToShow(int id)
{
    // A change it makes is announced with LayoutUpdated, so the host needs no second look.
    if (id == 0)
        m_exporter.aboutToShow();
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (const int id : ids)
        if (!m_exporter.has(id))
            idErrors.append(id);
    return {};
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // Children are wrapped in variants because a D-Bus signature cannot contain itself. The
    // element type is stated up front, so an entry without children still writes a correctly typed
    // empty array.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        DBusMenuLayout entry;
        // A structure inside a variant arrives still packed as a QDBusArgument, so it is unpacked
        // by calling this operator again, one level down.
        qvariant_cast<QDBusArgument>(child.variant()) >> entry;
        layout.children.append(entry);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// The field order is the message format: id, event name, data, timestamp. The reader below must
// take them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace tallyvane
