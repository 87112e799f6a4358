/*
 * Draws a text on at most two lines at the largest permitted size that fits the width. The height
 * given to a layout and the painting both go through fitted(), so they agree on font and lines for
 * the same width. The fits are kept by width alone, which is why a new text or font has to empty
 * them.
 */
#include "Tallyvane/Overview/Page/ReadoutValueLabel.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "Tallyvane/Kit/LineCappedLabel.h"

namespace tallyvane {

namespace {

// A card's cell is asked for up to eight widths while the window's first layout settles.
constexpr std::size_t kKeptFits = 8;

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
    // Goes from large to small: a 20 pt font is tried at 20, 19, 18 and 17 pt. With a smallest
    // scale of 1, the loop ends before 0.95.
    for (const double scale : { 1.0, 0.95, 0.9, kSmallestScale }) {
        if (scale < smallestScale)
            break;
        // Laid out for up to three lines: two or fewer hold it all.
        const QFont sized = scaled(font, scale);
        if (const auto lines = LineCappedLabel::cappedLines(text, sized, width, 3); lines.size() <= 2)
            return { sized, lines.isEmpty() ? QStringList { QString() } : lines };
    }
    // Reached when no permitted size held the text in two lines, so the cap is now two. A smallest
    // scale below 0.85 is raised to 0.85.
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
    m_fits.clear();
    setAccessibleName(text);
    // The new text may need another number of lines, so the layout has to ask for the height
    // again.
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
    // No minimum width, so that a long text does not keep its column from narrowing.
    return { 0, QFontMetrics(font()).height() };
}

const ReadoutValueLabel::Fit& ReadoutValueLabel::fitted(int width) const
{
    if (const auto kept = std::ranges::find(m_fits, width, &std::pair<int, Fit>::first); kept != m_fits.end())
        return kept->second;
    // Drops the fit that was added first; finding a kept one does not move it back in the order.
    if (m_fits.size() == kKeptFits)
        m_fits.erase(m_fits.begin());
    // The reference points into the vector, so it holds only until a later call adds or drops a
    // fit, or the fits are cleared.
    return m_fits.emplace_back(width, fit(m_text, font(), width, m_smallestScale)).second;
}

int ReadoutValueLabel::heightForWidth(int width) const
{
    const auto& fitted = this->fitted(width);
    // Two lines of a font 16 pixels high ask for 32.
    return int(fitted.lines.size()) * QFontMetrics(fitted.font).height();
}

void ReadoutValueLabel::changeEvent(QEvent* event)
{
    // Emptied before the base class reacts to the new font, so that no old fit is used again.
    if (event->type() == QEvent::FontChange)
        m_fits.clear();
    QWidget::changeEvent(event);
}

void ReadoutValueLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto& fitted = this->fitted(width());
    painter.setFont(fitted.font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(fitted.font);
    int top = 0;
    for (const auto& line : fitted.lines) {
        painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        // The same step per line as heightForWidth() counts, so the lines fill the height it asked
        // for.
        top += metrics.height();
    }
}

} // namespace tallyvane
