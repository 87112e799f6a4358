#include "Tallyvane/Models/Widgets/ModelsProviderCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

namespace tallyvane {

namespace {

constexpr int kLogoSide = 16;

// The logo as a template image: its shape in the text colour.
QPixmap tintedLogo(const QImage& logo, const QColor& color, qreal pixelRatio)
{
    QImage tinted(QSize(kLogoSide, kLogoSide) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(pixelRatio);
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kLogoSide, kLogoSide), logo);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, kLogoSide, kLogoSide), color);
    painter.end();
    return QPixmap::fromImage(tinted);
}

QLabel* styledLabel(const std::string& text, TextStyle style, Tone tone, QWidget* parent)
{
    auto* label = TextStyles::plainLabel(QString::fromStdString(text), parent);
    TextStyles::apply(*label, style, tone);
    return label;
}

} // namespace

ModelsProviderCard::ModelsProviderCard(const ModelsMenuCard::Card& card, QWidget* parent)
    : RoundedPanel({ .radius = 9, .fill = [] { return primaryAt(0.05f); }, .border = {}, .borderWidth = 0 }, parent)
{
    setObjectName(QString::fromStdString("card." + card.kind.rawValue));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(9);
    column->addWidget(makeHeader(card));
    if (card.columns.empty()) {
        column->addWidget(styledLabel(card.emptyText, TextStyle::caption, Tone::secondary, this));
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        for (const auto& window : card.columns)
            row->addWidget(makeColumn(window, card.kind), 1, Qt::AlignTop);
        column->addLayout(row);
    }
    if (card.opacity < 1) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(card.opacity);
        setGraphicsEffect(effect);
    }
}

QWidget* ModelsProviderCard::makeHeader(const ModelsMenuCard::Card& card)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    // Every Claude account shows the Claude logo.
    if (const QImage* logo = providerLogo(ModelKind { card.kind.provider() })) {
        auto* mark = new QLabel(header);
        mark->setObjectName(QStringLiteral("logo"));
        mark->setFixedSize(kLogoSide, kLogoSide);
        mark->setPixmap(tintedLogo(*logo, TextStyles::color(Tone::primary), devicePixelRatioF()));
        row->addWidget(mark);
    }
    auto* name = TextStyles::plainLabel(QString::fromStdString(card.title), header);
    TextStyles::apply(*name, TextStyle::callout, Tone::primary, QFont::DemiBold);
    name->setObjectName(QStringLiteral("name"));
    row->addWidget(name);
    row->addStretch(1);
    auto* chip = new MenuChip(QString::fromStdString(card.chip.text), card.chip.tone, header);
    chip->setObjectName(QStringLiteral("chip"));
    row->addWidget(chip);
    return header;
}

QWidget* ModelsProviderCard::makeColumn(const ModelsMenuCard::Column& window, const ModelKind& kind)
{
    auto* box = new QWidget(this);
    box->setObjectName(QString::fromStdString("window." + window.title));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(styledLabel(window.label, TextStyle::caption, Tone::secondary, box), 0, Qt::AlignBaseline);
    heading->addStretch(1);
    auto* percent = TextStyles::plainLabel(QString::fromStdString(window.percent), box);
    QFont figures = TextStyles::font(TextStyle::body, QFont::DemiBold);
    figures.setPointSizeF(20);
    percent->setFont(figures);
    percent->setObjectName(QStringLiteral("percent"));
    heading->addWidget(percent, 0, Qt::AlignBaseline);
    column->addLayout(heading);

    auto* bar = new MenuMeterBar(window.fraction, ModelWindowStyle::color(kind), window.marker, 5, box);
    bar->setToolTip(TextStyles::plainToolTip(QString::fromStdString(window.help)));
    column->addWidget(bar);

    auto* reset = new QHBoxLayout;
    reset->setSpacing(4);
    reset->addWidget(styledLabel(window.reset.left, TextStyle::caption, Tone::secondary, box));
    reset->addStretch(1);
    reset->addWidget(styledLabel(window.reset.trailing, TextStyle::caption, Tone::secondary, box));
    column->addLayout(reset);
    return box;
}

} // namespace tallyvane
