/*
 * Builds insight cards, an info button with a popover, and titled sections around content the
 * caller supplies. insightCardList makes a card per answer; later showAnswersInCards hands new
 * answers to those cards through setAnswer if the ids still match, and otherwise returns false.
 * Within a card, FittingHeadline derives its font size, its height and its painted lines from the
 * same wrapping routine, so the space the layout reserves agrees with what is drawn.
 * InsightSection creates an InsightInfoButton only when it is given an explanation.
 */
#include "Tallyvane/Kit/InsightBlocks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Kit/AccessibleElement.h"

namespace tallyvane {

namespace {

// Shared by InsightCard and InsightSection so that both look alike. The tints are functions, so a
// colour is worked out when asked for, not fixed here.
RoundedPanel::Style insightCardStyle()
{
    return { 10, [] { return secondaryAt(0.06f); }, [] { return secondaryAt(0.14f); }, 1 };
}

// A headline wraps onto at most two lines; one that two lines cannot hold shrinks to at most 85 %
// before its second line is cut with "…". A word wider than the card breaks within itself. The
// label keeps the whole text (for screen readers), and a cut one gives it in its tooltip.
class FittingHeadline : public QLabel {
public:
    FittingHeadline(const QString& text, QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        m_fullSize = font().pointSizeF();
        setFullText(text);
    }

    // The base font must be sized in points: pointSizeF() is -1 for a font sized in pixels, and
    // every fitted size is a fraction of it. m_fullSize has to be set before fit() reads it.
    void setBaseFont(const QFont& base)
    {
        setFont(base);
        m_fullSize = base.pointSizeF();
        fit();
    }

    void setFullText(const QString& text)
    {
        setText(text);
        fit();
    }

    // The largest size from the full one down to 85 % that keeps the text within two lines.
    void fit()
    {
        const int room = std::max(contentsRect().width(), 1);
        const QFont fitted = fittedFont(room);
        if (fitted.pointSizeF() != font().pointSizeF())
            setFont(fitted);
        // More than two lines at the fitted size means that even 85 % was too large, so the
        // painted text is cut. Otherwise the empty string removes a tooltip left from a narrower
        // width.
        setToolTip(lineCount(fitted, room) > kLines ? text() : QString());
        // The layout asks again for the height of the lines at the width given.
        updateGeometry();
    }

    // It asks for its whole text on one line but gives way to the card's width, wrapping.
    QSize sizeHint() const override
    {
        // Fitting to the widest a widget can be yields the full size, so the hint does not shrink
        // along with the font currently set and the headline can grow back when there is room.
        const QFontMetrics metrics(fittedFont(QWIDGETSIZE_MAX));
        const QMargins margins = contentsMargins();
        return { metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 1,
            metrics.lineSpacing() + margins.top() + margins.bottom() };
    }
    QSize minimumSizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, fontMetrics().lineSpacing() };
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const int room = std::max(width - margins.left() - margins.right(), 1);
        const QFont fitted = fittedFont(room);
        // Lines past the second are not counted because they are not painted: a text of three
        // lines with a line spacing of 20 and no margins gets 2 * 20 = 40.
        return std::min(lineCount(fitted, room), kLines) * QFontMetrics(fitted).lineSpacing() + margins.top()
            + margins.bottom();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // An enabled headline uses the active colours even in an inactive window, so its tone
        // stays the same when the window loses focus.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QRect area = contentsRect();
        const QFontMetrics metrics(font());
        const auto lines = wrapped(font(), area.width());
        for (int i = 0; i < int(lines.size()) && i < kLines; ++i) {
            QString shown = lines[std::size_t(i)];
            // The second line alone fits the width and would get no "…". Joined with all the lines
            // after it, it is too wide, and the elision then cuts it at the right edge.
            if (i == kLines - 1 && int(lines.size()) > kLines)
                shown = metrics.elidedText(
                    QStringList(lines.begin() + i, lines.end()).join(QString()), Qt::ElideRight, area.width());
            // drawText takes the baseline, hence the ascent: with an ascent of 15 and a spacing of
            // 20 the second baseline lies 35 below the top. Trimming drops the space a wrapped
            // line ends with.
            painter.drawText(
                QPointF(area.left(), area.top() + i * metrics.lineSpacing() + metrics.ascent()), shown.trimmed());
        }
    }

private:
    static constexpr int kLines = 2;

