/*
 * Picks the platform's palette or one of the program's own whenever the desktop's colour scheme
 * changes.
 */
#include "Tallyvane/App/DesktopAppearance.h"

#include <QApplication>

#include "Tallyvane/App/ReviewAppearance.h"

namespace tallyvane {

DesktopAppearance::DesktopAppearance(const DesktopColourScheme& scheme, QObject* parent)
    : QObject(parent)
    , m_scheme(scheme)
    , m_platform(QApplication::palette())
{
    connect(&scheme, &DesktopColourScheme::changed, this, &DesktopAppearance::apply);
}

QPalette DesktopAppearance::paletteFor(DesktopColourScheme::Scheme scheme, const QPalette& platform)
{
    // Lightness runs from 0 to 255: a window colour of #202020 gives 32, dark; 128 itself counts
    // as light.
    const bool platformDark = platform.color(QPalette::Window).lightness() < 128;
    if (scheme == DesktopColourScheme::Scheme::dark && !platformDark)
        return reviewPalette(ReviewAppearance::dark);
    if (scheme == DesktopColourScheme::Scheme::light && platformDark)
        return reviewPalette(ReviewAppearance::light);
    return platform;
}

void DesktopAppearance::apply()
{
    // Compares with the saved palette because QApplication::palette() may by now be one set here.
    QApplication::setPalette(paletteFor(m_scheme.scheme(), m_platform));
}

} // namespace tallyvane
