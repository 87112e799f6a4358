/*
 * Lays out one rate tile as three lines, a symbol with its title, the rate with its unit, and a
 * total, then fills the last two from a single RateSummaryTexts. The constructor leaves those
 * labels blank, so figures appear only once setValues has run. The tile's compact flag picks both
 * the number's font size and the wording of the total.
 */
#include "Tallyvane/Bandwidth/Dashboard/BandwidthRateSummary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tallyvane/Bandwidth/Page/PageWidgets.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/Symbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Kit/PointFont.h"

namespace tallyvane {

BandwidthRateSummary::BandwidthRateSummary(Tile tile, QWidget* parent)
    : QWidget(parent)
    , m_tile(std::move(tile))
{
    AccessibleElement::combine(*this);
    auto* column = PageWidgets::column(this, 6);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    // The capture binds to the NamedColor the tile refers to, and the colour is resolved when the
    // lambda runs, not here. That object must therefore outlive this widget.
    titleRow->addWidget(DashboardParts::symbolLabel(
        m_tile.symbol, 11, [&colour = m_tile.color] { return colour.resolve(); }, this));
    auto* title = PointFont::label(m_tile.title, 11, Tone::primary, this);
    TextStyles::applyColor(*title, m_tile.color);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto* rateRow = new QHBoxLayout;
    rateRow->setSpacing(4);
    m_number = PointFont::label({}, m_tile.compact ? 21 : 25, Tone::primary, this, QFont::DemiBold);
    rateRow->addWidget(m_number);
    m_unit = PointFont::label({}, 11, Tone::secondary, this);
    rateRow->addWidget(m_unit);
    // The number is 21 or 25 points and the unit 11, so their baselines need lining up.
    BaselineLabels::align(*rateRow, { m_number, m_unit });
    rateRow->addStretch(1);
    column->addLayout(rateRow);

    m_total = PointFont::label({}, 11, Tone::secondary, this);
    column->addWidget(m_total);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BandwidthRateSummary::setValues(
    double value, std::int64_t total, const BandwidthUISettings& settings, bool hasReading)
{
    // Kept as a member so that texts() returns what the labels show. Without a reading only the
    // number becomes a dash; unit and total are still written.
    m_texts = RateSummaryTexts::make(value, total, settings, hasReading, m_tile.compactTotals, m_tile.compact);
    m_number->setText(QString::fromStdString(m_texts.number));
    m_unit->setText(QString::fromStdString(m_texts.unit));
    m_total->setText(QString::fromStdString(m_texts.total));
    // One element for assistive technology: its children's texts combined.
    setAccessibleName(
        QString::fromStdString(m_tile.title + ", " + m_texts.number + " " + m_texts.unit + ", " + m_texts.total));
}

} // namespace tallyvane
