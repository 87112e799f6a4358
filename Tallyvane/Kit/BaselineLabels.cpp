#include "Tallyvane/Kit/BaselineLabels.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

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

void alignButton(QBoxLayout& row, QLabel& label, QAbstractButton& button)
{
    const QFontMetricsF labelMetrics(label.font());
    const QFontMetricsF titleMetrics(button.font());
    const int height = button.sizeHint().height();
    const qreal lower = labelMetrics.ascent() - ((height - titleMetrics.height()) / 2 + titleMetrics.ascent());
    // The label comes down by whole pixels, the title by half ones (a pixel more of height).
    const int labelDown = std::max(0, int(std::ceil(-lower)));
    label.setAlignment((label.alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    label.setContentsMargins(0, labelDown, 0, 0);
    button.setFixedHeight(height + qRound(2 * (lower + labelDown)));
    row.setAlignment(&label, Qt::AlignTop);
    row.setAlignment(&button, Qt::AlignTop);
}

} // namespace tallyvane::BaselineLabels
