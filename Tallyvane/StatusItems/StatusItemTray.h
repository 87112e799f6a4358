#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/Clock.h"
#include "Tallyvane/StatusItems/DesktopColourScheme.h"
#include "Tallyvane/StatusItems/PanelIcon.h"
#include "Tallyvane/StatusItems/StatusItem.h"

class QAction;
class QMenu;

namespace tallyvane {

class StatusDropdown;

// The panel face of the meters: one panel icon per visible item (a StatusNotifier item of our own
// where a watcher is on the bus, else the toolkit's XEmbed tray icon), going to the panel in the
// order the items were added and following the watcher as it comes and goes (to a watcher that
// appears; back to the XEmbed tray when it goes, on an X display), drawn in the desktop's colour
// scheme at every size a panel picks from and redrawn only when its render key changed, a dropdown
// on a left click (opening one closes any other; the item has no tooltip meanwhile) and the context
// menu Refresh / Settings… / Quit Tallyvane on a right click (an item without a menu toggles its
// dropdown instead). Main thread only.
class StatusItemTray : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Opens the settings page of the item with this id.
        std::function<void(const std::string& id)> openSettings;
        // Shows the main window at the item's page.
        std::function<void(const std::string& id)> openWindow;
        // Ends the program ("Quit Tallyvane").
        std::function<void()> quit;
        // Told of an opened dropdown once shown ("shown") and half a second later ("settled"),
        // with the tray's rectangle of its item where the panel tells one and the input that
        // opened it (togglePopover's `event`); none: not told.
        std::function<void(const StatusDropdown&, const std::optional<QRect>& item, const std::string& id,
            const std::string& phase, const std::string& event)>
            dropdownPlaced;
        const Clock& clock = Clock::system();
        // The address of the bus the desktop's colour scheme and the StatusNotifier watcher are
        // heard on and the items join; empty: the session bus.
        QString busAddress = {};
    };

    explicit StatusItemTray(Services services, QObject* parent = nullptr);
    ~StatusItemTray() override;

    // Items take their panel places in the order they are added; each must outlive the tray or
    // be taken out with remove().
    void add(StatusItem& item);
    void remove(const std::string& id);

    // Adds and removes tray icons by visibility and redraws those whose face changed; the 2-s
    // timer and every presentation change call it.
    void update();
    // Opens the item's dropdown, or closes it when it is open. `event` names the input that asked:
    // the tray icon's activation reason ("Trigger", "Context"), or "none" for a call of the program.
    // The dropdown opens at the item's place where the panel tells it, else at `at`, the point of
    // the click where the panel tells one, else at the pointer.
    void togglePopover(
        const std::string& id, const std::string& event = "none", std::optional<QPoint> at = std::nullopt);
    // Closes every open dropdown but that of the item `keep` names, when it names one.
    void closePopups(std::string_view keep = {});
    // Lets go of every dropdown kept hidden since it closed: the next opening builds it again.
    void releaseHiddenDropdowns();
    // Closes every dropdown and takes every icon out of the panel.
    void tearDown();

    // Every item added, shown or not, in panel order.
    std::vector<StatusItem*> items() const;
    // The face of every item now in the panel, drawn for a preview image: white on a transparent
    // ground at twice the point size, with its id; an item drawn without width is left out.
    std::vector<std::pair<std::string, QImage>> previewFaces() const;
    // The face of every item now in the panel as the panel shows it: in the panel's colours and
    // pixel ratio, on its plate where it has one.
    std::vector<std::pair<std::string, QImage>> displayedFaces() const;

    PanelIcon* trayIcon(const std::string& id) const;
    // The item's dropdown, shown or kept hidden since its last opening; none before the first.
    StatusDropdown* popup(const std::string& id) const;
    // Faces drawn since construction: how a test sees that an unchanged key drew nothing.
    int drawCount() const { return m_draws; }
    // The desktop's colour scheme the faces are drawn in, for the rest of the program to follow
    // without a second listener.
    const DesktopColourScheme& colourScheme() const { return m_scheme; }

signals:
    void popupShown(const QString& id);
    // A dropdown closed and no other is shown: the code that built and drew them is idle until
    // the next opening.
    void dropdownsIdle();

private slots:
    // The StatusNotifier watcher announced an item, or waiting for it took too long.
    void registrationHeard();
    // A StatusNotifier watcher took the name, gave it up or handed it over.
    void watcherChanged(const QString& service, const QString& formerOwner, const QString& owner);

private:
    struct Entry {
        StatusItem* item = nullptr;
        std::unique_ptr<PanelIcon> icon;
        // The unique name of the watcher the icon registered with; empty: the XEmbed route.
        QString watcher;
        // The side its panel draws every icon at (see hostIconSide); 0: not known.
        qreal hostSide = 0;
        std::unique_ptr<QMenu> menu;
        QAction* refresh = nullptr; // the menu's Refresh; none in a menu without one
        // The item's render key and the context of the face last drawn; none: draw whatever it is.
        std::string key;
        std::optional<StatusItemContext> drawnFor;
        // What the panel was last sent (the pictures by their key); the tooltip is held back while
        // the dropdown is open.
        std::optional<std::size_t> sent;
        QString toolTip;
        QPointer<StatusDropdown> popup;
        QElapsedTimer closedAt;
    };

    // The face's drawings, one per size, and its tooltip.
    struct Drawing {
        std::vector<QImage> images;
        QString toolTip;
    };

    // After an item was shown: whether the next must wait for its registration.
    bool awaitRegistration();
    // Whether the shown entry needs a new icon: it has none, or its route is not the current one.
    bool needsIcon(const Entry& entry) const;
    StatusItemContext context() const;
    static Drawing drawFace(const StatusItem& item, const StatusItemContext& context, bool placed, qreal hostSide);
    // The face of every item in the panel, drawn in `context` (at each icon's slot where known).
    std::vector<std::pair<std::string, QImage>> facesIn(const StatusItemContext& context) const;
    static std::size_t facesKey(const std::vector<QImage>& faces);
    void show(Entry& entry);
    void addContextMenu(Entry& entry);
    void hide(Entry& entry);
    // The next draw sends the face whatever it is.
    static void forgetFace(Entry& entry);
    // Draws the entry's face when its key changed; `panel` is completed with the entry's slot.
    void draw(Entry& entry, const StatusItemContext& panel);
    // A new dropdown of the entry's content, wired to close, refit, open the window or the
    // settings; kept, hidden, once it has closed, until its item leaves the panel.
    StatusDropdown* makePopover(Entry& entry);
    void openPopup(Entry& entry, const std::string& event, std::optional<QPoint> at);
    static bool dropdownOpen(const Entry& entry);
    Entry* find(const std::string& id);
    const Entry* find(const std::string& id) const;

    Services m_services;
    QDBusConnection m_bus;
    DesktopColourScheme m_scheme;
    // The unique name of the watcher on the bus now (a watcher that starts again has a new one);
    // empty: none.
    QString m_watcher;
    QDBusServiceWatcher m_watcherName;
    // Whether the toolkit's tray icon can embed in an XEmbed tray: only on an X display.
    bool m_embeds = false;
    bool m_awaitingRegistration = false;
    QTimer m_registrationDeadline;
    std::vector<std::unique_ptr<Entry>> m_entries;
    int m_draws = 0;
};

} // namespace tallyvane
