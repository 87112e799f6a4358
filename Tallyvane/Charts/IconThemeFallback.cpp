/*
 * Chooses an installed icon theme as Qt's fallback, unless the present fallback is installed and
 * is not hicolor.
 */
#include "Tallyvane/Charts/IconThemeFallback.h"

#include <QFileInfo>
#include <QIcon>

namespace tallyvane::IconThemeFallback {

namespace {

bool installed(const QString& theme)
{
    if (theme.isEmpty())
        return false;
    // A folder with the theme's name is not enough: the theme counts only where its index.theme
    // exists in one of Qt's search paths.
    for (const auto& folder : QIcon::themeSearchPaths())
        if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

// The theme to fall back to; empty to keep Qt's.
QString choice()
{
    const QString current = QIcon::fallbackThemeName();
    if (current != QStringLiteral("hicolor") && installed(current))
        return {};
    // The order is the preference: breeze is taken only where Adwaita is not installed.
    for (const auto* theme : { "Adwaita", "breeze" })
        if (installed(QString::fromLatin1(theme)))
            return QString::fromLatin1(theme);
    return {};
}

} // namespace

void install()
{
    if (const QString theme = choice(); !theme.isEmpty())
        QIcon::setFallbackThemeName(theme);
}

} // namespace tallyvane::IconThemeFallback
