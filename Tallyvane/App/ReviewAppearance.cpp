/*
 * Turns a chosen look into a whole palette. Light and dark start from the style's standard palette
 * and the preview pictures' dark one; the increased-contrast looks take the same bases and then
 * overwrite grounds, text, edges and highlight. Roles left alone there, links among them, keep the
 * base's colours.
 */
#include "Tallyvane/App/ReviewAppearance.h"

#include <QApplication>
#include <QStyle>

#include "Tallyvane/App/PreviewExport.h"
#include "Tallyvane/Kit/ReadableLinks.h"
#include "Tallyvane/Kit/ReadablePlaceholder.h"

namespace tallyvane {

namespace {

QPalette increasedContrast(QPalette palette, bool dark)
{
    const QColor ground = dark ? Qt::black : Qt::white;
    const QColor text = dark ? Qt::white : Qt::black;
    for (const auto role : { QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button })
        palette.setColor(QPalette::All, role, ground);
    // Light to Shadow are the bevel shades; left as the base has them, edges could fade into the
    // pure ground.
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Light,
             QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow })
        palette.setColor(QPalette::All, role, text);
    palette.setColor(QPalette::All, QPalette::PlaceholderText, dark ? QColor(200, 200, 200) : QColor(60, 60, 60));
    palette.setColor(QPalette::All, QPalette::Highlight, dark ? QColor(64, 156, 255) : QColor(0, 64, 221));
    palette.setColor(QPalette::All, QPalette::HighlightedText, dark ? Qt::black : Qt::white);
    return palette;
}

} // namespace

QPalette reviewPalette(ReviewAppearance appearance)
{
    switch (appearance) {
    case ReviewAppearance::light:
        // Set as the application's palette, it is not polished by the style: its placeholders are
        // made to read here.
        return withReadablePlaceholder(withReadableLinks(QApplication::style()->standardPalette()));
    case ReviewAppearance::dark:
        return PreviewImages::darkPalette();
    case ReviewAppearance::increasedContrastLight:
        // No withReadablePlaceholder here: increasedContrast sets that role itself.
        return increasedContrast(withReadableLinks(QApplication::style()->standardPalette()), false);
    // Leaves the switch for the return below, so that every path ends in a value.
    case ReviewAppearance::increasedContrastDark:
        break;
    }
    return increasedContrast(PreviewImages::darkPalette(), true);
}

} // namespace tallyvane