    // The text broken into lines of at most `room`: at spaces, and within a word wider than the room.
    std::vector<QString> wrapped(const QFont& font, int room) const
    {
        QTextLayout layout(text(), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<QString> lines;
        layout.beginLayout();
        // Each line needs its width set before its length is read or the next line is created,
        // since the next one starts where this one ended.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            lines.push_back(text().mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        return lines;
    }
    int lineCount(const QFont& font, int room) const { return int(wrapped(font, room).size()); }

    QFont fittedFont(int room) const
    {
        QFont fitted = font();
        // Tries 100, 95, 90 and 85 %, so 20 points become 20, 19, 18 and 17. Repeated subtraction
        // lands a hair below 0.85, and without the tolerance the last step would be skipped. If no
        // size fits, the 85 % one is returned.
        for (double scale = 1.0; scale >= 0.85 - 1e-9; scale -= 0.05) {
            fitted.setPointSizeF(m_fullSize * scale);
            if (lineCount(fitted, room) <= kLines)
                break;
        }
        return fitted;
    }

    // The unshrunk size each fit starts from; font() may already hold a reduced one, and scaling
    // that would shrink the headline further at every resize.
    double m_fullSize = 0;
};

} // namespace

QColor insightHeadlineColor(InsightAnswer::Tone tone)
{
    switch (tone) {
    case InsightAnswer::Tone::good:
        return textColor(SystemColor::green);
    case InsightAnswer::Tone::warning:
        return textColor(SystemColor::orange);
    case InsightAnswer::Tone::neutral:
        break;
    }
    return TextStyles::color(Tone::primary);
}

std::vector<InsightCard*> insightCardList(const std::vector<InsightAnswer>& answers, QWidget* parent)
{
    std::vector<InsightCard*> cards;
    for (const auto& answer : answers) {
        auto* card = new InsightCard(answer, parent);
        // Replaces the Expanding height policy set by the card's constructor: with Minimum the
        // layout does not squeeze a card below the height it asks for.
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        cards.push_back(card);
    }
    return cards;
}

bool showAnswersInCards(const std::vector<InsightCard*>& cards, const std::vector<InsightAnswer>& answers)
{
    // The whole list is compared before the first card changes, so a false result leaves no card
    // half updated. A different number of answers, or the same ones in another order, also gives
    // false.
    if (!std::ranges::equal(
            cards, answers, {}, [](const InsightCard* card) { return card->answer().id(); }, &InsightAnswer::id))
        return false;
    for (std::size_t i = 0; i < cards.size(); ++i)
        cards[i]->setAnswer(answers[i]);
    return true;
}

