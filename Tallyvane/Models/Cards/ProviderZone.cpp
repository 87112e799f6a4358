#include "Tallyvane/Models/Cards/ProviderZone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/CompactBalanceTile.h"
#include "Tallyvane/Models/Cards/ProviderVisuals.h"

namespace tallyvane {

namespace {

QLabel* passThrough(QLabel* label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QColor warningOrange()
{
    return systemColor(SystemColor::orange);
}

} // namespace

ProviderZone::ProviderZone(ProviderCardModel card, Options options, const ModelTimeFormat& format, QWidget* parent)
    : QWidget(parent)
    , m_card(std::move(card))
    , m_content(ProviderZoneContent::make(
          m_card, { options.showsAvailable, options.unconfiguredMessage, options.compactHeader }, format))
{
    if (options.overview)
        buildOverview(options);
    else
        buildCard(options);
}

QLabel* ProviderZone::logoLabel(int side) const
{
    const QImage* logo = providerKindLogo(m_card.id);
    if (!logo)
        return nullptr;
    auto* label = new QLabel;
    label->setFixedSize(side, side);
    label->setPixmap(templateLogo(*logo, side, TextStyles::color(Tone::primary), devicePixelRatioF()));
    return label;
}

void ProviderZone::buildCard(const Options& options)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(9);

    auto* header = new QHBoxLayout;
    if (auto* logo = logoLabel(18))
        header->addWidget(logo);
    header->addWidget(CardText::sizedLabel(m_card.name, 14, Tone::primary, QFont::DemiBold));
    header->addStretch(1);

    auto* button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(QStringLiteral("zoneDisclosure"));
    auto* label = new QHBoxLayout(button);
    label->setContentsMargins(4, 2, 4, 2);
    label->setSpacing(4);
    if (m_content.showsBadgeIcon)
        label->addWidget(
            passThrough(CardText::symbolLabel("exclamationmark.circle", 11, warningOrange(), devicePixelRatioF())));
    label->addWidget(passThrough(CardText::sizedLabel(m_content.disclosureText, 11, Tone::secondary)));
    m_chevron = passThrough(new QLabel);
    m_chevron->setFixedSize(11, 11);
    label->addWidget(m_chevron);
    button->setMinimumSize(label->sizeHint());
    button->setAccessibleName(CardText::qtext(m_content.accessibleLabel));
    connect(button, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    m_disclosure = button;
    header->addWidget(button);
    column->addLayout(header);

    if (!m_content.tiles.empty()) {
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(20);
        const QColor tint = providerKindColor(m_card.id);
        for (const auto& balance : ProviderZoneContent::visibleBalances(m_card))
            tiles->addWidget(new CompactBalanceTile(balance, tint, options.showsAvailable, false), 1, Qt::AlignTop);
        column->addLayout(tiles);
    } else {
        auto* waiting = CardText::label(m_content.placeholder.value_or(""), TextStyle::caption, Tone::secondary);
        waiting->setWordWrap(true);
        waiting->setObjectName(QStringLiteral("zonePlaceholder"));
        column->addWidget(waiting);
    }

    m_details = new RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.04f); }, .border = {} });
    m_details->setObjectName(QStringLiteral("zoneDetails"));
    auto* lines = new QVBoxLayout(m_details);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(8);
    for (const auto& line : m_content.detailLines) {
        auto* text = CardText::label(line, TextStyle::caption, Tone::secondary);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(text);
    }
    m_details->setVisible(false);
    column->addWidget(m_details);
    updateDisclosure();
}

void ProviderZone::buildOverview(const Options& options)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    setToolTip(TextStyles::plainToolTip(CardText::qtext(m_content.overviewHelp)));

    auto* nameBlock = new QWidget;
    nameBlock->setFixedWidth(70);
    auto* name = new QHBoxLayout(nameBlock);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(5);
    if (auto* logo = logoLabel(14))
        name->addWidget(logo);
    name->addWidget(CardText::label(m_card.name, TextStyle::callout, Tone::primary, QFont::DemiBold), 1);
    row->addWidget(nameBlock);

    if (!m_content.overviewTiles.empty()) {
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(10);
        const QColor tint = providerKindColor(m_card.id);
        for (const auto& balance : ProviderZoneContent::visibleBalances(m_card))
            tiles->addWidget(new CompactBalanceTile(balance, tint, options.showsAvailable, true), 1);
        row->addLayout(tiles, 1);
    } else {
        auto* waiting
            = CardText::label(m_content.overviewPlaceholder.value_or(""), TextStyle::caption, Tone::secondary);
        waiting->setObjectName(QStringLiteral("zonePlaceholder"));
        row->addWidget(waiting, 1);
    }
    if (m_content.overviewWarning) {
        auto* warning = CardText::symbolLabel("exclamationmark.circle", 12, warningOrange(), devicePixelRatioF());
        warning->setObjectName(QStringLiteral("zoneWarning"));
        warning->setAccessibleName(CardText::qtext(*m_content.overviewWarning));
        row->addWidget(warning);
    }
}

void ProviderZone::setExpanded(bool expanded)
{
    if (!m_details || expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_details->setVisible(expanded);
    updateDisclosure();
}

void ProviderZone::updateDisclosure()
{
    if (!m_disclosure)
        return;
    m_chevron->setPixmap(CardText::symbol(
        m_expanded ? "chevron.up" : "chevron.down", 11, TextStyles::color(Tone::secondary), devicePixelRatioF()));
    m_disclosure->setAccessibleDescription(QString::fromUtf8(ProviderZoneContent::expansionValue(m_expanded)));
}

QList<CompactBalanceTile*> ProviderZone::tiles() const
{
    return findChildren<CompactBalanceTile*>();
}

} // namespace tallyvane
