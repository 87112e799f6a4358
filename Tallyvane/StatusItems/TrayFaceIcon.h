#pragma once

#include <QIcon>
#include <QImage>

namespace tallyvane {

// A tray item's face as the icon the panel is sent. Qt's icon made of pictures files every size
// asked of it in the application-wide pixmap cache, keyed by the picture: the panel asks for each
// new face at its own sizes, so a face that changes every few seconds left each old one and its
// scaled copies in the cache, which lets go of about one entry every 30 s (82 faces of the system
// item were resident at rest). This icon scales on request and keeps nothing but the face; what
// it returns is what the picture icon returned.
QIcon trayFaceIcon(const QImage& face);

} // namespace tallyvane
