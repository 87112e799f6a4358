#pragma once

#include <QColor>
#include <QImage>

#include "Tallyvane/StatusItems/DesktopColourScheme.h"
#include "Tallyvane/StatusItems/StatusItem.h"

namespace tallyvane {

// The colours of the panel faces. No panel here recolours a face or tells its background: a
// desktop's scheme may differ from its panel's (a dark bar over light windows is common) and the
// application's palette says nothing of the panel. So every face sits on a translucent plate of
// the opposite tone to its ink, which reads on a light and on a dark panel alike; an outline would
// fill the gaps of the 22-px two-line figures. The stated scheme only picks the ink: dark on a
// light scheme, else light.
struct PanelFaceColours {
    QColor foreground;
    QColor plate; // invalid: none
};

PanelFaceColours panelFaceColours(DesktopColourScheme::Scheme scheme);

// The face over a rounded plate of `plate` behind all of its ink, one device pixel beyond it; its
// corners are rounded less where ink reaches into them.
QImage onPlate(const QImage& face, const QColor& plate);

// The item's face as the panel shows it, on the context's plate where it is valid. The plate ends at
// the image's edge: a face whose ink reaches the outermost pixels is drawn again one device pixel
// inside them, so the plate rings all of its ink.
StatusItemFace shownFace(const StatusItem& item, const StatusItemContext& context);

} // namespace tallyvane
