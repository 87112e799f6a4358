#include "Tallyvane/Overview/Page/ComingUpRow.h"

#include <QPainter>

#include <algorithm>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

ComingUpRow::ComingUpRow(QWidget* parent)
    : QWidget(parent)
{
    setFont(TextStyles::font(TextStyle::body));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ComingUpRow::setRuns(const QString& title, const QString& detail)
{
    m_title = title;
    m_detail = detail;
    setAccessibleName(title + detail);
    setToolTip(TextStyles::plainToolTip(title + detail));
    updateGeometry();
    update();
}

QString ComingUpRow::shownText() const
{
    return fontMetrics().elidedText(m_title + m_detail, Qt::ElideRight, std::max(0, width()));
}

QSize ComingUpRow::sizeHint() const
{
    // Two pixels spare so that the whole text still fits once its fractional advance is rounded.
    return { fontMetrics().horizontalAdvance(m_title + m_detail) + 2, fontMetrics().height() };
}

QSize ComingUpRow::minimumSizeHint() const
{
    return { fontMetrics().horizontalAdvance(QChar(0x2026)), fontMetrics().height() };
}

void ComingUpRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString shown = shownText();
    // The cut keeps the colours: what is left of the title in the primary colour, the rest (and the
    // ellipsis where the cut falls in the detail) in the secondary one.
    const qsizetype titleLength = std::min(m_title.size(), shown.size());
    const QString title = shown.left(titleLength);
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(TextStyles::color(Tone::primary));
    painter.drawText(0, baseline, title);
    painter.setPen(TextStyles::color(Tone::secondary));
    painter.drawText(metrics.horizontalAdvance(title), baseline, shown.mid(titleLength));
}

} // namespace tallyvane
