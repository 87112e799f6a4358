#include "Tallyvane/StatusItems/StatusItemTray.h"

#include <QApplication>
#include <QCursor>
#include <QHashFunctions>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

#include "Platform/Qt/WakeLog.h"
#include "Tallyvane/StatusItems/PanelFaceColours.h"
#include "Tallyvane/StatusItems/PanelHostMenus.h"
#include "Tallyvane/StatusItems/StatusDropdown.h"
#include "Tallyvane/StatusItems/StatusNotifierItem.h"
#include "Tallyvane/StatusItems/TrayFaceIcon.h"
#include "Tallyvane/StatusItems/XEmbedPanelIcon.h"

namespace tallyvane {

namespace {

// The activation reason by its name in the toolkit, for the dropdown's geometry record.
std::string reasonName(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return "Trigger";
    case QSystemTrayIcon::Context:
        return "Context";
    case QSystemTrayIcon::DoubleClick:
        return "DoubleClick";
    case QSystemTrayIcon::MiddleClick:
        return "MiddleClick";
    case QSystemTrayIcon::Unknown:
        break;
    }
    return "Unknown";
}

// A click on the item that closed its open dropdown (the popup sees the press first) must not
// open it again.
constexpr qint64 kReopenGuardMilliseconds = 300;
// When an opened dropdown counts as settled: its content has arrived and it was fitted again.
constexpr int kSettledMilliseconds = 500;
// How long a new item waits for the watcher to announce the one before it.
constexpr int kRegistrationPatienceMilliseconds = 1000;

} // namespace

StatusItemTray::StatusItemTray(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_bus(m_services.busAddress.isEmpty()
              ? QDBusConnection::sessionBus()
              : QDBusConnection::connectToBus(m_services.busAddress, m_services.busAddress))
    , m_scheme(m_bus)
    , m_embeds(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    m_registrationDeadline.setSingleShot(true);
    connect(&m_registrationDeadline, &QTimer::timeout, this, &StatusItemTray::registrationHeard);
    if (m_bus.isConnected()) {
        StatusNotifierItem::onRegistration(m_bus, this, SLOT(registrationHeard()));
        // A panel may start after the program, start again or go: its watcher's name is followed
        // from before the first look, so none that comes meanwhile is missed.
        m_watcherName.setConnection(m_bus);
        m_watcherName.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        m_watcherName.addWatchedService(StatusNotifierItem::watcherService());
        connect(&m_watcherName, &QDBusServiceWatcher::serviceOwnerChanged, this, &StatusItemTray::watcherChanged);
        m_watcher = StatusNotifierItem::watcherOwner(m_bus);
    }
    // Faces follow a change of the desktop's scheme.
    connect(&m_scheme, &DesktopColourScheme::changed, this, &StatusItemTray::update);
}

StatusItemTray::~StatusItemTray()
{
    tearDown();
}

void StatusItemTray::add(StatusItem& item)
{
    auto entry = std::make_unique<Entry>();
    entry->item = &item;
    m_entries.push_back(std::move(entry));
}

void StatusItemTray::remove(const std::string& id)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->item->id() == id) {
            hide(**it);
            m_entries.erase(it);
            return;
        }
    }
}

StatusItemContext StatusItemTray::context() const
{
    const auto* screen = QGuiApplication::primaryScreen();
    const auto colours = panelFaceColours(m_scheme.scheme());
    return { .pixelRatio = screen ? screen->devicePixelRatio() : 2.0,
        .foreground = colours.foreground,
        .nowUnixSeconds = unixSeconds(m_services.clock.now()),
        .plate = colours.plate };
}

std::vector<StatusItem*> StatusItemTray::items() const
{
    std::vector<StatusItem*> all;
    for (const auto& entry : m_entries)
        all.push_back(entry->item);
    return all;
}

std::vector<std::pair<std::string, QImage>> StatusItemTray::previewFaces() const
{
    StatusItemContext context = this->context();
    context.pixelRatio = 2;
    context.foreground = Qt::white;
    context.plate = QColor();
    return facesIn(context);
}

std::vector<std::pair<std::string, QImage>> StatusItemTray::displayedFaces() const
{
    return facesIn(context());
}

std::vector<std::pair<std::string, QImage>> StatusItemTray::facesIn(const StatusItemContext& context) const
{
    std::vector<std::pair<std::string, QImage>> faces;
    for (const auto& entry : m_entries) {
        if (!entry->icon)
            continue; // not in the panel
        StatusItemContext own = context;
        if (const QRect geometry = entry->icon->geometry(); geometry.isValid() && !geometry.isEmpty())
            own.slot = placedFaceSlot(geometry.size());
        auto face = shownFace(*entry->item, own);
        if (face.image.isNull() || face.image.width() <= 0)
            continue;
        faces.emplace_back(entry->item->id(), std::move(face.image));
    }
    return faces;
}

