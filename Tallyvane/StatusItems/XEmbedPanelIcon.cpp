/*
 * Forwards the PanelIcon calls to a QSystemTrayIcon, wrapping the faces in one icon made by
 * trayFaceIcon.
 */
#include "Tallyvane/StatusItems/XEmbedPanelIcon.h"

#include "Tallyvane/StatusItems/TrayFaceIcon.h"

namespace tallyvane {

XEmbedPanelIcon::XEmbedPanelIcon(QObject* parent)
    : PanelIcon(parent)
{
    // The toolkit's signal carries only the reason, so the second argument is always empty here.
    connect(&m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { emit activated(reason, std::nullopt); });
}

XEmbedPanelIcon::~XEmbedPanelIcon()
{
    m_icon.hide();
}

void XEmbedPanelIcon::setFaces(std::vector<QImage> faces)
{
    m_icon.setIcon(trayFaceIcon(std::move(faces)));
}

void XEmbedPanelIcon::setContextMenu(QMenu* menu)
{
    m_icon.setContextMenu(menu);
}

} // namespace tallyvane
