/*
 * Builds and refreshes one provider's card, either as a full card with expandable details or as a
 * single overview row. The card and options are turned into a ProviderZoneContent, and the widgets
 * take their texts from it and their balances from the card. A later card goes through setCard,
 * which writes into the existing widgets if their arrangement still fits and otherwise tears them
 * down and builds again. The expanded flag lives outside the widgets and so survives a rebuild.
 * Widget pointers are null where the current form has no such widget, and the methods test for
 * that.
 */
#include "Tallyvane/Models/Cards/ProviderZone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/RoundedPanel.h"
#include "Tallyvane/Models/Cards/CardText.h"
#include "Tallyvane/Models/Cards/CompactBalanceTile.h"
#include "Tallyvane/Models/Cards/ProviderVisuals.h"

namespace tallyvane {

namespace {

// Lets the mouse pass through a label that lies on the disclosure button, so a press on the text
// or icon lands on the button itself.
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

// The content is made from m_card and m_options, not from the moved-from arguments. This relies on
// both members being declared before m_content, as members are initialised in declaration order.
ProviderZone::ProviderZone(ProviderCardModel card, Options options, const ModelTimeFormat& format, QWidget* parent)
    : QWidget(parent)
    , m_card(std::move(card))
    , m_options(std::move(options))
    , m_content(ProviderZoneContent::make(
          m_card, { m_options.showsAvailable, m_options.unconfiguredMessage, m_options.compactHeader }, format))
{
    build();
}

void ProviderZone::build()
{
    if (m_options.overview)
        buildOverview();
    else
        buildCard();
}

void ProviderZone::setCard(ProviderCardModel card, Options options, const ModelTimeFormat& format)
{
    if (card == m_card && options == m_options)
        return;
    auto content = ProviderZoneContent::make(
        card, { options.showsAvailable, options.unconfiguredMessage, options.compactHeader }, format);
    // Asked before the moves below, because it compares the new card with the members that still
    // describe the widgets on show.
    const bool inPlace = sameCardShape(card, content, options);
    m_card = std::move(card);
    m_options = std::move(options);
    m_content = std::move(content);
    if (inPlace) {
        updateCard();
        return;
    }
    // The old layout has to go first, as a widget takes a new layout only when it has none.
    // Deleting a layout leaves its widgets alive, so the loop removes them. It takes direct
    // children only: deeper ones die with their parents, and listing them too would delete them
    // twice.
    delete layout();
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // These pointers now dangle. An overview build sets none of them except the tiles, so they
    // must be null for the checks in setExpanded and updateDisclosure to hold.
    m_disclosure = nullptr;
    m_name = m_badge = m_disclosureText = m_chevron = m_placeholder = nullptr;
    m_tiles.clear();
    m_details = nullptr;
    m_detailLines.clear();
    // Only the overview row sets a tooltip, so a change to the full card must not keep the old
    // one.
    setToolTip({});
    build();
    // buildCard leaves the panel hidden but has already drawn the chevron from m_expanded, so only
    // the visibility has to be restored.
    if (m_details)
        m_details->setVisible(m_expanded);
}

// True if the full card's widgets can take the new content as they are. Going from two balances to
// two others passes, while two to three, or none to one, needs a rebuild. A change of
// showsAvailable alone does not, since updateCard hands it to the tiles.
bool ProviderZone::sameCardShape(
    const ProviderCardModel& card, const ProviderZoneContent& content, const Options& options) const
{
    return !options.overview && !m_options.overview && card.id == m_card.id
        && content.tiles.empty() == m_content.tiles.empty()
        && ProviderZoneContent::visibleBalances(card).size() == m_tiles.size();
}

// Returns null when the kind has no readable logo, and the callers then leave the logo out. The
// repaint closure holds the bare image pointer, so the image must outlive the label.
QLabel* ProviderZone::logoLabel(int side, QWidget* parent) const
{
    const QImage* logo = logoImage(m_card.id);
    if (!logo)
        return nullptr;
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("zoneLogo"));
    label->setFixedSize(side, side);
    AccessibleElement::hide(*label); // the name beside it says the same
    // Drawn in the text colour, so drawn again when the palette changes.
    PaletteFollower::follow(*label, PaletteFollower::Aspect::symbol, [label, logo, side] {
        label->setPixmap(templateLogo(*logo, side, TextStyles::color(Tone::primary), label->devicePixelRatioF()));
    });
    return label;
}

void ProviderZone::buildCard()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(9);