void StatusItemTray::update()
{
    const auto current = context();
    bool waiting = m_awaitingRegistration;
    for (auto& entry : m_entries) {
        if (!entry->item->visible()) {
            hide(*entry);
            continue;
        }
        // Behind an item still registering, a later one waits its turn (on its old route, if any).
        if (!waiting && needsIcon(*entry)) {
            show(*entry);
            waiting = awaitRegistration();
        }
        if (entry->icon)
            draw(*entry, current);
        if (entry->refresh)
            entry->refresh->setEnabled(entry->item->canRefresh());
    }
}

bool StatusItemTray::awaitRegistration()
{
    // Each item registers over a connection of its own, so a panel hears of items shown together
    // in any order and places them so: each new item waits until the watcher has announced the one
    // before it (or a second has passed, for a watcher that stays silent).
    if (m_watcher.isEmpty())
        return false;
    m_awaitingRegistration = true;
    m_registrationDeadline.start(kRegistrationPatienceMilliseconds);
    return true;
}

bool StatusItemTray::needsIcon(const Entry& entry) const
{
    if (!entry.icon)
        return true;
    if (!m_watcher.isEmpty())
        return entry.watcher != m_watcher;
    // The watcher went: an X display's tray takes the item; elsewhere it waits for the next watcher.
    return !entry.watcher.isEmpty() && m_embeds;
}

void StatusItemTray::watcherChanged(const QString&, const QString&, const QString& owner)
{
    if (owner == m_watcher)
        return;
    m_watcher = owner;
    // A registration still awaited was with the watcher that went.
    m_awaitingRegistration = false;
    m_registrationDeadline.stop();
    update();
}

void StatusItemTray::registrationHeard()
{
    if (!m_awaitingRegistration)
        return;
    m_awaitingRegistration = false;
    m_registrationDeadline.stop();
    QTimer::singleShot(0, this, &StatusItemTray::update);
}

void StatusItemTray::draw(Entry& entry, const StatusItemContext& panel)
{
    StatusItemContext context = panel;
    // Known once the tray has embedded the icon (XEmbed); a StatusNotifier host never tells.
    const QRect geometry = entry.icon->geometry();
    const bool placed = geometry.isValid() && !geometry.isEmpty();
    if (placed)
        context.slot = placedFaceSlot(geometry.size());
    auto key = entry.item->renderKey(context);
    if (entry.drawnFor && entry.drawnFor->drawsAlike(context) && key == entry.key)
        return;
    entry.key = std::move(key);
    entry.drawnFor = context;
    auto face = drawFace(*entry.item, context, placed, entry.hostSide);
    ++m_draws;
    // Each icon or tooltip set goes out to the panel over D-Bus, and the panel reads the new images
    // back: a key can change without a pixel changing, and then nothing is sent.
    const bool recording = WakeLog::recording();
    const auto id = recording ? QString::fromStdString(entry.item->id()) : QString();
    if (recording)
        WakeLog::note(QStringLiteral("status item %1 drawn").arg(id));
    if (const auto sent = facesKey(face.images); sent != entry.sent) {
        if (recording)
            WakeLog::note(QStringLiteral("status item %1 image sent").arg(id));
        entry.icon->setFaces(std::move(face.images));
        entry.sent = sent;
    }
    if (face.toolTip != entry.toolTip) {
        entry.toolTip = std::move(face.toolTip);
        // The panel's tooltip would cover the open dropdown: it is sent once the dropdown closes.
        if (!dropdownOpen(entry)) {
            if (recording)
                WakeLog::note(QStringLiteral("status item %1 tooltip sent").arg(id));
            entry.icon->setToolTip(entry.toolTip);
        }
    }
}

StatusItemTray::Drawing StatusItemTray::drawFace(
    const StatusItem& item, const StatusItemContext& context, bool placed, qreal hostSide)
{
    // An embedded icon is painted at its place's size alone; a StatusNotifier panel picks among
    // the sizes it is sent.
    Drawing drawing;
    const auto contexts = placed ? std::vector { context } : trayFaceContexts(context, hostSide);
    for (const auto& size : contexts) {
        auto face = shownFace(item, size);
        if (drawing.toolTip.isNull())
            drawing.toolTip = std::move(face.toolTip);
        // An item that draws the same picture whatever the slot is sent it once.
        const bool known = std::any_of(drawing.images.begin(), drawing.images.end(),
            [&](const QImage& image) { return image.size() == face.image.size(); });
        if (face.image.isNull() || known)
            continue;
        drawing.images.push_back(std::move(face.image));
    }
    return drawing;
}

