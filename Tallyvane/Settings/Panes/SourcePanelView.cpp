/*
 * Shows a list of panel lines as a column of widgets and updates it with as few changes as it can.
 * setLines() compares the new styles with the old, keeps the rows that match at both ends,
 * rebuilds those between and then refreshes the texts. Rows and lines have the same count and
 * order after each call, and openLink() depends on that to find the address for a pressed link.
 */
#include "Tallyvane/Settings/Panes/SourcePanelView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"

namespace tallyvane {

namespace {

QString panelText(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool isLink(PanelLine::Style style)
{
    return style == PanelLine::Style::link || style == PanelLine::Style::markedLink;
}

} // namespace

SourcePanelView::SourcePanelView(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
}

void SourcePanelView::setLines(std::vector<PanelLine> lines)
{
    // Compares text, style and address, so a refresh that brings the same lines touches no widget.
    if (lines == m_lines)
        return;
    m_lines = std::move(lines);
    // The lines that keep their style at the start and at the end keep their widgets, so a line
    // coming or going between them (a source's problem) leaves the others, the link too, as they are.
    const std::size_t oldCount = m_rows.size();
    const std::size_t newCount = m_lines.size();
    // For old styles secondary, caption, link and new styles secondary, caption, secondary, link,
    // head stops at 2 and tail at 1. Nothing is deleted, and one row is made at index 2.
    std::size_t head = 0;
    while (head < std::min(oldCount, newCount) && m_rows[head].style == m_lines[head].style)
        ++head;
    std::size_t tail = 0;
    // Taking head off the limit keeps the two runs from overlapping; otherwise a row of the
    // shorter list could be kept twice.
    while (tail < std::min(oldCount, newCount) - head
        && m_rows[oldCount - 1 - tail].style == m_lines[newCount - 1 - tail].style)
        ++tail;
    std::vector<Row> rows(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(head));
    // Deleting a widget also takes it out of the column, so the kept tail moves up behind the
    // head. A marked link's row takes its mark and button with it.
    for (std::size_t i = head; i < oldCount - tail; ++i)
        delete m_rows[i].widget;
    for (std::size_t i = head; i < newCount - tail; ++i) {
        // Texts take the row's width and wrap; links stay as wide as their words.
        rows.push_back(lineRow(m_lines[i]));
        const auto alignment = isLink(m_lines[i].style) ? Qt::Alignment(Qt::AlignLeft) : Qt::Alignment();
        // The rows before i are already in place and the tail follows, so the line's index is also
        // its place in the column. Inserting makes this view the widget's parent.
        m_column->insertWidget(int(i), rows.back().widget, 0, alignment);
    }
    rows.insert(rows.end(), m_rows.end() - std::ptrdiff_t(tail), m_rows.end());
    m_rows = std::move(rows);
    // A kept row matched by style alone and may still show its old text. Only texts that differ
    // are set, which leaves the other widgets untouched.
    for (std::size_t i = 0; i < newCount; ++i) {
        const auto text = panelText(m_lines[i].text);
        if (const auto* label = m_rows[i].label; label && label->text() != text)
            m_rows[i].label->setText(text);
        // The button holds the text as plainButtonText() returned it, so the comparison needs the
        // same form; the raw text could differ on every pass.
        if (const auto* link = m_rows[i].link; link && link->text() != TextStyles::plainButtonText(text))
            m_rows[i].link->setText(TextStyles::plainButtonText(text));
    }
}

QPushButton* SourcePanelView::panelLink(const PanelLine& line)
{
    auto* link = new QPushButton(TextStyles::plainButtonText(panelText(line.text)));
    link->setObjectName(QStringLiteral("panelLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(TextStyles::font(TextStyle::caption));
    link->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border: none; text-align: left; }"));
    TextStyles::applyColor(*link, QPalette::Link);
    // The address is the one the line holds at the click.
    connect(link, &QPushButton::clicked, this, [this, link] { openLink(link); });
    return link;
}

void SourcePanelView::openLink(const QPushButton* link) const
{
    // Goes by the button's index in the rows to the line at the same index. A link kept across
    // setLines() therefore opens the new address, though its button was never told about it.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].link == link)
            WebLink::open(m_lines[i].url);
}

SourcePanelView::Row SourcePanelView::lineRow(const PanelLine& line)
{
    using Style = PanelLine::Style;
    if (line.style == Style::link) {
        auto* link = panelLink(line);
        return { line.style, link, nullptr, link };
    }
    if (line.style == Style::markedLink) {
        // The provider's mark is its name in medium weight: the panel loads nothing from the network.
        auto* row = new QWidget;
        // The mark and the link become children of `row`, so the row is the only widget the column
        // has to hold and delete.
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* mark = TextStyles::plainLabel(QStringLiteral("Apple Weather"), row);
        TextStyles::apply(*mark, TextStyle::body, Tone::primary, QFont::Medium);
        mark->setFixedWidth(110);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
        auto* link = panelLink(line);
        layout->addWidget(link, 0, Qt::AlignVCenter);
        // The label field stays null although the row has a text: setLines() writes the line's
        // text into that field's label and would overwrite the mark.
        return { line.style, row, nullptr, link };
    }
    auto* label = TextStyles::plainLabel(panelText(line.text), nullptr);
    label->setWordWrap(true);
    // As tall as the wrapped lines need at the row's width: never cut short.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The flag has to be set on the new policy, as it replaces the one word wrap had changed.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    switch (line.style) {
    case Style::title:
        TextStyles::apply(*label, TextStyle::body, Tone::primary, QFont::Medium);
        break;
    case Style::secondary:
        TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
        break;
    case Style::report: {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed face comes with a size of its own; it takes the caption's so that the
        // report matches the lines around it.
        mono.setPointSizeF(TextStyles::font(TextStyle::caption).pointSizeF());
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        break;
    }
    // Only the caption style gets here, since both link styles have returned above. A style added
    // later would be drawn as a caption until it has a case.
    default:
        TextStyles::apply(*label, TextStyle::caption);
        break;
    }
    return { line.style, label, label, nullptr };
}

} // namespace tallyvane
