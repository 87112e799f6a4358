/*
 * Builds a set of kit widgets from one string holding both a tag and an ampersand, and checks that
 * it reaches the reader literally. One loop searches each block's labels, buttons and tooltips,
 * applying a different rule to each kind. Hits are counted, so a block where the text turns up
 * nowhere fails too.
 */
#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/ElidedLabel.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/Kit/MenuBlocks.h"
#include "Tallyvane/Kit/MenuFooter.h"

namespace tallyvane {
namespace {

// Outside text that Qt would otherwise take as markup and as a shortcut mark.
const QString kOutside = QStringLiteral("<b>Oslo</b> &Co");

// What a tooltip shows: Qt reads one that looks like markup as markup.
QString shownToolTip(const QString& tip)
{
    QTextDocument document;
    // A raw kOutside counts as rich text here, so it would read back without its bold tags and no
    // longer equal the original.
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// Every label, tooltip and button title of the kit that carries outside text shows it as it reads.
TEST(KitText, OutsideTextIsNeverMarkup)
{
    const std::string outside = kOutside.toStdString();
    std::vector<std::unique_ptr<QWidget>> blocks;
    blocks.emplace_back(new AnalysisSection(kOutside, new QWidget));
    blocks.emplace_back(new AnalysisHeader(kOutside, kOutside));
    blocks.emplace_back(new AnalysisMetric(kOutside, kOutside, kOutside));
    blocks.emplace_back(new AnalysisState(kOutside, true));
    blocks.emplace_back(new InsightCard({ outside, outside, outside, InsightAnswer::Tone::good }));
    blocks.emplace_back(new InsightSection(kOutside, kOutside, kOutside, new QWidget));
    blocks.emplace_back(new MenuTile(kOutside, new QWidget));
    blocks.emplace_back(new MenuChip(kOutside, ChipTone::warn));
    blocks.emplace_back(new MenuSectionHeader(kOutside));
    blocks.emplace_back(new MenuSegments({ { "a", outside }, { "b", "Plain" } }, "a", {}, 200));
    blocks.emplace_back(new MenuFooter({ std::nullopt, {}, kOutside, {} }));
    blocks.emplace_back(new ElidedLabel(Qt::ElideMiddle, kOutside));

    for (const auto& block : blocks) {
        const std::string type = block->metaObject()->className();
        auto labels = block->findChildren<QLabel*>();
        // findChildren returns descendants only, so a block that is itself a label has to be added
        // by hand.
        if (auto* label = qobject_cast<QLabel*>(block.get()))
            labels << label;
        int carrying = 0;
        for (const QLabel* label : labels) {
            // Ignoring case lets a label that shows OSLO count as well.
            if (!label->text().contains(QStringLiteral("Oslo"), Qt::CaseInsensitive))
                continue;
            ++carrying;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << type << ": " << label->text().toStdString();
        }
        for (const QAbstractButton* button : block->findChildren<QAbstractButton*>()) {
            if (!button->text().contains(QStringLiteral("Oslo")))
                continue;
            ++carrying;
            // A single ampersand before Co would yield the shortcut Alt+C; a doubled one is a
            // literal ampersand and yields an empty sequence.
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty())
                << type << ": " << button->text().toStdString();
        }
        for (const QWidget* widget : block->findChildren<QWidget*>()) {
            // Each tooltip found must read exactly as kOutside, so a child given a tip with other
            // wording fails here. The block's own tooltip is not looked at.
            if (widget->toolTip().isEmpty())
                continue;
            ++carrying;
            EXPECT_EQ(shownToolTip(widget->toolTip()), kOutside) << type;
        }
        EXPECT_GT(carrying, 0) << type << " shows the text nowhere";
    }
}

} // namespace
} // namespace tallyvane
