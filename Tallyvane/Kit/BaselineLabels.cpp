#include "Tallyvane/Kit/BaselineLabels.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>

namespace tallyvane::BaselineLabels {

void align(QBoxLayout& row, const std::vector<QLabel*>& labels)
{
    // Fractional ascents, rounded once: rounding each to whole pixels first could put the two
    // baselines a pixel apart, two on a doubled display.
    qreal tallest = 0;
    for (const auto* label : labels)
        tallest = std::max(tallest, QFontMetricsF(label->font()).ascent());
    for (auto* label : labels) {
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        label->setContentsMargins(0, qRound(tallest - QFontMetricsF(label->font()).ascent()), 0, 0);
        row.setAlignment(label, Qt::AlignTop);
    }
}

} // namespace tallyvane::BaselineLabels
