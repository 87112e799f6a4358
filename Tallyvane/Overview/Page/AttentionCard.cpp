/*
 * Shows the attention items as rows under a fixed header and passes button presses to the callback
 * given at construction. Each briefing enters through `setBrief`, which either refreshes the
 * existing rows or has `buildRows` replace the box that holds them. Both paths use `showItem` for
 * tag and texts and `showActions` for buttons, and `m_rows` keeps pointers to the widgets in the
 * order of the items.
 */
#include "Tallyvane/Overview/Page/AttentionCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/DashboardParts.h"
#include "Tallyvane/Overview/Page/OverviewSectionTexts.h"
#include "Tallyvane/Overview/Page/StateTag.h"

namespace tallyvane {

namespace {

QFrame* divider(QWidget* parent)
{
    QFrame* line = DashboardParts::divider(parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

AttentionCard::AttentionCard(const OverviewBriefing& brief, const BriefingTimeText& time, Act act, QWidget* parent)
    : RoundedPanel({ .radius = 12, .fill = [] { return primaryAt(0.05F); }, .border = {}, .borderWidth = 1 }, parent)
    , m_act(std::move(act))
{
    setAccessibleName(QStringLiteral("Needs attention"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 4);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 12, 0, 12);
    m_title = TextStyles::plainLabel(QString(), this);
    TextStyles::apply(*m_title, TextStyle::title3, Tone::primary, QFont::DemiBold);
    header->addWidget(m_title);
    header->addStretch(1);
    m_subtitle = TextStyles::plainLabel(QString(), this);
    TextStyles::apply(*m_subtitle, TextStyle::callout, Tone::secondary);
    header->addWidget(m_subtitle);
    BaselineLabels::align(*header, { m_title, m_subtitle });
    column->addLayout(header);
    // Comes last because it writes into the header labels, appends the rows box to the card's
    // layout and copies `m_act` into the buttons.
    setBrief(brief, time);
}

void AttentionCard::setBrief(const OverviewBriefing& brief, const BriefingTimeText& time)
{
    m_title->setText(QString::fromStdString(OverviewSectionTexts::attentionTitle(brief.attention.size())));
    m_subtitle->setText(QString::fromStdString(OverviewSectionTexts::attentionSubtitle(brief, time)));
    // The null check matters for a first briefing without items: both sizes are 0, so comparing
    // them alone would never build the "Nothing needs you" line.
    if (!m_rowsBox || brief.attention.size() != m_rows.size()) {
        buildRows(brief.attention);
        return;
    }
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        const auto& item = brief.attention[index];
        Row& row = m_rows[index];
        showItem(item, row);
        // Unchanged actions leave the buttons alone, so a button that has the keyboard focus or is
        // held down survives the refresh.
        if (item.actions != row.actions)
            showActions(item.actions, row);
    }
}

// Hides an empty detail so that it takes no room under the title. The accessible name joins both
// texts, "Disk nearly full, 3 GB left", and is the title alone without a detail.
void AttentionCard::showItem(const OverviewBriefing::Attention& item, Row& parts)
{
    parts.tag->setTone(item.tone);
    parts.title->setText(QString::fromStdString(item.title));
    parts.detail->setText(QString::fromStdString(item.detail));
    parts.detail->setVisible(!item.detail.empty());
    parts.row->setAccessibleName(
        QString::fromStdString(item.title + (item.detail.empty() ? std::string() : ", " + item.detail)));
}

// The buttons follow the texts in the row, 14 points apart as the row's parts are.
void AttentionCard::showActions(const std::vector<OverviewBriefing::Attention::Action>& actions, Row& parts) const
{
    // Deleting a button at once also takes it out of the row's layout, so the new buttons line up
    // directly after the texts.
    for (QPushButton* button : parts.buttons)
        delete button;
    parts.buttons.clear();
    for (const auto& action : actions) {
        auto* button = new QPushButton(TextStyles::plainButtonText(QString::fromStdString(action.label)), parts.row);
        // The handler holds its own copies of the callback and the action, so it depends neither
        // on the briefing, which may be gone by the time of the press, nor on where the `Row` is
        // stored.
        QObject::connect(button, &QPushButton::clicked, parts.row, [act = m_act, action] { act(action); });
        parts.row->layout()->addWidget(button);
        parts.buttons.push_back(button);
    }
    // Kept for the comparison in `setBrief`, which decides whether the next briefing needs new
    // buttons.
    parts.actions = actions;
}

void AttentionCard::buildRows(const std::vector<OverviewBriefing::Attention>& items)
{
    // Deleting the box destroys every row inside it, so the pointers in `m_rows` must be dropped
    // along with it. On the first call the box is null and the delete does nothing. The new box
    // goes to the end of the card's layout, which puts it below the header again.
    delete m_rowsBox;
    m_rows.clear();
    m_rowsBox = new QWidget(this);
    auto* column = new QVBoxLayout(m_rowsBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(m_rowsBox);

    if (items.empty()) {
        column->addWidget(divider(m_rowsBox));
        auto* calm = new QHBoxLayout;
        calm->setContentsMargins(0, 12, 0, 12);
        calm->setSpacing(6);
        auto* mark = new QLabel(m_rowsBox);
        Symbols::showTinted(
            *mark, "checkmark.circle", QSizeF(16, 16), [] { return TextStyles::color(Tone::secondary); });
        calm->addWidget(mark);
        auto* text = TextStyles::plainLabel(QStringLiteral("Nothing needs you right now."), m_rowsBox);
        TextStyles::apply(*text, TextStyle::body, Tone::secondary);
        calm->addWidget(text, 1);
        column->addLayout(calm);
        // `m_rows` stays empty here, so another briefing without items matches in size and leaves
        // this line standing.
        return;
    }
    for (const auto& item : items) {
        column->addWidget(divider(m_rowsBox));
        auto* row = new QWidget(m_rowsBox);
        AccessibleElement::combine(*row);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(14);
        auto* tagFrame = new QWidget(row);
        // The fixed width makes the titles start at the same place in each row, however wide the
        // tag is; the stretch after the tag takes up the rest.
        tagFrame->setFixedWidth(64);
        auto* tagLayout = new QHBoxLayout(tagFrame);
        tagLayout->setContentsMargins(0, 0, 0, 0);
        Row parts;
        parts.row = row;
        parts.tag = new StateTag(item.tone, tagFrame);
        tagLayout->addWidget(parts.tag);
        tagLayout->addStretch(1);
        layout->addWidget(tagFrame);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        parts.title = TextStyles::plainLabel(QString(), row);
        TextStyles::apply(*parts.title, TextStyle::headline);
        parts.title->setWordWrap(true);
        texts->addWidget(parts.title);
        parts.detail = TextStyles::plainLabel(QString(), row);
        TextStyles::apply(*parts.detail, TextStyle::callout, Tone::secondary);
        parts.detail->setWordWrap(true);
        texts->addWidget(parts.detail);
        layout->addLayout(texts, 1);
        // The texts must already be in the row's layout, since `showActions` appends to its end.
        // `parts` is copied into `m_rows` only after this, so the copy includes the buttons and
        // their actions.
        showActions(item.actions, parts);
        showItem(item, parts);
        column->addWidget(row);
        m_rows.push_back(parts);
    }
}

} // namespace tallyvane
