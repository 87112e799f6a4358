/*
 * Draws a tone as a coloured dot with its word beside it. The only state is m_tone: the
 * constructor and setTone set it, and sizeHint and paintEvent both read it, so the space asked for
 * and the word drawn belong to the same tone. The same word serves as the accessible name.
 */
#include "Tallyvane/Overview/Page/StateTag.h"

#include <QPainter>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Overview/Page/MeterCardContent.h"

namespace tallyvane {

namespace {
constexpr int kDot = 7;
constexpr int kGap = 5;

// Measuring and painting share this font; if they differed, the word could be cut off.
QFont tagFont()
{
    return TextStyles::font(TextStyle::callout, QFont::DemiBold);
}
} // namespace

StateTag::StateTag(OverviewBriefing::Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
{
    setAccessibleName(QString::fromStdString(MeterCards::toneWord(tone)));
    // Fixed in both directions, so a layout keeps to sizeHint, and a new tone has to announce its
    // new size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StateTag::setTone(OverviewBriefing::Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    setAccessibleName(QString::fromStdString(MeterCards::toneWord(tone)));
    updateGeometry(); // the words differ in width
    update();
}

QColor StateTag::dotColor(OverviewBriefing::Tone tone)
{
    switch (tone) {
    case OverviewBriefing::Tone::bad:
        return systemColor(SystemColor::red);
    case OverviewBriefing::Tone::warn:
        return systemColor(SystemColor::orange);
    case OverviewBriefing::Tone::good:
    case OverviewBriefing::Tone::plain:
        break;
    }
    return MeterChartStyle::green();
}

QColor StateTag::wordColor(OverviewBriefing::Tone tone)
{
    if (tone == OverviewBriefing::Tone::bad)
        return textColor(SystemColor::red);
    if (tone == OverviewBriefing::Tone::warn)
        return textColor(SystemColor::orange);
    return TextStyles::color(Tone::secondary);
}

QSize StateTag::sizeHint() const
{
    const QFontMetrics metrics(tagFont());
    // A word 40 wide asks for 7 + 5 + 40 + 1 = 53, one more than its advance.
    return { kDot + kGap + metrics.horizontalAdvance(QString::fromStdString(MeterCards::toneWord(m_tone))) + 1,
        metrics.height() };
}

void StateTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(m_tone));
    painter.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    painter.setFont(tagFont());
    // Text is drawn with the pen, which was off until here so that the dot has no outline.
    painter.setPen(wordColor(m_tone));
    painter.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromStdString(MeterCards::toneWord(m_tone)));
}

} // namespace tallyvane
