#pragma once

#include <QColor>
#include <QImage>

#include "Tallyvane/StatusItems/DesktopColourScheme.h"

class QPalette;

namespace tallyvane {

// The colours of the panel faces. No panel here recolours a face, so the program chooses: the
// desktop's stated scheme, else the platform theme's (a dark application palette states dark);
// where neither states one, light ink ringed in a dark halo, which reads on a dark and on a light
// panel alike.
struct PanelFaceColours {
    QColor foreground;
    QColor halo; // invalid: none
};

PanelFaceColours panelFaceColours(DesktopColourScheme::Scheme scheme, const QPalette& palette);

// The face with a ring of `halo` one device pixel wide around all of its ink, under it.
QImage withHalo(const QImage& face, const QColor& halo);

} // namespace tallyvane
