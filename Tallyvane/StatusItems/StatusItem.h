#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace tallyvane {

// What an item draws from: the screen it is drawn for, the moment of the update and the room the
// panel gives it.
struct StatusItemContext {
    qreal pixelRatio = 1;
    QColor foreground; // the ink: trays have no template images (PanelFaceColours)
    double nowUnixSeconds = 0;
    // The panel's room for the image, in points: the icon's place where the tray tells it, else a
    // square of the usual panel height. A tray scales any image into a square, so a wider one
    // shrinks until its text is unreadable.
    QSizeF slot { 22, 22 };
    // Laid behind all ink by the frame once the item has drawn; invalid: none.
    QColor plate = QColor();

    // What a drawing takes from the context, for a render key: ratio, colours and slot.
    std::string key() const;
    // Whether drawings for both contexts are alike: the same ratio, colours and slot (as key()
    // tells them apart, without building it).
    bool drawsAlike(const StatusItemContext& other) const;
};

// One drawing of an item: the image (icon and text in one, device pixel ratio set on it) and the
// tooltip, which also tells the items apart since every item carries the application's title.
struct StatusItemFace {
    QImage image;
    QString toolTip;
};

// What a dropdown's content may ask of the frame that shows it.
struct StatusDropdownHooks {
    std::function<void()> close; // closes this dropdown
    std::function<void()> onResize; // the content's height changed: fit the popup again
    std::function<void()> openWindow; // closes the dropdown and shows the meter's page
};

// One meter's face in the panel, as the status-item frame (StatusItemTray) drives it. The frame
// asks renderKey on every 2-s update and draws only when the key changed, so renderKey must be
// cheap and name everything the face depends on. Main thread only.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // Stable raw name ("weather", "bandwidth", "models", "system"); also the settings section.
    virtual std::string id() const = 0;
    // The meter's name, by which a panel that lists its items names this one.
    virtual std::string title() const = 0;
    // Whether the item is in the panel now; read on every update.
    virtual bool visible() const = 0;
    // Without one, a right click toggles the dropdown as a left click does.
    virtual bool hasContextMenu() const { return true; }
    // Everything the face depends on besides the context's pixel ratio and colour.
    virtual std::string renderKey(const StatusItemContext& context) const = 0;
    virtual StatusItemFace render(const StatusItemContext& context) const = 0;
    // A new dropdown content widget, owned by the caller; built at the item's first opening and
    // kept, hidden, between openings: it brings itself up to date as it is shown.
    virtual QWidget* makeDropdown(const StatusDropdownHooks& hooks) = 0;
    // The context menu's "Refresh".
    virtual void refresh() = 0;
    // Whether that Refresh is offered now; read on every update and as the menu opens.
    virtual bool canRefresh() const { return true; }
};

} // namespace tallyvane
