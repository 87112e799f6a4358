#include "Tallyvane/Kit/ReadableStyle.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

namespace {

// The chosen segment's fill and label. The palette's highlight under its highlighted text is often
// below 4.5:1 (a mid blue under white). On a light look the fill darkens under light text; on a
// dark look it lightens under dark text, so the chosen segment also stays apart from its dark
// neighbours rather than sinking towards them.
struct Accent {
    QColor fill;
    QColor text;
};

Accent readableAccent(const QPalette& palette, QPalette::ColorGroup group)
{
    constexpr double kReadable = 4.5;
    const bool darkLook = palette.color(group, QPalette::Button).lightness() < 128;
    const QColor highlighted = palette.color(group, QPalette::HighlightedText);
    const QColor window = palette.color(group, QPalette::Window);
    QColor text = darkLook ? (window.lightness() < 128 ? window : QColor(Qt::black))
                           : (highlighted.lightness() >= 128 ? highlighted : QColor(Qt::white));
    QColor fill = palette.color(group, QPalette::Highlight);
    if (contrastRatio(fill, highlighted) >= kReadable && (highlighted.lightness() < 128) == darkLook)
        return { fill, highlighted };
    for (int step = 0; step < 50 && contrastRatio(fill, text) < kReadable; ++step) {
        const float lightness = std::clamp(fill.lightnessF() + (darkLook ? 0.02f : -0.02f), 0.0f, 1.0f);
        fill = QColor::fromHslF(fill.hslHueF(), fill.hslSaturationF(), lightness);
    }
    return { fill, text };
}

// The checked state in the palette's own accent, made readable.
template <class Option> Option accented(const Option& option)
{
    Option shown = option;
    for (const auto group : { QPalette::Active, QPalette::Inactive }) {
        const Accent accent = readableAccent(option.palette, group);
        shown.palette.setColor(group, QPalette::Button, accent.fill);
        shown.palette.setColor(group, QPalette::ButtonText, accent.text);
    }
    return shown;
}

bool checkedAndEnabled(const QStyleOption& option)
{
    return (option.state & QStyle::State_On) && (option.state & QStyle::State_Enabled);
}

} // namespace

ReadableStyle::ReadableStyle()
    : QProxyStyle()
{
}

void ReadableStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == PE_PanelButtonCommand && option && checkedAndEnabled(*option)) {
        // The fill exactly as chosen: the base style would lighten and grade it, and the label's
        // contrast was measured against this colour.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(option->palette.color(QPalette::Button));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || !option)
        return;
    QColor ring = option->palette.color(QPalette::WindowText);
    ring.setAlphaF(option->state & State_Enabled ? 0.5f : 0.25f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ring, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(edge);
    else
        painter->drawRoundedRect(edge, 2, 2);
    painter->restore();
}

void ReadableStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element == CE_PushButton && option && checkedAndEnabled(*option))
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const auto shown = accented(*button);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ReadableStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    if (control == CC_ToolButton && option && checkedAndEnabled(*option))
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            const auto shown = accented(*button);
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace tallyvane
