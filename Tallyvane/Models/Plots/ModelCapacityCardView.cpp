#include "Tallyvane/Models/Plots/ModelCapacityCardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Models/Cards/ProviderVisuals.h"
#include "Tallyvane/Models/Plots/PlotLabel.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

namespace tallyvane {

namespace {

QLabel* capacityLabel(
    const std::string& text, TextStyle style, Tone tone, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* label = plotLabel(text, style, tone, parent, weight);
    // The card is one button: its labels let the press through.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* headerRow(const ModelCapacityButton& card, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor color = ModelWindowStyle::color(card.item.kind);
    if (const QImage* logo = providerLogo(card.item.kind)) {
        auto* image = new QLabel(row);
        image->setPixmap(templateLogo(*logo, 15, color, row->devicePixelRatioF()));
        image->setFixedSize(15, 15);
        layout->addWidget(image);
    }
    auto* name = capacityLabel(card.item.kind.displayName(), TextStyle::headline, Tone::primary, row);
    TextStyles::applyColor(*name, color);
    layout->addWidget(name);
    layout->addStretch(1);
    return row;
}

} // namespace

ModelCapacityCardView::ModelCapacityCardView(ModelCapacityButton card, QWidget* parent)
    : QAbstractButton(parent)
    , m_card(std::move(card))
{
    setCheckable(true);
    setChecked(m_card.selected);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setCursor(Qt::PointingHandCursor);
    setToolTip(TextStyles::plainToolTip(QString::fromStdString(m_card.toolTip())));
    setAccessibleName(QString::fromStdString(m_card.accessibilityLabel()));
    setAccessibleDescription(QString::fromStdString(m_card.accessibilityValue()));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_card.action)
            m_card.action();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(5);
    layout->addWidget(headerRow(m_card, this));
    m_figure = capacityLabel(m_card.figure(), TextStyle::body, Tone::primary, this);
    m_figure->setFont(PointFont::font(26, QFont::DemiBold));
    layout->addWidget(m_figure);
    layout->addWidget(capacityLabel(m_card.status(), TextStyle::caption, Tone::primary, this));
    for (const auto& limit : m_card.limits()) {
        layout->addWidget(capacityLabel(limit.window, TextStyle::caption, Tone::secondary, this));
        layout->addWidget(capacityLabel(limit.countdown, TextStyle::caption, Tone::secondary, this));
    }
    if (const auto checked = m_card.checked())
        layout->addWidget(capacityLabel(*checked, TextStyle::caption2, Tone::secondary, this));
    if (const auto reason = m_card.reason())
        layout->addWidget(capacityLabel(*reason, TextStyle::caption, Tone::secondary, this));
    layout->addStretch(1);
}

void ModelCapacityCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = m_card.selected ? 2 : 1;
    QColor border = palette().color(QPalette::Highlight);
    if (!m_card.selected) {
        border = TextStyles::color(Tone::primary);
        border.setAlphaF(0.15f);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.setPen(QPen(border, width));
    painter.drawPath(path);
}

} // namespace tallyvane
