#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Kit/LineCappedLabel.h"

namespace tallyvane {
namespace {

const QString kShort = QStringLiteral("Wind");
const QString kLong
    = QStringLiteral("Flood Watch issued December 20 at 1:34PM PST until December 22 at 10:00AM PST for the coast");

// A label kept at one width in a column, which asks it for its height there again and again: a new
// text or font at that width is drawn in the lines and the height it needs then, never in those
// of what it showed before.
TEST(LineCappedLabel, ANewTextOrFontAtTheSameWidthGetsItsOwnLinesAndHeight)
{
    const ChartPixels::AppearanceScope scope(Appearance::light);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new LineCappedLabel(2);
    column->addWidget(label);
    column->addStretch(1);
    host.setFixedSize(160, 200);
    host.show();

    struct Step {
        const char* name;
        const QString& text;
        double points;
        int lines;
    };
    const Step steps[] = {
        { "short", kShort, 10, 1 },
        { "long", kLong, 10, 2 },
        { "short again", kShort, 10, 1 },
        { "long again", kLong, 10, 2 },
        { "long, larger", kLong, 14, 2 },
        { "short, larger", kShort, 14, 1 },
    };
    std::map<std::pair<int, double>, int> heights; // by lines and font size
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QFont font = label->font();
        font.setPointSizeF(step.points);
        label->setFont(font);
        label->setFullText(step.text);
        QApplication::processEvents();
        column->activate();
        const QImage image = ChartPixels::render(host, 1);
        const QColor ground = ChartPixels::background(Appearance::light);
        EXPECT_EQ(ChartPixels::inkGroups(image, QRect(0, 0, 160, 200), Qt::Vertical, 1, ground), step.lines);
        const QRect ink = ChartPixels::inkBounds(image, QRect(0, 0, 160, 200), ground);
        EXPECT_LE(ink.bottom(), label->geometry().bottom()) << "the last line is cut";
        EXPECT_EQ(label->text().contains(QStringLiteral("\u2026")), step.text == kLong);
        const auto [known, added] = heights.emplace(std::pair(step.lines, step.points), label->height());
        EXPECT_EQ(label->height(), known->second) << "the same lines at another height";
    }
    EXPECT_GT((heights[{ 2, 10 }]), (heights[{ 1, 10 }]));
    EXPECT_GT((heights[{ 2, 14 }]), (heights[{ 2, 10 }]));
    EXPECT_GT((heights[{ 1, 14 }]), (heights[{ 1, 10 }]));
}

} // namespace
} // namespace tallyvane
