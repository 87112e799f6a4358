#include "Tallyvane/Models/Cards/CompactBalanceTile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Cards/CardText.h"

namespace tallyvane {

namespace {

constexpr int kTrackHeight = 4;
constexpr int kTrackTop = MenuMeterBar::markerOverhang;

// The 4-point bar and its 10-point elapsed marker, centred in a strip as tall as the marker.
class TileBar : public QWidget {
public:
    explicit TileBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(kTrackHeight + 2 * kTrackTop);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLevel(double fill, std::optional<double> marker, QColor tint)
    {
        if (fill == m_fill && marker == m_marker && tint == m_tint)
            return;
        m_fill = fill;
        m_marker = marker;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double w = width();
        const QRectF track(0, kTrackTop, w, kTrackHeight);
        painter.setBrush(primaryAt(0.12f));
        painter.drawRoundedRect(track, 2, 2);
        if (m_fill > 0) {
            painter.setBrush(m_tint);
            painter.drawRoundedRect(QRectF(0, kTrackTop, w * m_fill, kTrackHeight), 2, 2);
        }
        if (m_marker) {
            const double left = BalanceTileContent::markerOffset(*m_marker, w);
            // A one-point halo in the window colour keeps the marker visible over the fill.
            painter.setBrush(palette().color(QPalette::Window));
            painter.drawRoundedRect(QRectF(left - 1, -1, 4, height() + 2), 1.5, 1.5);
            painter.setBrush(primaryAt(0.9f));
            painter.drawRoundedRect(QRectF(left, 0, 2, height()), 1, 1);
        }
    }

private:
    double m_fill = 0;
    std::optional<double> m_marker;
    QColor m_tint;
};

} // namespace

CompactBalanceTile::CompactBalanceTile(
    const BalanceDisplay& balance, QColor tint, bool showsAvailable, bool condensed, QWidget* parent)
    : QWidget(parent)
    , m_content(BalanceTileContent::make(balance, showsAvailable, condensed))
    , m_condensed(condensed)
{
    // Read as one element: the title as its name, figure, reset and pace as its value.
    AccessibleElement::combine(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 5 points between the lines; the marker's room beside the track comes out of the gaps there.
    column->setSpacing(0);
    constexpr int besideBar = MenuMeterBar::spacingBeside(5);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    m_title = CardText::label("", TextStyle::caption, Tone::secondary);
    heading->addWidget(m_title);
    heading->addStretch(1);
    m_value = CardText::sizedLabel("", condensed ? 16 : 21, Tone::primary, QFont::DemiBold);
    m_value->setObjectName(QStringLiteral("balanceValue"));
    heading->addWidget(m_value);
    BaselineLabels::align(*heading, { m_title, m_value });
    column->addLayout(heading);

    m_bar = new TileBar(this);
    AccessibleElement::hide(*m_bar); // it repeats the figure
    column->addSpacing(besideBar);
    column->addWidget(m_bar);

    // The reset line comes with every full tile.
    if (m_content.resetLine) {
        m_reset = CardText::sizedLabel("", 11, Tone::secondary);
        m_reset->setObjectName(QStringLiteral("balanceReset"));
        m_reset->setMinimumWidth(1);
        column->addSpacing(besideBar);
        column->addWidget(m_reset);
    }
    showContent(tint);
}

void CompactBalanceTile::setBalance(const BalanceDisplay& balance, QColor tint, bool showsAvailable)
{
    m_content = BalanceTileContent::make(balance, showsAvailable, m_condensed);
    showContent(tint);
}

void CompactBalanceTile::showContent(QColor tint)
{
    m_title->setText(CardText::qtext(m_content.title));
    m_value->setText(CardText::qtext(m_content.valueText));
    static_cast<TileBar*>(m_bar)->setLevel(m_content.fill, m_content.marker, tint);
    m_bar->setToolTip(TextStyles::plainToolTip(CardText::qtext(m_content.paceText)));
    if (m_reset) {
        m_reset->setToolTip(TextStyles::plainToolTip(CardText::qtext(m_content.resetHelp)));
        elideResetLine();
    }
    setAccessibleName(CardText::qtext(m_content.title));
    AccessibleElement::setValue(*this, CardText::qtext(m_content.accessibleValue));
}

void CompactBalanceTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideResetLine();
}

// The reset line stays on one line: cut with an ellipsis when the tile is narrow. Before the
// tile has its size the whole line stands, which is what its width is worked out from.
void CompactBalanceTile::elideResetLine()
{
    if (!m_reset)
        return;
    const QString line = CardText::qtext(m_content.resetLine.value_or(""));
    m_reset->setText(testAttribute(Qt::WA_Resized)
            ? m_reset->fontMetrics().elidedText(line, Qt::ElideRight, std::max(width(), 1))
            : line);
}

} // namespace tallyvane
