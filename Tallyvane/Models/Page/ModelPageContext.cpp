/*
 * Puts two sections side by side or one below the other, depending on the measured width.
 */
#include "Tallyvane/Models/Page/ModelPageContext.h"

#include <QBoxLayout>

#include <algorithm>

namespace tallyvane {

double ModelPageContext::sideWidth() const
{
    // At 860 points this is 309.6, which the fixed width cuts to 309; from 1,056 points on the cap
    // of 380 applies.
    return std::min(0.36 * width, 380.0);
}

QWidget* placeBeside(QWidget* main, QWidget* side, const ModelPageContext& context)
{
    auto* pair = new QWidget;
    const bool row = context.width >= ModelPageContext::kSideBySideWidth;
    auto* layout = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(main, 1, row ? Qt::AlignTop : Qt::Alignment());
    if (row)
        side->setFixedWidth(int(context.sideWidth()));
    layout->addWidget(side, 0, row ? Qt::AlignTop : Qt::Alignment());
    return pair;
}

} // namespace tallyvane
