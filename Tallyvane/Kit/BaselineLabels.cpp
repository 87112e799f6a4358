#include "Tallyvane/Kit/BaselineLabels.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace tallyvane::BaselineLabels {

void align(QBoxLayout& row, const std::vector<QLabel*>& labels)
{
    int deepest = 0;
    for (const auto* label : labels)
        deepest = std::max(deepest, label->fontMetrics().descent());
    for (auto* label : labels) {
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignBottom);
        label->setContentsMargins(0, 0, 0, deepest - label->fontMetrics().descent());
        row.setAlignment(label, Qt::AlignBottom);
    }
}

} // namespace tallyvane::BaselineLabels
