#pragma once

#include <QIcon>
#include <QImage>

#include <vector>

#include "Tallyvane/StatusItems/StatusItem.h"

namespace tallyvane {

// A tray item's face as the icon the panel is sent: one drawing for each size, so a panel picks
// the one drawn for its height instead of scaling a small one into a blur. Qt's icon made of
// pictures files every size asked of it in the application-wide pixmap cache, keyed by the
// picture: the panel asks for each new face at its own sizes, so a face that changes every few
// seconds left each old one and its scaled copies in the cache, which lets go of about one entry
// every 30 s (82 faces of the system item were resident at rest). This icon keeps nothing but the
// faces; for a size it has no face of, it shrinks the smallest larger one (else enlarges none and
// gives the largest) as an icon of the same pictures would.
QIcon trayFaceIcon(std::vector<QImage> faces);
inline QIcon trayFaceIcon(const QImage& face)
{
    return trayFaceIcon(std::vector<QImage> { face });
}

// The contexts a face is drawn in for a StatusNotifier panel, which never tells its height and
// reads every picture the item has: 16, 22, 24, 32 and 48 px and, on a scaled screen, those sizes
// at its pixel ratio; one per pixel size, none over 64 px (Qt's StatusNotifier backend sends
// nothing larger). Below the usual 22-point slot a face is laid out for its own size; from there on
// it is the 22-point face at the ratio that fills the size, drawn afresh, not scaled. A panel known
// to draw every icon at `hostSide` points (0: not known) shrinks the largest picture it is sent to
// that side: it is sent that side at the screen's ratio as its largest, and nothing larger.
std::vector<StatusItemContext> trayFaceContexts(const StatusItemContext& panel, qreal hostSide = 0);

// The slot a face is drawn for in the place a tray embedded its icon in: the largest square in it.
// Faces are laid out for a square; a tray that gives each icon its requested width and the panel's
// whole height (22 x 46 px in a 48 px panel) would have a face stretched past its own sides, into
// its neighbours' and off the place's edge. The icon centres the square face in the place.
QSizeF placedFaceSlot(const QSize& place);

} // namespace tallyvane
