#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tallyvane {

namespace {

// The text broken into lines of `width` at `font`, as many as it takes.
QStringList wrappedLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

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
        auto lines = wrappedLines(text, scaled(font, scale), width);
        if (lines.size() <= 2)
            return { scaled(font, scale), lines.isEmpty() ? QStringList { QString() } : lines };
    }
    const QFont smallest = scaled(font, std::max(smallestScale, kSmallestScale));
    auto lines = wrappedLines(text, smallest, width);
    const QString rest = QStringList(lines.mid(1)).join(QString()).trimmed();
    return { smallest, { lines.front().trimmed(), QFontMetricsF(smallest).elidedText(rest, Qt::ElideRight, width) } };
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
