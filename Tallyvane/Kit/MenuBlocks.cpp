/*
 * Supplies the pieces of a menu dropdown: a fixed-width page that stacks blocks and can swap one
 * in place, a titled tile, a pill-shaped chip, a section header and a row of exclusive segments.
 * Widgets passed in for display become children of the piece through its layout. Fonts come from
 * TextStyles, and the chip works out its colours at each paint. A segment's button id is its index
 * in the options, which leads from a click back to the option's value.
 */
#include "Tallyvane/Kit/MenuBlocks.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/MenuDropdown.h"

namespace tallyvane {

MenuDropdownPage::MenuDropdownPage(QWidget* parent)
    : QWidget(parent)
    , m_blocks(new QVBoxLayout(this))
{
    setFixedWidth(MenuDropdown::width);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_blocks->setContentsMargins(
        MenuDropdown::spacing, MenuDropdown::spacing, MenuDropdown::spacing, MenuDropdown::spacing);
    m_blocks->setSpacing(MenuDropdown::spacing);
    m_blocks->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void MenuDropdownPage::addBlock(QWidget* block)
{
    m_blocks->addWidget(block);
}

void MenuDropdownPage::replaceBlock(QPointer<QWidget>& slot, QWidget* fresh)
{
    // An empty slot, or one whose block was already deleted, is not found; the index is then -1
    // and the fresh block is appended at the end.
    const int index = m_blocks->indexOf(slot);
    m_blocks->insertWidget(index, fresh);
    // Shown now, not on the layout's queued turn: the size measured after a redraw, and the refit
    // it asks for, must count the fresh block.
    fresh->show();
    if (QWidget* old = slot.data()) {
        m_blocks->removeWidget(old);
        old->hide();
        // Deleted only once control is back in the event loop, so a handler of the old block that
        // led here can still finish.
        old->deleteLater();
    }
    slot = fresh;
}

MenuTile::MenuTile(const QString& title, QWidget* content, std::function<QColor()> titleColor, QWidget* parent)
    : RoundedPanel({ 9, [] { return primaryAt(0.05f); }, {}, 1 }, parent)
    , m_title(TextStyles::plainLabel(title, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_title->setFont(TextStyles::font(TextStyle::caption));
    TextStyles::applyColor(*m_title, std::move(titleColor));
    layout->addWidget(m_title);
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    keepImage();
}

MenuChip::MenuChip(const QString& text, ChipTone tone, QWidget* parent)
    : QLabel(parent)
    , m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A repaint is enough, as the size hint depends on the text and font but not on the tone.
void MenuChip::setTone(ChipTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

QSize MenuChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Matches the insets of the painted text, 7 at each side and 2 above and below: a text 30 wide
    // and 15 high gives a chip of 44 by 19, whose ends are then rounded with a radius of 9.5.
    return { metrics.horizontalAdvance(text()) + 14, metrics.height() + 4 };
}

void MenuChip::paintEvent(QPaintEvent*)
{
    const auto colors
        = MenuKitRules::chipColors(m_tone, TextStyles::color(Tone::primary), palette().color(QPalette::Window));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    const QRectF bounds(rect());
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.setPen(colors.foreground);
    painter.setFont(font());
    painter.drawText(bounds.adjusted(7, 2, -7, -2), Qt::AlignCenter, text());
}

MenuSectionHeader::MenuSectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(TextStyles::plainLabel(title, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TextStyles::apply(*m_title, TextStyle::callout, Tone::primary, QFont::DemiBold);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    // Pushes the trailing widget, if there is one, to the right edge.
    layout->addStretch(1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
}

MenuSegments::MenuSegments(std::vector<Option> options, const std::string& selection,
    std::function<void(std::string)> onSelect, int width, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_group(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFixedWidth(width);
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        auto* segment = new QToolButton(this);
        segment->setText(TextStyles::plainButtonText(QString::fromStdString(m_options[i].second)));
        segment->setCheckable(true);
        segment->setFont(TextStyles::font(TextStyle::caption));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(segment, int(i));
        layout->addWidget(segment);
    }
    setSelection(selection);
    // idClicked comes from clicks and not from setChecked(), so setSelection() does not call
    // onSelect.
    connect(m_group, &QButtonGroup::idClicked, this, [this, onSelect = std::move(onSelect)](int id) {
        if (onSelect && id >= 0 && std::size_t(id) < m_options.size())
            onSelect(m_options[std::size_t(id)].first);
    });
}

// The button group is exclusive: unchecking its checked button is refused, and checking another
// one releases it. Going from the first of three to the third, the first stays checked until the
// third is set. A value that matches no option leaves the selection as it was.
void MenuSegments::setSelection(const std::string& value)
{
    for (std::size_t i = 0; i < m_options.size(); ++i)
        m_group->button(int(i))->setChecked(m_options[i].first == value);
}

} // namespace tallyvane
