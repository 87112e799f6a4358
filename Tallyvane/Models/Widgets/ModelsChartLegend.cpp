/*
 * Draws one line of text under the chart in one of two layouts, chosen by whether the content
 * holds a hover time. With one, the time stands at the left and the coloured values are packed
 * against the right edge; without one, dots and names run from the left, followed by the forecast
 * note if it is wanted. The content arrives ready-made through setContent, and painting only
 * measures and places it.
 */
#include "Tallyvane/Models/Widgets/ModelsChartLegend.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuDropdown.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

constexpr double kItemGap = 10;
constexpr double kDot = 7;
constexpr double kDotGap = 4;

} // namespace

ModelsChartLegend::ModelsChartLegend(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLegend"));
    // Set on the widget itself because sizeHint and paintEvent both measure with font(); a
    // different font in either would clip the text.
    setFont(TextStyles::font(TextStyle::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelsChartLegend::setContent(ModelsMenuLegend::Content content)
{
    // Equal content needs no repaint, so callers may pass it again at every pointer move.
    if (content == m_content)
        return;
    m_content = std::move(content);
    update();
}

QSize ModelsChartLegend::sizeHint() const
{
    // Rounded up, as cutting off the fraction would make the row slightly too low for the font.
    return { MenuDropdown::contentWidth, int(std::ceil(QFontMetricsF(font()).height())) };
}

void ModelsChartLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const double middle = height() / 2.0;
    // Draws the text at x and returns where it ends. The rectangle is one point wider than the
    // measured text as slack against clipping, but that point is left out of the result so that
    // gaps stay exact.
    const auto textAt = [&](double x, const QString& text, const QColor& color) {
        painter.setPen(color);
        painter.drawText(
            QRectF(x, 0, metrics.horizontalAdvance(text) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        return x + metrics.horizontalAdvance(text);
    };

    if (m_content.hoverTime) {
        textAt(0, QString::fromStdString(*m_content.hoverTime), TextStyles::color(Tone::secondary));
        // The values stand at the right, after a flexible space.
        double x = width();
        // Walks backwards from the right edge, so the entries still read in their own order. At
        // width 300 with texts 40 and 30 wide, the last starts at 270 and the one before it at
        // 220.
        for (auto it = m_content.entries.rbegin(); it != m_content.entries.rend(); ++it) {
            const QString text = QString::fromStdString(it->text);
            x -= metrics.horizontalAdvance(text);
            textAt(x, text, ModelWindowStyle::color(it->kind).resolve());
            x -= kItemGap;
        }
        return;
    }
    // A dot in the provider's colour and its name; answers where the next entry starts.
    const auto legendItem = [&](double x, const ModelsMenuLegend::Entry& entry) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ModelWindowStyle::color(entry.kind).resolve());
        painter.drawEllipse(QRectF(x, middle - kDot / 2, kDot, kDot));
        return textAt(x + kDot + kDotGap, QString::fromStdString(entry.text), TextStyles::color(Tone::primary))
            + kItemGap;
    };
    double x = 0;
    for (const auto& entry : m_content.entries)
        x = legendItem(x, entry);
    // x already includes the gap after the last entry; with no entries the note starts at 0.
    if (m_content.forecastNote)
        textAt(x, QString::fromUtf8(ModelsMenuLegend::kForecastNote), TextStyles::color(Tone::secondary));
}

} // namespace tallyvane
