/*
 * Lays out the history legend as one row of swatch and text pairs, with an optional note beneath.
 * Everything is built once in the constructor from the content passed in.
 */
#include "Tallyvane/Models/Cards/HistorySummary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/ProviderVisuals.h"

namespace tallyvane {

namespace {

QPixmap legendCapsule(const QColor& colour, qreal pixelRatio)
{
    // The pixmap is sized in device pixels but drawn in layout points: at a ratio of 2 it holds 24
    // by 6 pixels, while the painter still works in 12 by 3.
    QPixmap pixmap(QSize(12, 3) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    // A new pixmap starts with undefined pixels, which would show around the rounded ends.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0, 0, 12, 3), 1.5, 1.5);
    return pixmap;
}

} // namespace

HistorySummary::HistorySummary(const UsageHistorySectionContent& content, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (const auto& item : content.legend) {
        auto* group = new QHBoxLayout;
        group->setSpacing(4);
        auto* swatch = new QLabel;
        swatch->setPixmap(legendCapsule(providerKindColor(item.provider), devicePixelRatioF()));
        group->addWidget(swatch);
        group->addWidget(CardText::sizedLabel(item.text, 11, Tone::secondary));
        legend->addLayout(group);
    }
    // Takes the spare width, so the entries stay together at the left.
    legend->addStretch(1);
    column->addLayout(legend);
    if (content.showsGapNote) {
        auto* note = CardText::label(UsageHistorySectionContent::kGapNote, TextStyle::caption2, Tone::secondary);
        note->setObjectName(QStringLiteral("historyGapNote"));
        column->addWidget(note);
    }
}

} // namespace tallyvane
