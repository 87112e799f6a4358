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

QSize ElidedLabel::minimumSizeHint() const
{
    return { 1, QLabel::minimumSizeHint().height() };
}

QSize ElidedLabel::sizeHint() const
{
    // Two pixels spare so that the whole text still fits once its fractional advance is rounded.
    const QMargins margins = contentsMargins();
    return { fontMetrics().horizontalAdvance(m_full) + 2 + margins.left() + margins.right(),
        QLabel::sizeHint().height() };
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, m_mode, std::max(0, contentsRect().width())));
}

} // namespace tallyvane
