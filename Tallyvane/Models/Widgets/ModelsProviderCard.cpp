/*
 * Lays out one provider's card and updates it in place. The constructor builds a header and a body
 * from `m_card`; `makeBody` records the widgets of each window column in `m_columns`, and
 * `fillColumn` writes a window's figures into them. `setCard` reuses those widgets while the
 * column titles stay the same and otherwise has the body built anew. `m_columns` therefore has to
 * match `m_card.columns` index by index.
 */
#include "Tallyvane/Models/Widgets/ModelsProviderCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/LayoutClearing.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuGraphics.h"
#include "Tallyvane/Kit/MeterBarColour.h"
#include "Tallyvane/Kit/PointFont.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/Models/Widgets/ProviderLogoAssets.h"

namespace tallyvane {

namespace {

constexpr int kLogoSide = 16;

// The logo as a template image: its shape in the text colour.
QPixmap tintedLogo(const QImage& logo, const QColor& color, qreal pixelRatio)
{
    // The image is sized in device pixels: at a ratio of 2 the 16 point side takes 32 pixels. With
    // the ratio set on the image, the painter below still works in points.
    QImage tinted(QSize(kLogoSide, kLogoSide) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(pixelRatio);
    // A new QImage has uninitialised pixels; the tint relies on everything outside the logo having
    // zero alpha.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kLogoSide, kLogoSide), logo);
    // SourceIn keeps the colour only where the logo has already been drawn, scaled by its alpha,
    // so the logo's own colours vanish and its soft edges remain.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, kLogoSide, kLogoSide), color);
    // The painter has to be finished with the image before it is converted.
    painter.end();
    return QPixmap::fromImage(tinted);
}

} // namespace

// `m_card` is set before the body of the constructor runs, as `cardHeader`, `makeBody` and
// `applyOpacity` all read from it.
ModelsProviderCard::ModelsProviderCard(const ModelsMenuCard::Card& card, QWidget* parent)
    : RoundedPanel({ .radius = 9, .fill = [] { return primaryAt(0.05f); }, .border = {}, .borderWidth = 0 }, parent)
    , m_card(card)
{
    setObjectName(QString::fromStdString("card." + card.kind.rawValue));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(9);
    column->addWidget(cardHeader());
    m_body = makeBody();
    column->addWidget(m_body);
    applyOpacity();
}

void ModelsProviderCard::setCard(const ModelsMenuCard::Card& card)
{
    // An unchanged card costs nothing on a periodic reload.
    if (card == m_card)
        return;
    // Titles, not labels or figures, decide whether the columns are the same, so a changed label
    // is simply written into its existing widget. Order counts too: the same titles in another
    // order rebuild the body.
    const auto titles = [](const ModelsMenuCard::Card& of) {
        std::vector<std::string> list;
        for (const auto& window : of.columns)
            list.push_back(window.title);
        return list;
    };
    // Compared before `m_card` is overwritten, or the new card would be compared with itself.
    const bool sameColumns = titles(card) == titles(m_card);
    m_card = card;
    m_name->setText(QString::fromStdString(m_card.title));
    m_chip->setText(QString::fromStdString(m_card.chip.text));
    m_chip->setTone(m_card.chip.tone);
    if (sameColumns) {
        // Null when the body has columns. Two empty column lists also count as the same, and then
        // this text is the only thing in the body to update.
        if (m_emptyText)
            m_emptyText->setText(QString::fromStdString(m_card.emptyText));
        // Equal title lists have equal lengths, so index `i` is valid in both vectors.
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            fillColumn(m_columns[i], m_card.columns[i]);
    } else {
        // `makeBody` also resets `m_columns` and `m_emptyText`, which until then point at widgets
        // of the old body.
        replaceInLayout(*layout(), m_body, makeBody());
    }
    applyOpacity();
}

// An opacity of 1 or more uses no effect at all, which spares the card the offscreen drawing an
// effect brings. Removing it with a null pointer makes Qt delete it, so the next dimming creates
// another; while the card stays dimmed, the existing one is only adjusted.
void ModelsProviderCard::applyOpacity()
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (m_card.opacity >= 1) {
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_card.opacity);
}

QWidget* ModelsProviderCard::cardHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    // Every Claude account shows the Claude logo.
    if (const QImage* logo = providerLogo(ModelKind { m_card.kind.provider() })) {
        // The palette callback keeps `logo` as a pointer, so the image has to outlive this label.
        // Without a logo the row starts with the name.
        auto* mark = new QLabel(header);
        mark->setObjectName(QStringLiteral("logo"));
        mark->setFixedSize(kLogoSide, kLogoSide);
        // Drawn in the text colour, so drawn again when the palette changes.
        PaletteFollower::follow(*mark, PaletteFollower::Aspect::symbol, [mark, logo] {
            mark->setPixmap(tintedLogo(*logo, TextStyles::color(Tone::primary), mark->devicePixelRatioF()));
        });
        row->addWidget(mark);
    }
    m_name = TextStyles::plainLabel(QString::fromStdString(m_card.title), header);
    TextStyles::apply(*m_name, TextStyle::callout, Tone::primary, QFont::DemiBold);
    m_name->setObjectName(QStringLiteral("name"));
    row->addWidget(m_name);
    row->addStretch(1);
    m_chip = new MenuChip(QString::fromStdString(m_card.chip.text), m_card.chip.tone, header);
    m_chip->setObjectName(QStringLiteral("chip"));
    row->addWidget(m_chip);
    return header;
}