std::size_t StatusItemTray::facesKey(const std::vector<QImage>& faces)
{
    // The icon keeps the pictures; the tray only needs to know whether the next ones differ.
    std::size_t key = faces.size();
    for (const auto& face : faces)
        key = qHashMulti(key, face.width(), face.height(), face.devicePixelRatio(), int(face.format()),
            qHashBits(face.constBits(), std::size_t(face.sizeInBytes())));
    return key;
}

void StatusItemTray::show(Entry& entry)
{
    const auto id = entry.item->id();
    // The icon of another route leaves the panel before the new one shows, so no item shows twice.
    entry.icon.reset();
    if (!m_watcher.isEmpty())
        entry.icon = std::make_unique<StatusNotifierItem>(m_services.busAddress,
            QString::fromStdString("tallyvane-" + id), QString::fromStdString(entry.item->title()));
    else
        entry.icon = std::make_unique<XEmbedPanelIcon>();
    entry.watcher = m_watcher;
    entry.hostSide = m_watcher.isEmpty() ? 0 : hostIconSide(m_bus, m_watcher);
    // An item without a menu of its own opens its dropdown on a right click, which reaches it only
    // from a host that calls ContextMenu; on one that does not, it gets the menu so the right click
    // still reaches the program instead of opening the panel's own menu.
    if (entry.item->hasContextMenu() || (!m_watcher.isEmpty() && !hostCallsContextMenu(m_bus, m_watcher)))
        addContextMenu(entry);
    const bool rightClickToggles = !entry.item->hasContextMenu();
    connect(entry.icon.get(), &PanelIcon::activated, this,
        [this, id, rightClickToggles](QSystemTrayIcon::ActivationReason reason, std::optional<QPoint> at) {
            if (reason == QSystemTrayIcon::Trigger || (reason == QSystemTrayIcon::Context && rightClickToggles)) {
                togglePopover(id, reasonName(reason), at);
            } else if (reason == QSystemTrayIcon::Context) {
                if (auto* open = popup(id))
                    open->close();
            }
        });
    forgetFace(entry);
    // An icon must be set before the item shows, or the tray warns and shows an empty slot.
    draw(entry, context());
    entry.icon->show();
}

void StatusItemTray::addContextMenu(Entry& entry)
{
    // A menu outlives a change of route.
    if (entry.menu) {
        entry.icon->setContextMenu(entry.menu.get());
        return;
    }
    const auto id = entry.item->id();
    entry.menu = std::make_unique<QMenu>();
    // An item that has no menu of its own refreshes itself: its menu has no Refresh.
    if (entry.item->hasContextMenu()) {
        entry.refresh
            = entry.menu->addAction(QStringLiteral("Refresh"), this, [item = entry.item] { item->refresh(); });
        entry.refresh->setEnabled(entry.item->canRefresh());
        // The update's reading may be up to a tick old when the menu opens.
        connect(entry.menu.get(), &QMenu::aboutToShow, this,
            [refresh = entry.refresh, item = entry.item] { refresh->setEnabled(item->canRefresh()); });
    }
    entry.menu->addAction(QStringLiteral("Settings\u2026"), this, [this, id] {
        if (auto* open = popup(id))
            open->close();
        if (m_services.openSettings)
            m_services.openSettings(id);
    });
    entry.menu->addSeparator();
    auto* quit = entry.menu->addAction(QStringLiteral("Quit Tallyvane"), this, [this] {
        if (m_services.quit)
            m_services.quit();
    });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    entry.icon->setContextMenu(entry.menu.get());
}

void StatusItemTray::hide(Entry& entry)
{
    if (entry.popup) {
        entry.popup->close();
        delete entry.popup.data();
    }
    entry.icon.reset();
    entry.refresh = nullptr;
    entry.menu.reset();
    forgetFace(entry);
}

void StatusItemTray::forgetFace(Entry& entry)
{
    entry.key.clear();
    entry.drawnFor.reset();
    entry.sent.reset();
    entry.toolTip.clear();
}

void StatusItemTray::togglePopover(const std::string& id, const std::string& event, std::optional<QPoint> at)
{
    auto* entry = find(id);
    if (!entry || !entry->icon)
        return;
    if (entry->popup && entry->popup->isVisible()) {
        entry->popup->close();
        return;
    }
    if (entry->closedAt.isValid() && entry->closedAt.elapsed() < kReopenGuardMilliseconds) {
        entry->closedAt.invalidate();
        return;
    }
    closePopups();
    openPopup(*entry, event, at);
}

