#include "Tallyvane/Charts/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/SecondaryTone.h"

namespace tallyvane::TextStyles {

namespace {

void setTextColour(QWidget& widget, const QColor& textColor)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, textColor);
    palette.setColor(QPalette::ButtonText, textColor);
    palette.setColor(QPalette::Text, textColor);
    widget.setPalette(palette);
}

} // namespace

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QApplication::font();
    const qreal base = result.pointSizeF() > 0 ? result.pointSizeF() : 10;
    // The smallest size the styles shrink to; only the second caption goes below it.
    constexpr qreal kSmallest = 7;
    qreal size = base;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::callout:
        size = base - 1;
        break;
    case TextStyle::subheadline:
        size = base - 1.5;
        break;
    case TextStyle::caption:
        size = base - 2;
        break;
    case TextStyle::caption2:
        // Text is drawn at whole pixel sizes, so half a point below the caption (6.5 against 7
        // points) would round to the caption's own 9 pixels at 96 dpi, the usual desktop
        // resolution. Three quarters of a point is one pixel there: always visibly smaller, and on
        // the smallest desktop fonts still 8 pixels high, as small as text stays readable.
        size = std::max(base - 2, kSmallest) - 0.75;
        break;
    case TextStyle::headline:
        weight = std::max(weight, QFont::Bold);
        break;
    case TextStyle::title2:
        size = base + 4;
        break;
    case TextStyle::title3:
        size = base + 2;
        break;
    }
    result.setPointSizeF(style == TextStyle::caption2 ? size : std::max(size, kSmallest));
    result.setWeight(weight);
    return result;
}

QColor color(Tone tone)
{
    QColor text = QApplication::palette().color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        break;
    case Tone::secondary:
        text = secondaryTone(QApplication::palette());
        break;
    case Tone::tertiary:
        text.setAlphaF(0.3f);
        break;
    }
    return text;
}

QColor color(Tone tone, double opacity)
{
    QColor faded = color(tone);
    faded.setAlphaF(float(faded.alphaF() * opacity));
    return faded;
}

void apply(QWidget& widget, TextStyle style, Tone tone, QFont::Weight weight)
{
    widget.setFont(font(style, weight));
    applyColor(widget, tone);
}

void applyColor(QWidget& widget, std::function<QColor()> colour)
{
    PaletteFollower::follow(widget, PaletteFollower::Aspect::textColour,
        [&widget, colour = std::move(colour)] { setTextColour(widget, colour()); });
}

void applyColor(QWidget& widget, Tone tone)
{
    applyColor(widget, [tone] { return color(tone); });
}

void applyColor(QWidget& widget, const NamedColor& colour)
{
    applyColor(widget, [colour] { return colour.resolve(); });
}

void applyColor(QWidget& widget, SystemColor colour)
{
    applyColor(widget, [colour] { return textColor(colour); });
}

void applyColor(QWidget& widget, QPalette::ColorRole role)
{
    applyColor(widget, [role] { return QApplication::palette().color(role); });
}

void applyColor(QWidget& widget, const QColor& textColor)
{
    PaletteFollower::stop(widget, PaletteFollower::Aspect::textColour);
    setTextColour(widget, textColor);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* styledLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight)
{
    auto* label = plainLabel(QString::fromStdString(text), parent);
    apply(*label, style, tone, weight);
    return label;
}

QString plainToolTip(const QString& text)
{
    // Only text that Qt would take for markup is escaped; any other is shown as it is already.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString plainButtonText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tallyvane::TextStyles
