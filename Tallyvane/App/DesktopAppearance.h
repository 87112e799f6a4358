#pragma once

#include <QObject>
#include <QPalette>

#include "Tallyvane/StatusItems/DesktopColourScheme.h"

namespace tallyvane {

// Keeps the application palette in the colour scheme the desktop states, which Qt 6.4 hears only
// through a platform theme that speaks the portal (none on most desktops): a dark scheme over a
// light platform palette puts the program's dark palette in force, a light scheme over a dark one
// its light palette; no preference, or a scheme the platform's palette already agrees with, the
// platform's own. Views follow a change of the application palette live. Acts only when the
// scheme changes, so the portal's first answer, which comes after the first window, costs the
// start nothing; a review look of the developer menu holds until the next change. Main thread only.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    // Takes the application palette now in force as the platform's: make it before the program
    // sets one of its own. `scheme` must outlive it.
    explicit DesktopAppearance(const DesktopColourScheme& scheme, QObject* parent = nullptr);

    // The palette a stated scheme asks for over the platform's.
    static QPalette paletteFor(DesktopColourScheme::Scheme scheme, const QPalette& platform);

private:
    void apply();

    const DesktopColourScheme& m_scheme;
    const QPalette m_platform;
};

} // namespace tallyvane
