/*
 * Turns UTF-8 text and symbol names into styled Qt labels. The labels are created without a
 * parent, so the caller has to place them in a layout or give them one.
 */
#include "Tallyvane/Models/Cards/CardText.h"

#include <QApplication>

#include "Tallyvane/Charts/TintedSymbols.h"

namespace tallyvane::CardText {

QString qtext(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(std::string_view text, TextStyle style, Tone tone, QFont::Weight weight)
{
    auto* result = TextStyles::plainLabel(qtext(text), nullptr);
    TextStyles::apply(*result, style, tone, weight);
    return result;
}

QFont sizedFont(int points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

QLabel* sizedLabel(std::string_view text, int points, Tone tone, QFont::Weight weight)
{
    auto* result = label(text, TextStyle::body, tone, weight);
    // Set after the shared style, so that the requested size is the one that stands.
    result->setFont(sizedFont(points, weight));
    return result;
}

QLabel* symbolLabel(std::string_view name, int side, std::function<QColor()> color)
{
    auto* result = new QLabel;
    result->setFixedSize(side, side);
    Symbols::showTinted(*result, std::string(name), QSizeF(side, side), std::move(color));
    return result;
}

} // namespace tallyvane::CardText
