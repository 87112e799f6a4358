/*
 * Keeps the full text in m_full and hands QLabel only what fits. setFullText and each resize cut
 * anew from m_full, so a widened label regains its lost text, while a text set through setText
 * directly is replaced at the next resize.
 */
#include "Tallyvane/Overview/Page/EndElidedLabel.h"

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

EndElidedLabel::EndElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumWidth(1);
    setFullText(text);
}

void EndElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    // Cut only once a layout has given it its width.
    setText(testAttribute(Qt::WA_Resized) ? fontMetrics().elidedText(m_full, Qt::ElideRight, width()) : m_full);
    setToolTip(TextStyles::plainToolTip(text));
    updateGeometry();
}

QSize EndElidedLabel::minimumSizeHint() const
{
    return { 1, QLabel::minimumSizeHint().height() };
}

// Measured from m_full, as a hint taken from the cut text would keep the label narrow.
QSize EndElidedLabel::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height() };
}

void EndElidedLabel::resizeEvent(QResizeEvent* event)
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    QLabel::resizeEvent(event);
}

} // namespace tallyvane