// The waiting text, or the window columns side by side.
QWidget* ModelsProviderCard::makeBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("windows"));
    // Both are cleared first because only one branch below sets its own: the waiting text leaves
    // `m_columns` empty, and columns leave `m_emptyText` null.
    m_emptyText = nullptr;
    m_columns.clear();
    if (m_card.columns.empty()) {
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        m_emptyText = TextStyles::styledLabel(m_card.emptyText, TextStyle::caption, Tone::secondary, body);
        column->addWidget(m_emptyText);
    } else {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        // Each column gets the same stretch, and `makeColumn` appends its parts to `m_columns` in
        // this order, which `setCard` relies on.
        for (const auto& window : m_card.columns)
            row->addWidget(makeColumn(window, body), 1, Qt::AlignTop);
    }
    return body;
}

QWidget* ModelsProviderCard::makeColumn(const ModelsMenuCard::Column& window, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromStdString("window." + window.title));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // 7 points between the lines; the bar's marker room comes out of the two gaps beside it.
    column->setSpacing(0);
    constexpr int besideBar = MenuMeterBar::spacingBeside(7);

    // Filled in two places: `windowHeading` sets the label and percentage, the lines below the bar
    // and the reset texts. All five must be set before `fillColumn` dereferences them.
    ColumnParts parts {};
    column->addLayout(windowHeading(window, box, parts));
    column->addSpacing(besideBar);

    // Room for a marker whether or not this reading has one: a later one must not shift the card.
    const NamedColor& colour = ModelWindowStyle::color(m_card.kind);
    parts.bar = new MenuMeterBar(window.fraction, colour, window.marker, 5, box);
    parts.bar->reserveMarkerRoom();
    followFillColour(*parts.bar, colour);
    column->addWidget(parts.bar);
    column->addSpacing(besideBar);

    auto* reset = new QHBoxLayout;
    reset->setSpacing(4);
    parts.resetLeft = TextStyles::styledLabel(window.reset.left, TextStyle::caption, Tone::secondary, box);
    reset->addWidget(parts.resetLeft);
    reset->addStretch(1);
    parts.resetTrailing = TextStyles::styledLabel(window.reset.trailing, TextStyle::caption, Tone::secondary, box);
    reset->addWidget(parts.resetTrailing);
    column->addLayout(reset);
    // Repeats the texts given at construction but also sets the bar's tooltip, which is set
    // nowhere else. First showing and later updates thus share one path.
    fillColumn(parts, window);
    m_columns.push_back(parts);
    return box;
}

// The window's label and its percentage, on one baseline.
QHBoxLayout* ModelsProviderCard::windowHeading(const ModelsMenuCard::Column& window, QWidget* box, ColumnParts& parts)
{
    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    parts.label = TextStyles::styledLabel(window.label, TextStyle::caption, Tone::secondary, box);
    heading->addWidget(parts.label);
    // The stretch pushes the percentage to the right edge, so its changing width does not move the
    // label.
    heading->addStretch(1);
    parts.percent = TextStyles::plainLabel(QString::fromStdString(window.percent), box);
    parts.percent->setFont(PointFont::font(20, QFont::DemiBold));
    parts.percent->setObjectName(QStringLiteral("percent"));
    heading->addWidget(parts.percent);
    BaselineLabels::align(*heading, { parts.label, parts.percent });
    return heading;
}

// Writes to existing widgets only and creates none. A figure added to a column needs a line here,
// or it would keep its first value while the card is reused.
void ModelsProviderCard::fillColumn(const ColumnParts& parts, const ModelsMenuCard::Column& window)
{
    parts.label->setText(QString::fromStdString(window.label));
    parts.percent->setText(QString::fromStdString(window.percent));
    parts.bar->setFill(window.fraction, window.marker);
    parts.bar->setToolTip(TextStyles::plainToolTip(QString::fromStdString(window.help)));
    parts.resetLeft->setText(QString::fromStdString(window.reset.left));
    parts.resetTrailing->setText(QString::fromStdString(window.reset.trailing));
}

} // namespace tallyvane
