/*
 * Draws a capacity card as a single button. The constructor builds the fixed parts, the figure,
 * the status and a closing stretch, and leaves the rest to setCard(), which later updates use too.
 * setCard() remakes the header only for another provider and the lines below the status only when
 * lineShape() differs; otherwise it just writes new texts. lines(), lineShape() and placeLines()
 * have to agree on number and order, since texts are matched to labels by index.
 */
#include "Tallyvane/Models/Plots/ModelCapacityCardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Tallyvane/Kit/AccessibleElement.h"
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
    // Covers the logo and name inside too, so a press on them reaches the button.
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
    TextStyles::applyColor(*name, ModelWindowStyle::color(card.item.kind));
    layout->addWidget(name);
    layout->addStretch(1);
    return row;
}

} // namespace

ModelCapacityCardView::ModelCapacityCardView(ModelCapacityButton card, QWidget* parent)
    : QAbstractButton(parent)
{
    // Read as one button whose name and description stand for the labels inside; the selection
    // is a state of it, not a check box the reader could toggle.
    AccessibleElement::combine(*this);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action is looked up at the click, so setCard() can change it without a new
        // connection; a card without one does nothing.
        if (m_card.action)
            m_card.action();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(5);
    m_figure = capacityLabel({}, TextStyle::body, Tone::primary, this);
    m_figure->setFont(PointFont::font(26, QFont::DemiBold));
    layout->addWidget(m_figure);
    m_status = capacityLabel({}, TextStyle::caption, Tone::primary, this);
    layout->addWidget(m_status);
    layout->addStretch(1);
    // Comes last, because it inserts the header above the figure and status and writes to both
    // labels.
    setCard(std::move(card));
}

std::vector<std::string> ModelCapacityCardView::lines() const
{
    std::vector<std::string> result;
    for (const auto& limit : m_card.limits()) {
        result.push_back(limit.window);
        result.push_back(limit.countdown);
    }
    // checked() needs a ready card and reason() one that is not, so at most one of the two is
    // added.
    if (const auto checked = m_card.checked())
        result.push_back(*checked);
    if (const auto reason = m_card.reason())
        result.push_back(*reason);
    return result;
}

// 0: a limit (its window and countdown lines), 1: the check time, 2: the reason.
std::vector<int> ModelCapacityCardView::lineShape() const
{
    // Two limits and a check time give {0, 0, 1}, which stands for five lines of text.
    std::vector<int> shape(m_card.limits().size(), 0);
    if (m_card.checked())
        shape.push_back(1);
    if (m_card.reason())
        shape.push_back(2);
    return shape;
}

void ModelCapacityCardView::placeLines()
{
    // Deleting a stack deletes its two labels, and a lone label is its own block, so m_lines is
    // only cleared; deleting its labels as well would free them twice.
    for (auto* block : m_lineBlocks)
        delete block;
    m_lineBlocks.clear();
    m_lines.clear();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // After the header, the figure and the status.
    int index = 3;
    const auto place = [&](QWidget* block) {
        layout->insertWidget(index++, block);
        m_lineBlocks.push_back(block);
        // A child made after its parent was shown starts hidden; before that, showing the card
        // shows it.
        if (isVisible())
            block->show();
    };
    for (const int kind : m_shape) {
        if (kind != 0) {
            m_lines.push_back(
                capacityLabel({}, kind == 1 ? TextStyle::caption2 : TextStyle::caption, Tone::secondary, this));
            place(m_lines.back());
            continue;
        }
        // A limit's window and countdown stay together, closer than the card's own lines.
        auto* stack = new QWidget(this);
        stack->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* column = new QVBoxLayout(stack);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (int line = 0; line < 2; ++line) {
            m_lines.push_back(capacityLabel({}, TextStyle::caption, Tone::secondary, stack));
            column->addWidget(m_lines.back());
        }
        place(stack);
    }
}

void ModelCapacityCardView::setCard(ModelCapacityButton card)
{
    // Compared before m_card is overwritten. The null test comes first because on the first call
    // there is no header and m_card has not been given a card yet.
    const bool sameKind = m_header && card.item.kind == m_card.item.kind;
    m_card = std::move(card);
    AccessibleElement::setSelected(*this, m_card.selected);
    setToolTip(TextStyles::plainToolTip(QString::fromStdString(m_card.toolTip())));
    setAccessibleName(QString::fromStdString(m_card.accessibilityLabel()));
    setAccessibleDescription(QString::fromStdString(m_card.accessibilityValue()));
    if (!sameKind) {
        // Deleting the widget also takes it out of the layout, so the new header at index 0 leaves
        // the other positions as they were.
        delete m_header;
        m_header = headerRow(m_card, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_header);
        if (isVisible())
            m_header->show();
    }
    const auto set = [](QLabel& label, const std::string& text) {
        const QString shown = QString::fromStdString(text);
        if (label.text() != shown)
            label.setText(shown);
    };
    set(*m_figure, m_card.figure());
    set(*m_status, m_card.status());
    // Runs after the header is in place, because placeLines() counts it in its starting index.
    if (auto shape = lineShape(); shape != m_shape) {
        m_shape = std::move(shape);
        placeLines();
    }
    const auto texts = lines();
    // m_lines has one label per text by now: both follow from the same m_card, two for each limit
    // and one for the check time or the reason.
    for (std::size_t i = 0; i < texts.size(); ++i)
        set(*m_lines[i], texts[i]);
    update();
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
    // The pen is centred on the path, so the rectangle is drawn in by half the width: 1 for a
    // selected card's border of 2, which would otherwise be cut at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.setPen(QPen(border, width));
    painter.drawPath(path);
}

} // namespace tallyvane
