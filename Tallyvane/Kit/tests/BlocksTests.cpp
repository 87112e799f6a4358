#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>

#include "Tallyvane/Charts/ColourContrast.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Kit/InsightBlocks.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"

namespace tallyvane {
namespace {

bool shown(QWidget* widget)
{
    return widget && !widget->isHidden();
}

TEST(AnalysisBlocks, EmptyTextsAreLeftOut)
{
    AnalysisSection untitled("", new QLabel("content"));
    EXPECT_FALSE(shown(untitled.titleLabel()));
    AnalysisSection titled("Traffic", new QLabel("content"), std::nullopt, true);
    EXPECT_TRUE(shown(titled.titleLabel()));
    EXPECT_EQ(titled.layout()->contentsMargins().left(), 12);
    EXPECT_EQ(untitled.layout()->contentsMargins().left(), 14);

    AnalysisHeader header("Bandwidth", "");
    EXPECT_FALSE(shown(header.subtitleLabel()));
    AnalysisMetric metric("Download", "12.3 MB/s");
    EXPECT_FALSE(shown(metric.detailLabel()));
    // What is not shown is not heard either: no trailing or leading separator.
    EXPECT_EQ(metric.accessibleName(), "Download, 12.3 MB/s");
    AnalysisMetric temperature({}, "7\u00b0", "feels 5\u00b0");
    EXPECT_EQ(temperature.accessibleName(), "7\u00b0, feels 5\u00b0");
}

TEST(AnalysisBlocks, StateLineWarnsInOrangeAndOffersSettingsOnlyWithAnAction)
{
    AnalysisState info("No readings yet", false);
    EXPECT_EQ(info.settingsButton(), nullptr);
    EXPECT_EQ(info.textLabel()->palette().color(QPalette::WindowText), TextStyles::color(Tone::secondary));
    int opened = 0;
    AnalysisState warning("Collection is off", true, [&] { ++opened; });
    EXPECT_EQ(warning.textLabel()->palette().color(QPalette::WindowText), textColor(SystemColor::orange));
    ASSERT_NE(warning.settingsButton(), nullptr);
    EXPECT_EQ(warning.settingsButton()->text(), "Settings");
    warning.settingsButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST(InsightBlocks, CardShowsTheQuestionInCapitalsAndTheHeadlineInItsTone)
{
    InsightCard card({ "Next reset", "in 2 hours", "The 5-hour window resets at 3:05 PM." });
    EXPECT_EQ(card.questionLabel()->text(), "NEXT RESET");
    EXPECT_EQ(card.headlineLabel()->palette().color(QPalette::WindowText), TextStyles::color(Tone::primary));
    InsightCard good({ "MOST MEMORY", "Firefox", "", InsightAnswer::Tone::good });
    EXPECT_EQ(good.questionLabel()->text(), "MOST MEMORY");
    EXPECT_EQ(good.headlineLabel()->palette().color(QPalette::WindowText), textColor(SystemColor::green));
    EXPECT_EQ(insightHeadlineColor(InsightAnswer::Tone::warning), textColor(SystemColor::orange));
    // Two answers with the same question are one item.
    EXPECT_EQ((InsightAnswer { "Q", "a", "" }).id(), (InsightAnswer { "Q", "b", "" }).id());
}

// A metric and an answer card are each read as one element whose name combines their texts; the
// texts are not read again one by one.
TEST(InsightBlocks, MetricsAndCardsAreReadAsOneElement)
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addWidget(new AnalysisMetric("Download", "12.3 MB/s", "peak 20 MB/s", nullptr, &page));
    column->addWidget(new InsightCard({ "Next reset", "in 2 hours", "The 5-hour window resets at 3:05 PM." }, &page));
    page.show();
    const std::vector<AccessibleTree::OneElement> groups {
        { "Download, 12.3 MB/s, peak 20 MB/s", {}, { "Download", "12.3 MB/s", "peak 20 MB/s" } },
        { "NEXT RESET, in 2 hours, The 5-hour window resets at 3:05 PM.", {},
            { "NEXT RESET", "in 2 hours", "The 5-hour window resets at 3:05 PM." } },
    };
    for (const auto& group : groups) {
        const QStringList faults = AccessibleTree::faults(page, group);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString() << "\n"
                                      << AccessibleTree::dump(page).toStdString();
    }
}

// A warning headline ("Possible · 36%") and a warning state line ("Could not update…") as drawn,
// light and dark: their letters read at 4.5:1 or better on the ground they stand on.
TEST(InsightBlocks, WarningTextReadsAsDrawn)
{
    for (const auto appearance : { Appearance::light, Appearance::dark }) {
        const ChartPixels::AppearanceScope scope(appearance);
        const std::string look = appearance == Appearance::dark ? "dark" : "light";
        QWidget host;
        auto* card = new InsightCard(
            { "Rain \u00b7 3 days", "Possible \u00b7 36%", "Today 15:00", InsightAnswer::Tone::warning }, &host);
        auto* state = new AnalysisState(
            QStringLiteral("Could not update. Any saved forecast is shown with its age."), true, {}, &host);
        auto* column = new QVBoxLayout(&host);
        column->addWidget(card);
        column->addWidget(state);
        host.resize(420, 200);
        host.show();
        QCoreApplication::processEvents();
        const QImage image = ChartPixels::render(host, 2);
        ChartPixels::keep(image, "warning-text " + look);
        for (const QLabel* label : { card->headlineLabel(), state->textLabel() }) {
            const QRect area(label->mapTo(&host, QPoint(0, 0)) * 2, label->size() * 2);
            const QColor ground = image.pixelColor(area.topLeft());
            const QColor ink = ChartPixels::strongestInk(image, area, ground);
            EXPECT_GE(contrastRatio(ink, ground), 4.5)
                << look << " " << label->text().toStdString() << " " << ink.name().toStdString() << " on "
                << ground.name().toStdString();
        }
    }
}

// The shared list builder: one card per answer in the answers' order, on the given parent, each
// headline wrapping onto its two lines and each card free to take the width its row offers.
TEST(InsightBlocks, CardListGivesOneCardPerAnswerInOrder)
{
    QWidget page;
    const std::vector<InsightAnswer> answers { { "Next reset", "in 2 hours", "" },
        { "Most memory", "Firefox", "2.1 GB", InsightAnswer::Tone::good }, { "Busiest", "cc1plus", "" } };
    const auto cards = insightCardList(answers, &page);
    ASSERT_EQ(cards.size(), answers.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(answers[i].question);
        EXPECT_EQ(cards[i]->answer(), answers[i]);
        EXPECT_EQ(cards[i]->parentWidget(), &page);
        EXPECT_TRUE(cards[i]->headlineLabel()->wordWrap());
        EXPECT_EQ(cards[i]->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    EXPECT_TRUE(insightCardList({}, &page).empty());
}

// New answers show in the cards made for the same questions in the same order; any other list of
// questions leaves the cards as they are, to be built anew.
TEST(InsightBlocks, CardsTakeNewAnswersOnlyToTheirOwnQuestions)
{
    QWidget page;
    const std::vector<InsightAnswer> answers { { "Most memory", "Firefox", "2.1 GB" }, { "Busiest", "cc1plus", "" } };
    const auto cards = insightCardList(answers, &page);
    const std::vector<InsightAnswer> later { { "Most memory", "Chrome", "3.0 GB", InsightAnswer::Tone::warning },
        { "Busiest", "ld", "" } };
    ASSERT_TRUE(showAnswersInCards(cards, later));
    EXPECT_EQ(cards[0]->answer(), later[0]);
    EXPECT_EQ(cards[0]->headlineLabel()->text(), "Chrome");
    EXPECT_EQ(cards[1]->answer(), later[1]);

    for (const auto& other : std::vector<std::vector<InsightAnswer>> {
             { later[1], later[0] }, { later[0], { "Swap", "1 GB", "" } }, { later[0] } }) {
        EXPECT_FALSE(showAnswersInCards(cards, other)) << other.size();
        EXPECT_EQ(cards[0]->answer(), later[0]);
        EXPECT_EQ(cards[1]->answer(), later[1]);
    }
}

// The rows of `image` that hold ink far from `ground`: the first and the last.
std::pair<int, int> inkRowSpan(const QImage& image, const QColor& ground)
{
    const QRect ink = ChartPixels::inkBounds(image, image.rect(), ground, 60);
    return { ink.top(), ink.bottom() };
}

// A headline too long for two lines of its card shrinks to 85 % and its second line is then cut
// with "…": a word wider than the card breaks within itself, the row of cards never asks for more
// than the page gives, and the whole answer stays in the tooltip and the card's spoken name.
TEST(InsightBlocks, HeadlineTooLongForTwoLinesIsCutToItsCard)
{
    const std::string name = "a-very-long-process-name-that-a-build-tool-started-with-arguments-and-more-arguments";
    QWidget page;
    auto* row = new QHBoxLayout(&page);
    const auto cards = insightCardList({ { "Busiest app", name, "" }, { "Most memory", "Firefox", "" } }, &page);
    for (auto* card : cards)
        row->addWidget(card);
    EXPECT_LE(page.minimumSizeHint().width(), 400);
    page.resize(400, 200);
    page.show();
    QCoreApplication::processEvents();

    QLabel& headline = *cards[0]->headlineLabel();
    const double full = TextStyles::font(TextStyle::title3, QFont::DemiBold).pointSizeF();
    EXPECT_NEAR(headline.font().pointSizeF(), full * 0.85, 1e-6);
    EXPECT_EQ(headline.text().toStdString(), name);
    EXPECT_EQ(headline.toolTip().toStdString(), name);
    EXPECT_LE(headline.geometry().right(), cards[0]->width());
    // Two lines drawn, within the label.
    QImage drawn(headline.size(), QImage::Format_ARGB32);
    const QColor ground = headline.palette().color(QPalette::Window);
    drawn.fill(ground);
    headline.render(&drawn, {}, {}, QWidget::DrawChildren);
    ChartPixels::keep(drawn, "insight-headline-cut");
    const auto [top, bottom] = inkRowSpan(drawn, ground);
    const int line = QFontMetrics(headline.font()).lineSpacing();
    EXPECT_GT(bottom - top, line) << "one line drawn";
    EXPECT_LT(bottom - top, 2 * line);
    EXPECT_GE(headline.height(), 2 * line);
    EXPECT_TRUE(cards[0]->accessibleName().contains(QString::fromStdString(name)));
    EXPECT_EQ(cards[1]->headlineLabel()->text(), "Firefox");
    EXPECT_TRUE(cards[1]->headlineLabel()->toolTip().isEmpty());
}

// A headline that two lines hold keeps its full size and wraps, beside neighbours on one line:
// in a row of cards as the system page lays them out, "Command-line tools · 1.4 GB" is drawn as
// large as "Firefox", on two lines, light and dark, at 1x and 2x.
TEST(InsightBlocks, AHeadlineTwoLinesHoldKeepsItsSize)
{
    for (const auto& look : ChartPixels::kLooks) {
        SCOPED_TRACE(look.name());
        const ChartPixels::AppearanceScope scope(look.appearance);
        QWidget page;
        auto* row = new QHBoxLayout(&page);
        const auto cards = insightCardList({ { "Most memory", "Command-line tools · 1.4 GB", "" },
                                               { "Busiest", "Firefox", "" }, { "Swap", "None", "" } },
            &page);
        for (auto* card : cards)
            row->addWidget(card);
        page.resize(3 * 150, 200);
        page.show();
        QCoreApplication::processEvents();
        QLabel& wrapping = *cards[0]->headlineLabel();
        QLabel& neighbour = *cards[1]->headlineLabel();
        const auto ink = [&](QLabel& label) {
            const QImage image = ChartPixels::render(label, look.ratio);
            ChartPixels::keep(image, "insight-headline " + label.text().toStdString() + " " + look.name());
            return ChartPixels::inkBounds(image, image.rect(), ChartPixels::background(look.appearance), 60);
        };
        const QRect wrapped = ink(wrapping), single = ink(neighbour);
        // The same type: the capital of each first line is as tall ("C" and "F").
        EXPECT_EQ(wrapping.font().pointSizeF(), neighbour.font().pointSizeF());
        EXPECT_EQ(wrapping.font().pointSizeF(), TextStyles::font(TextStyle::title3, QFont::DemiBold).pointSizeF());
        const int line = int(QFontMetrics(wrapping.font()).lineSpacing() * look.ratio);
        EXPECT_GT(wrapped.height(), line) << "on two lines";
        EXPECT_LT(single.height(), line) << "the neighbour on one";
        EXPECT_TRUE(wrapping.toolTip().isEmpty()) << "nothing is cut";
    }
}

TEST(InsightBlocks, LongHeadlineShrinksAtMostToEightyFivePercent)
{
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word ";
    InsightCard card({ "Q", words, "" });
    const double full = TextStyles::font(TextStyle::title3, QFont::DemiBold).pointSizeF();
    card.resize(200, 300);
    card.show();
    QCoreApplication::processEvents();
    const double shrunk = card.headlineLabel()->font().pointSizeF();
    EXPECT_LT(shrunk, full);
    EXPECT_GE(shrunk, full * 0.85 - 1e-6);
    EXPECT_LE(card.headlineLabel()->height(), QFontMetrics(card.headlineLabel()->font()).lineSpacing() * 2 + 2);
}

// A new answer in the same card: its texts, its tone and the headline's fitting follow, in the
// same labels.
TEST(InsightBlocks, ANewAnswerIsShownInTheSameLabels)
{
    InsightCard card({ "Most memory", "Firefox", "2.1 GB", InsightAnswer::Tone::good });
    card.resize(200, 300);
    card.show();
    QCoreApplication::processEvents();
    const auto* headline = card.headlineLabel();
    const double full = headline->font().pointSizeF();
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word ";
    card.setAnswer({ "Busiest", words, "94% of a core", InsightAnswer::Tone::warning });
    EXPECT_EQ(card.headlineLabel(), headline);
    EXPECT_EQ(card.questionLabel()->text(), "BUSIEST");
    EXPECT_EQ(headline->text(), QString::fromStdString(words));
    EXPECT_EQ(card.detailLabel()->text(), "94% of a core");
    EXPECT_EQ(headline->palette().color(QPalette::WindowText), textColor(SystemColor::orange));
    EXPECT_LT(headline->font().pointSizeF(), full);
    EXPECT_EQ(card.accessibleName(), QString::fromStdString("BUSIEST, " + words + ", 94% of a core"));
    card.setAnswer({ "Busiest", "Firefox", "", InsightAnswer::Tone::neutral });
    EXPECT_EQ(headline->palette().color(QPalette::WindowText), TextStyles::color(Tone::primary));
    EXPECT_EQ(headline->font().pointSizeF(), full);
}

TEST(InsightBlocks, SectionHeaderAndInfoPopover)
{
    InsightSection plain("Allowance", std::nullopt, std::nullopt, new QLabel("content"));
    EXPECT_EQ(plain.infoButton(), nullptr);
    EXPECT_EQ(plain.subtitleLabel(), nullptr);

    InsightSection full("Allowance", QString("Last 7 days"), QString("How the share is counted."), new QLabel("c"),
        new QLabel("accessory"));
    ASSERT_NE(full.infoButton(), nullptr);
    EXPECT_EQ(full.subtitleLabel()->text(), "Last 7 days");
    auto* info = full.infoButton();
    EXPECT_EQ(info->toolTip(), "How the share is counted.");
    EXPECT_EQ(info->popoverText()->text(), info->toolTip());
    EXPECT_EQ(info->accessibleName(), "About this section");
    full.show();
    EXPECT_FALSE(info->isShown());
    info->click();
    EXPECT_TRUE(info->isShown());
    info->click();
    EXPECT_FALSE(info->isShown());
}

} // namespace
} // namespace tallyvane