    auto* header = new QHBoxLayout;
    if (auto* logo = logoLabel(18, this))
        header->addWidget(logo);
    m_name = CardText::sizedLabel(m_card.name, 14, Tone::primary, QFont::DemiBold);
    header->addWidget(m_name);
    header->addStretch(1);

    auto* button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(QStringLiteral("zoneDisclosure"));
    // Its value before its name: naming it makes the interface that carries the value.
    AccessibleElement::setExpanded(*button, m_expanded);
    auto* label = new QHBoxLayout(button);
    label->setContentsMargins(4, 2, 4, 2);
    label->setSpacing(4);
    m_badge = passThrough(CardText::symbolLabel("exclamationmark.circle", 11, warningOrange));
    m_badge->setObjectName(QStringLiteral("zoneBadge"));
    m_badge->setHidden(!m_content.showsBadgeIcon);
    label->addWidget(m_badge);
    m_disclosureText = passThrough(CardText::sizedLabel(m_content.disclosureText, 11, Tone::secondary));
    label->addWidget(m_disclosureText);
    m_chevron = passThrough(new QLabel);
    m_chevron->setFixedSize(11, 11);
    label->addWidget(m_chevron);
    // A push button works out its size from its own text and icon, not from a layout placed inside
    // it, so without this minimum the labels could be cut off.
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
        // m_tiles keeps the order of visibleBalances, which updateCard relies on when it pairs
        // them by index. Equal stretch gives the tiles equal shares of the width.
        for (const auto& balance : ProviderZoneContent::visibleBalances(m_card)) {
            m_tiles.push_back(new CompactBalanceTile(balance, tint, m_options.showsAvailable, false));
            tiles->addWidget(m_tiles.back(), 1, Qt::AlignTop);
        }
        column->addLayout(tiles);
    } else {
        m_placeholder = CardText::label(m_content.placeholder.value_or(""), TextStyle::caption, Tone::secondary);
        m_placeholder->setWordWrap(true);
        m_placeholder->setObjectName(QStringLiteral("zonePlaceholder"));
        column->addWidget(m_placeholder);
    }

    m_details = new RoundedPanel({ .radius = 8, .fill = [] { return primaryAt(0.04f); }, .border = {} });
    m_details->setObjectName(QStringLiteral("zoneDetails"));
    auto* lines = new QVBoxLayout(m_details);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(8);
    // Needs the box layout to be installed on the panel already, because setDetailLines fetches it
    // from there.
    setDetailLines();
    m_details->setVisible(false);
    column->addWidget(m_details);
    updateDisclosure();
}

// A later card's texts and figures into the full card's widgets.
void ProviderZone::updateCard()
{
    m_name->setText(CardText::qtext(m_card.name));
    const auto disclosure = CardText::qtext(m_content.disclosureText);
    // isHidden equal to the wanted visibility means that the badge is in the wrong state: hidden
    // is true while showing is true, or both are false. isHidden is used because isVisible is also
    // false when merely a parent is hidden.
    if (m_badge->isHidden() == m_content.showsBadgeIcon || m_disclosureText->text() != disclosure) {
        m_badge->setVisible(m_content.showsBadgeIcon);
        m_disclosureText->setText(disclosure);
        // Drops the cached size so that the minimum is measured from the new text and badge.
        m_disclosure->layout()->invalidate();
        m_disclosure->setMinimumSize(m_disclosure->layout()->sizeHint());
    }
    m_disclosure->setAccessibleName(CardText::qtext(m_content.accessibleLabel));
    if (m_placeholder)
        m_placeholder->setText(CardText::qtext(m_content.placeholder.value_or("")));
    const QColor tint = providerKindColor(m_card.id);
    const auto balances = ProviderZoneContent::visibleBalances(m_card);
    // Indexing is in range because sameCardShape found as many visible balances as tiles.
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setBalance(balances[i], tint, m_options.showsAvailable);
    setDetailLines();
}