InsightCard::InsightCard(const InsightAnswer& answer, QWidget* parent)
    : RoundedPanel(insightCardStyle(), parent)
    , m_question(TextStyles::plainLabel(QString::fromStdString(answer.question).toUpper(), this))
    , m_detail(TextStyles::plainLabel(QString::fromStdString(answer.detail), this))
    , m_answer(answer)
{
    AccessibleElement::combine(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(4);
    // Left-aligned at their own widths; a trailing stretch, not a top alignment, keeps the labels
    // at the top, so a headline's second line still counts in the card's height.
    layout->setAlignment(Qt::AlignLeft);
    QFont questionFont = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    questionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_question->setFont(questionFont);
    TextStyles::applyColor(*m_question, Tone::secondary);
    auto* headline = new FittingHeadline(QString::fromStdString(answer.headline), this);
    headline->setBaseFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    // The tone is captured by value, so the colour function does not depend on the caller's answer
    // staying alive.
    TextStyles::applyColor(*headline, [tone = answer.tone] { return insightHeadlineColor(tone); });
    m_headline = headline;
    TextStyles::apply(*m_detail, TextStyle::callout, Tone::secondary);
    m_detail->setWordWrap(true);
    layout->addWidget(m_question);
    layout->addWidget(m_headline);
    layout->addWidget(m_detail);
    layout->addStretch(1);
    setAccessibleName(
        QStringList { m_question->text(), headline->text(), m_detail->text() }.join(QStringLiteral(", ")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void InsightCard::setAnswer(const InsightAnswer& answer)
{
    if (answer == m_answer)
        return;
    // Leaves a label alone when its text is unchanged, which spares the layout another pass.
    const auto text = [](QLabel& label, const QString& value) {
        if (label.text() != value)
            label.setText(value);
    };
    text(*m_question, QString::fromStdString(answer.question).toUpper());
    text(*m_detail, QString::fromStdString(answer.detail));
    // The member is a plain QLabel pointer because FittingHeadline is known only in this source
    // file. The cast is valid since the constructor stores nothing else there.
    auto* headline = static_cast<FittingHeadline*>(m_headline);
    if (answer.headline != m_answer.headline)
        headline->setFullText(QString::fromStdString(answer.headline));
    if (answer.tone != m_answer.tone)
        TextStyles::applyColor(*m_headline, [tone = answer.tone] { return insightHeadlineColor(tone); });
    setAccessibleName(
        QStringList { m_question->text(), headline->text(), m_detail->text() }.join(QStringLiteral(", ")));
    // Stored last, because the headline and tone checks above compare with the answer shown until
    // now.
    m_answer = answer;
}

// The popover is a window of its own through Qt::Popup, yet as a child it is deleted with the
// button. It must stay declared before m_popoverText, which takes it as parent during
// initialisation.
InsightInfoButton::InsightInfoButton(const QString& text, QWidget* parent)
    : QToolButton(parent)
    , m_popover(new QFrame(this, Qt::Popup))
    , m_popoverText(TextStyles::plainLabel(text, m_popover))
{
    setAutoRaise(true);
    Symbols::showTinted(*this, "info.circle", QSizeF(14, 14), [] { return TextStyles::color(Tone::secondary); });
    setToolTip(TextStyles::plainToolTip(text));
    setAccessibleName(QStringLiteral("About this section"));
    auto* layout = new QVBoxLayout(m_popover);
    layout->setContentsMargins(14, 14, 14, 14);
    m_popoverText->setWordWrap(true);
    // Wrapped text has no natural width; fixing it lets adjustSize() find the height. With the
    // margins the popover becomes 14 + 320 + 14 = 348 wide.
    m_popoverText->setFixedWidth(320);
    m_popoverText->setFont(TextStyles::font(TextStyle::callout));
    layout->addWidget(m_popoverText);
    connect(this, &QToolButton::clicked, this, &InsightInfoButton::toggle);
}

void InsightInfoButton::setExplanation(const QString& text)
{
    if (m_popoverText->text() == text)
        return;
    m_popoverText->setText(text);
    setToolTip(TextStyles::plainToolTip(text));
    // Only an open popover is resized here, as toggle() measures a closed one each time it opens.
    if (m_popover->isVisible())
        m_popover->adjustSize();
}

bool InsightInfoButton::isShown() const
{
    return m_popover->isVisible();
}

void InsightInfoButton::toggle()
{
    if (m_popover->isVisible()) {
        m_popover->hide();
        return;
    }
    // Sized before it is moved, because centring needs its final width: under a button 20 wide, a
    // popover of 348 starts at 10 - 174 = -164 from the button's left edge.
    m_popover->adjustSize();
    m_popover->move(mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height())));
    m_popover->show();
}

// content must not be null, while accessory may be. Both become children of the section through
// its layouts. Without info or subtitle the matching member stays null, so infoButton() and
// subtitleLabel() can return null.
InsightSection::InsightSection(const QString& title, std::optional<QString> subtitle, std::optional<QString> info,
    QWidget* content, QWidget* accessory, QWidget* parent)
    : RoundedPanel(insightCardStyle(), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titleLabel = TextStyles::plainLabel(title, this);
    TextStyles::apply(*titleLabel, TextStyle::headline);
    header->addWidget(titleLabel, 0, Qt::AlignVCenter);
    if (info) {
        m_info = new InsightInfoButton(*info, this);
        header->addWidget(m_info, 0, Qt::AlignVCenter);
    }
    // Keeps a gap between the two sides of the header when the stretch after it has shrunk to
    // nothing.
    header->addSpacing(8);
    header->addStretch(1);
    if (subtitle) {
        m_subtitle = TextStyles::plainLabel(*subtitle, this);
        TextStyles::apply(*m_subtitle, TextStyle::caption, Tone::secondary);
        header->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    }
    if (accessory)
        header->addWidget(accessory, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tallyvane