StatusDropdown* StatusItemTray::makePopover(Entry& entry)
{
    const auto id = entry.item->id();
    auto* dropdown = new StatusDropdown();
    dropdown->setObjectName(QString::fromStdString("dropdown." + id));
    // Never shown (the popup has no frame); names the window for the window list and tests.
    dropdown->setWindowTitle(QString::fromStdString("Tallyvane " + id));
    const QPointer<StatusDropdown> weak(dropdown);
    StatusDropdownHooks hooks;
    hooks.close = [weak] {
        if (weak)
            weak->close();
    };
    hooks.onResize = [weak] {
        QTimer::singleShot(0, weak, [weak] {
            if (weak && weak->isVisible())
                weak->refit();
        });
    };
    hooks.openWindow = [this, weak, id] {
        if (weak)
            weak->close();
        if (m_services.openWindow)
            m_services.openWindow(id);
    };
    dropdown->setContent(entry.item->makeDropdown(hooks));
    connect(dropdown, &StatusDropdown::settingsRequested, this, [this, weak, id] {
        if (weak)
            weak->close();
        if (m_services.openSettings)
            m_services.openSettings(id);
    });
    // A closed dropdown is kept, hidden, window and content: the next opening only maps it again.
    connect(dropdown, &StatusDropdown::closed, this, [this, weak, id] {
        if (auto* closedEntry = find(id); closedEntry && closedEntry->popup == weak) {
            closedEntry->closedAt.start();
            if (closedEntry->icon)
                closedEntry->icon->setToolTip(closedEntry->toolTip);
        }
        QTimer::singleShot(0, this, [this] {
            // The code that built and drew the dropdowns has done its work until the next opening.
            if (std::ranges::none_of(m_entries, [](const auto& other) { return dropdownOpen(*other); }))
                emit dropdownsIdle();
        });
    });
    return dropdown;
}

void StatusItemTray::openPopup(Entry& entry, const std::string& event, std::optional<QPoint> at)
{
    const auto id = entry.item->id();
    if (!entry.popup)
        entry.popup = makePopover(entry);
    const QRect geometry = entry.icon->geometry();
    const auto item = geometry.isValid() && !geometry.isEmpty() ? std::optional(geometry) : std::nullopt;
    entry.popup->place(item, at.value_or(QCursor::pos()));
    // A panel shows the item's tooltip while the pointer rests on it, over the dropdown below, and
    // may leave it standing once the dropdown closes: the item has none while its dropdown is open.
    entry.icon->setToolTip(QString());
    entry.popup->show();
    if (m_services.dropdownPlaced) {
        m_services.dropdownPlaced(*entry.popup, item, id, "shown", event);
        QTimer::singleShot(kSettledMilliseconds, entry.popup, [this, weak = entry.popup, item, id, event] {
            if (weak && weak->isVisible())
                m_services.dropdownPlaced(*weak, item, id, "settled", event);
        });
    }
    entry.popup->activateWindow();
    entry.closedAt.invalidate();
    emit popupShown(QString::fromStdString(id));
}

bool StatusItemTray::dropdownOpen(const Entry& entry)
{
    return entry.popup && entry.popup->isVisible();
}

void StatusItemTray::closePopups(std::string_view keep)
{
    for (auto& entry : m_entries)
        if (entry->popup && entry->popup->isVisible() && (keep.empty() || entry->item->id() != keep))
            entry->popup->close();
}

void StatusItemTray::releaseHiddenDropdowns()
{
    for (auto& entry : m_entries) {
        if (entry->popup && !entry->popup->isVisible()) {
            delete entry->popup.data();
            entry->popup = nullptr;
        }
    }
}

void StatusItemTray::tearDown()
{
    for (auto& entry : m_entries)
        hide(*entry);
}

PanelIcon* StatusItemTray::trayIcon(const std::string& id) const
{
    const auto* entry = find(id);
    return entry ? entry->icon.get() : nullptr;
}

StatusDropdown* StatusItemTray::popup(const std::string& id) const
{
    const auto* entry = find(id);
    return entry ? entry->popup.data() : nullptr;
}

StatusItemTray::Entry* StatusItemTray::find(const std::string& id)
{
    for (auto& entry : m_entries)
        if (entry->item->id() == id)
            return entry.get();
    return nullptr;
}

const StatusItemTray::Entry* StatusItemTray::find(const std::string& id) const
{
    for (const auto& entry : m_entries)
        if (entry->item->id() == id)
            return entry.get();
    return nullptr;
}

} // namespace tallyvane