// Matches the number of labels to the lines by working at the end only, then rewrites every text.
// Going from three lines to five keeps the first three labels and adds two. A deleted label leaves
// the layout by itself.
void ProviderZone::setDetailLines()
{
    auto* lines = static_cast<QVBoxLayout*>(m_details->layout());
    while (m_detailLines.size() > m_content.detailLines.size()) {
        delete m_detailLines.back();
        m_detailLines.pop_back();
    }
    while (m_detailLines.size() < m_content.detailLines.size()) {
        auto* text = CardText::label("", TextStyle::caption, Tone::secondary);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(text);
        m_detailLines.push_back(text);
    }
    for (std::size_t i = 0; i < m_detailLines.size(); ++i)
        m_detailLines[i]->setText(CardText::qtext(m_content.detailLines[i]));
}

void ProviderZone::buildOverview()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    setToolTip(TextStyles::plainToolTip(CardText::qtext(m_content.overviewHelp)));

    auto* nameBlock = new QWidget;
    // A fixed width makes the tiles start at the same place whatever the name's length: 70 plus
    // the spacing of 10 puts them at 80.
    nameBlock->setFixedWidth(70);
    auto* name = new QHBoxLayout(nameBlock);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(5);
    if (auto* logo = logoLabel(14, nameBlock))
        name->addWidget(logo);
    name->addWidget(CardText::label(m_card.name, TextStyle::callout, Tone::primary, QFont::DemiBold), 1);
    row->addWidget(nameBlock);

    if (!m_content.overviewTiles.empty()) {
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(10);
        const QColor tint = providerKindColor(m_card.id);
        for (const auto& balance : ProviderZoneContent::visibleBalances(m_card)) {
            m_tiles.push_back(new CompactBalanceTile(balance, tint, m_options.showsAvailable, true));
            tiles->addWidget(m_tiles.back(), 1);
        }
        row->addLayout(tiles, 1);
    } else {
        auto* waiting
            = CardText::label(m_content.overviewPlaceholder.value_or(""), TextStyle::caption, Tone::secondary);
        waiting->setObjectName(QStringLiteral("zonePlaceholder"));
        row->addWidget(waiting, 1);
    }
    if (m_content.overviewWarning) {
        auto* warning = CardText::symbolLabel("exclamationmark.circle", 12, warningOrange);
        warning->setObjectName(QStringLiteral("zoneWarning"));
        // The icon has no text of its own, so the warning reaches assistive technology through
        // this name.
        warning->setAccessibleName(CardText::qtext(*m_content.overviewWarning));
        row->addWidget(warning);
    }
}

// Does nothing in the overview row, which has no details panel, and leaves the remembered state as
// it was.
void ProviderZone::setExpanded(bool expanded)
{
    if (!m_details || expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_details->setVisible(expanded);
    updateDisclosure();
}

// Brings the chevron and the accessible state in line with m_expanded; called at the end of
// buildCard and after each toggle.
void ProviderZone::updateDisclosure()
{
    if (!m_disclosure)
        return;
    Symbols::showTinted(*m_chevron, m_expanded ? "chevron.up" : "chevron.down", QSizeF(11, 11),
        [] { return TextStyles::color(Tone::secondary); });
    AccessibleElement::setExpanded(*m_disclosure, m_expanded);
}

// Returns a copy of the list, but the tiles belong to the zone and are deleted when setCard
// rebuilds it, so do not keep them across that call.
QList<CompactBalanceTile*> ProviderZone::tiles() const
{
    return { m_tiles.begin(), m_tiles.end() };
}

} // namespace tallyvane
