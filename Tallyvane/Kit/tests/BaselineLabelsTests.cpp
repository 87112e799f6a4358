#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <string>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/BaselineLabels.h"
#include "Tallyvane/Kit/DisclosureButton.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

// A row of a large figure and a smaller text, stood on one baseline or, as a box layout's own
// baseline flag leaves them, centred.
struct FigureAndText {
    QWidget holder;
    QLabel* figure;
    QLabel* text;

    FigureAndText(double figurePoints, TextStyle textStyle, const QString& words, bool aligned, int width = 400)
        : figure(new QLabel(QStringLiteral("42"), &holder))
        , text(new QLabel(words, &holder))
    {
        QFont big = QApplication::font();
        big.setPointSizeF(figurePoints);
        big.setWeight(QFont::DemiBold);
        figure->setFont(big);
        text->setFont(TextStyles::font(textStyle));
        text->setWordWrap(true);
        auto* row = new QHBoxLayout(&holder);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(4);
        if (aligned) {
            row->addWidget(figure);
            row->addWidget(text, 1);
            BaselineLabels::align(*row, { figure, text });
        } else {
            row->addWidget(figure, 0, Qt::AlignBaseline);
            row->addWidget(text, 1, Qt::AlignBaseline);
        }
        holder.resize(width, holder.sizeHint().height());
        holder.show();
        QApplication::processEvents();
    }
    std::pair<int, int> feet()
    {
        const QImage image = DrawnText::drawnAtTwice(holder);
        keepPixelShot(image, QStringLiteral("baseline-labels-%1").arg(text->text().left(8).replace(QLatin1Char('/'), QLatin1Char('-'))));
        return DrawnText::feet(image, holder, *figure, *text);
    }
};

// The figure's digits and the text's first letter (no descender) end on the same device row at
// twice the size, whatever the pair of sizes; a text that wraps keeps its first line there.
TEST(BaselineLabels, DifferentSizesStandOnOneBaseline)
{
    const struct {
        const char* what;
        double figure;
        TextStyle text;
        QString words;
        int width;
    } rows[] = {
        { "24 points and a caption", 24, TextStyle::caption, QStringLiteral("B/s"), 400 },
        { "20 points and a caption2", 20, TextStyle::caption2, QStringLiteral("Weekly"), 400 },
        { "15 points and a callout", 15, TextStyle::callout, QStringLiteral("Details"), 400 },
        { "a wrapped body text", 26, TextStyle::body,
            QStringLiteral("Higher than any day of the last week, so the month ends early"), 160 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FigureAndText drawn(row.figure, row.text, row.words, true, row.width);
        if (row.width < 200) {
            ASSERT_GT(drawn.text->height(), 2 * drawn.text->fontMetrics().lineSpacing()) << "wraps";
        }
        const auto [figure, text] = drawn.feet();
        ASSERT_GE(figure, 0);
        ASSERT_GE(text, 0);
        EXPECT_LE(std::abs(figure - text), 1) << "feet at " << figure << " and " << text;
    }
}

// What the helper mends: a box layout centres both labels, so the smaller one's foot sits higher.
TEST(BaselineLabels, TheLayoutsOwnBaselineFlagCentresInstead)
{
    FigureAndText drawn(24, TextStyle::caption, QStringLiteral("B/s"), false);
    const auto [figure, text] = drawn.feet();
    ASSERT_GE(text, 0);
    RecordProperty("feet", std::to_string(figure) + " and " + std::to_string(text));
    EXPECT_GT(figure - text, 2) << "feet at " << figure << " and " << text;
}

// A disclosure button's title stands on a label's baseline, whichever of the two fonts is larger:
// the feet of the first letters ("B", "D") lie at most a device pixel apart at 1x and 2x. The two
// baselines come within a quarter of a point (widgets stand on whole points, a title centred in
// one comes down by halves), and text is drawn on whole device pixels, so two baselines a
// fraction apart across a pixel's middle are drawn a pixel apart.
TEST(BaselineLabels, AButtonsTitleStandsOnTheLabelsBaseline)
{
    const struct {
        double label;
        double button;
    } sizes[] = { { 15, 11 }, { 26, 11 }, { 11, 15 } };
    for (const auto& size : sizes)
        for (const double ratio : { 1.0, 2.0 }) {
            const std::string name = std::to_string(int(size.label)) + " and " + std::to_string(int(size.button))
                + " points at " + std::to_string(int(ratio)) + "x";
            QWidget holder;
            auto* label = new QLabel(QStringLiteral("Bern"), &holder);
            auto* button = new DisclosureButton(QStringLiteral("Details"), &holder);
            button->setTitles(QStringLiteral("Details"), QStringLiteral("Details"), true);
            QFont font = QApplication::font();
            font.setPointSizeF(size.label);
            label->setFont(font);
            font.setPointSizeF(size.button);
            button->setFont(font);
            auto* row = new QHBoxLayout(&holder);
            row->setContentsMargins(4, 4, 4, 4);
            row->addWidget(label);
            row->addStretch(1);
            row->addWidget(button);
            BaselineLabels::alignButton(*row, *label, *button);
            holder.resize(300, holder.sizeHint().height());
            holder.show();
            QApplication::processEvents();
            QImage image(holder.size() * ratio, QImage::Format_ARGB32);
            image.setDevicePixelRatio(ratio);
            const QColor paper = holder.palette().color(QPalette::Window);
            image.fill(paper);
            holder.render(&image);
            image.setDevicePixelRatio(1);
            keepPixelShot(image, QString::fromStdString("baseline-button " + name));
            const auto area = [&](const QWidget& widget) {
                return QRect(QPointF(widget.pos() * ratio).toPoint(), QSizeF(widget.size() * ratio).toSize());
            };
            const int stem = int(QFontMetricsF(font).horizontalAdvance(QStringLiteral("D")) * ratio * 0.6);
            const double labelFoot = DrawnText::firstLetterFoot(image, area(*label), stem, paper);
            const double buttonFoot = DrawnText::firstLetterFoot(image, area(*button), stem, paper);
            ASSERT_GE(labelFoot, 0) << name;
            ASSERT_GE(buttonFoot, 0) << name;
            EXPECT_LE(std::abs(buttonFoot - labelFoot), 1) << name;
        }
}

} // namespace
} // namespace tallyvane
