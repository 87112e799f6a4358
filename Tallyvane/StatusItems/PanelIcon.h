#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <optional>
#include <vector>

class QMenu;

namespace tallyvane {

// One item's place in the panel, whichever way the desktop takes items in: a StatusNotifier item
// of our own where a watcher is there, else the toolkit's tray icon (XEmbed). Main thread only.
class PanelIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The face drawn once for each size a panel may pick from.
    virtual void setFaces(std::vector<QImage> faces) = 0;
    // The faces last set, as one icon.
    virtual QIcon icon() const = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    virtual QString toolTip() const = 0;
    // The item's place on the screen where the panel tells it; invalid where it never does.
    virtual QRect geometry() const = 0;
    // Shown on a right click; the menu must outlive the icon or be unset first.
    virtual void setContextMenu(QMenu* menu) = 0;
    virtual QMenu* contextMenu() const = 0;
    virtual void show() = 0;

signals:
    // A click on the item by the toolkit's name for it, with the point on the screen where the
    // panel tells one.
    void activated(QSystemTrayIcon::ActivationReason reason, std::optional<QPoint> at);
};

} // namespace tallyvane
