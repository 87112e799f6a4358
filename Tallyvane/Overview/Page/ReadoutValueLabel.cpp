#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "Tallyvane/Kit/LineCappedLabel.h"

namespace tallyvane {

namespace {

QFont scaled(const QFont& font, double scale)
{
    QFont result = font;
    result.setPointSizeF(font.pointSizeF() * scale);
    return result;
}

} // namespace

ReadoutValueLabel::Fit ReadoutValueLabel::fit(const QString& text, const QFont& font, int width, double smallestScale)
{
    width = std::max(width, 1);
    for (const double scale : { 1.0, 0.95, 0.9, kSmallestScale }) {
        if (scale < smallestScale)
            break;
        // Laid out for up to three lines: two or fewer hold it all.
        const QFont sized = scaled(font, scale);
        if (const auto lines = LineCappedLabel::cappedLines(text, sized, width, 3); lines.size() <= 2)
            return { sized, lines.isEmpty() ? QStringList { QString() } : lines };
    }
    const QFont smallest = scaled(font, std::max(smallestScale, kSmallestScale));
    return { smallest, LineCappedLabel::cappedLines(text, smallest, width, 2) };
}

ReadoutValueLabel::ReadoutValueLabel(const QString& text, QWidget* parent, double smallestScale)
    : QWidget(parent)
    , m_text(text)
    , m_smallestScale(smallestScale)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void ReadoutValueLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ReadoutValueLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(m_text), metrics.height() };
}

QSize ReadoutValueLabel::minimumSizeHint() const
{
    return { 0, QFontMetrics(font()).height() };
}

int ReadoutValueLabel::heightForWidth(int width) const
{
    const auto fitted = fit(m_text, font(), width, m_smallestScale);
    return int(fitted.lines.size()) * QFontMetrics(fitted.font).height();
}

void ReadoutValueLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto fitted = fit(m_text, font(), width(), m_smallestScale);
    painter.setFont(fitted.font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(fitted.font);
    int top = 0;
    for (const auto& line : fitted.lines) {
        painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.height();
    }
}

} // namespace tallyvane
