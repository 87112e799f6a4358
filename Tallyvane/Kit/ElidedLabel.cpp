#include "Tallyvane/Kit/ElidedLabel.h"

#include <algorithm>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, const QString& text, QWidget* parent)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setFullText(text);
}

ElidedLabel* ElidedLabel::inRow(
    const QString& text, TextStyle style, Tone tone, const QString& name, QWidget* parent, QFont::Weight weight)
{
    auto* label = new ElidedLabel(Qt::ElideRight, text, parent);
    TextStyles::apply(*label, style, tone, weight);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    // Until a layout has given it its width, its width is Qt's default, not the row's.
    if (testAttribute(Qt::WA_Resized))
        elide();
    else
        setText(m_full);
    setToolTip(TextStyles::plainToolTip(text));
    updateGeometry();
}

void ElidedLabel::setSmallestScale(double scale)
{
    m_base = font();
    m_smallestScale = std::clamp(scale, 0.1, 1.0);
    if (testAttribute(Qt::WA_Resized))
        elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 1, wholeHeight() };
}

QSize ElidedLabel::sizeHint() const
{
    // Two pixels spare so that the whole text still fits once its fractional advance is rounded.
    const QMargins margins = contentsMargins();
    return { QFontMetrics(wholeFont()).horizontalAdvance(m_full) + 2 + margins.left() + margins.right(),
        wholeHeight() };
}

int ElidedLabel::wholeHeight() const
{
    // A shrunk text keeps the height of its whole size, so the row does not move as it shrinks.
    if (m_smallestScale >= 1)
        return QLabel::sizeHint().height();
    const QMargins margins = contentsMargins();
    return QFontMetrics(m_base).height() + margins.top() + margins.bottom() + 2 * margin();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const int room = std::max(0, contentsRect().width());
    if (m_smallestScale < 1) {
        // The largest size, in steps of 1 %, down to the floor that fits the whole text.
        QFont fitted = m_base;
        for (double scale = 1; scale >= m_smallestScale - 1e-9; scale -= 0.01) {
            fitted.setPointSizeF(m_base.pointSizeF() * std::max(scale, m_smallestScale));
            if (QFontMetrics(fitted).horizontalAdvance(m_full) <= room)
                break;
        }
        if (fitted != font())
            setFont(fitted);
    }
    setText(fontMetrics().elidedText(m_full, m_mode, room));
}

} // namespace tallyvane
