#include "Tallyvane/Kit/ReadableStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace tallyvane {

namespace {

// The checked state in the palette's own accent.
template <class Option> Option accented(const Option& option)
{
    Option shown = option;
    for (const auto group : { QPalette::Active, QPalette::Inactive }) {
        shown.palette.setColor(group, QPalette::Button, option.palette.color(group, QPalette::Highlight));
        shown.palette.setColor(group, QPalette::ButtonText, option.palette.color(group, QPalette::HighlightedText));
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
