/*
 * Scales sizes written for a 13-point body to the application's font and builds labels in them.
 */
#include "Tallyvane/Kit/PointFont.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

namespace tallyvane::PointFont {

QFont font(double points, QFont::Weight weight)
{
    QFont result = QApplication::font();
    // A font sized in pixels reports -1 here, so 10 stands in.
    const double body = result.pointSizeF() > 0 ? result.pointSizeF() : 10;
    // With a 10-point desktop font, 26 gives 20, while 7 would give about 5.4 and is raised to 6.
    result.setPointSizeF(std::max(points * body / 13, 6.0));
    result.setWeight(weight);
    return result;
}

QLabel* label(const std::string& text, double points, Tone tone, QWidget* parent, QFont::Weight weight)
{
    auto* shown = TextStyles::plainLabel(QString::fromStdString(text), parent);
    shown->setFont(font(points, weight));
    TextStyles::applyColor(*shown, tone);
    return shown;
}

} // namespace tallyvane::PointFont
