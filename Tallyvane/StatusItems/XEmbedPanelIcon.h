#pragma once

#include "Tallyvane/StatusItems/PanelIcon.h"

namespace tallyvane {

// The toolkit's tray icon, for desktops without a StatusNotifier watcher (an XEmbed tray): the tray
// embeds it, tells its geometry and shows its context menu itself.
class XEmbedPanelIcon final : public PanelIcon {
    Q_OBJECT
public:
    explicit XEmbedPanelIcon(QObject* parent = nullptr);
    ~XEmbedPanelIcon() override;

    void setFaces(std::vector<QImage> faces) override;
    QIcon icon() const override { return m_icon.icon(); }
    void setToolTip(const QString& toolTip) override { m_icon.setToolTip(toolTip); }
    QString toolTip() const override { return m_icon.toolTip(); }
    QRect geometry() const override { return m_icon.geometry(); }
    void setContextMenu(QMenu* menu) override;
    QMenu* contextMenu() const override { return m_icon.contextMenu(); }
    void show() override { m_icon.show(); }

private:
    QSystemTrayIcon m_icon;
};

} // namespace tallyvane
