#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include "Tallyvane/Kit/ElidedLabel.h"

namespace tallyvane {
namespace {

const QString kEllipsis = QStringLiteral("…");
const QString kPath = QStringLiteral("/home/someone/projects/tallyvane-archive/2026/december/session-logs-end");
const QString kTitle = QStringLiteral("Flood Watch issued December 20 at 1:34PM PST until December 22 at 10:00AM PST");

struct ElideCase {
    const char* name;
    Qt::TextElideMode mode;
    QString text;
    bool keepsStart;
    bool keepsEnd;
};

const ElideCase kCases[] = {
    { "end", Qt::ElideRight, kTitle, true, false },
    { "middle", Qt::ElideMiddle, kPath, true, true },
};

// What a cut text kept of the whole, either side of its one ellipsis.
void expectCut(const ElidedLabel& label, const ElideCase& test)
{
    const QString shown = label.text();
    ASSERT_EQ(shown.count(kEllipsis), 1) << shown.toStdString();
    const qsizetype at = shown.indexOf(kEllipsis);
    const QString head = shown.left(at);
    const QString tail = shown.mid(at + 1);
    EXPECT_TRUE(test.text.startsWith(head)) << shown.toStdString();
    EXPECT_TRUE(test.text.endsWith(tail)) << shown.toStdString();
    EXPECT_EQ(!head.isEmpty(), test.keepsStart) << shown.toStdString();
    EXPECT_EQ(!tail.isEmpty(), test.keepsEnd) << shown.toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
}

// Cut where the mode says when narrow, whole again when widened; the tooltip always reads whole.
TEST(ElidedLabel, CutsToItsWidthWhereTheModeSaysAndHealsWhenWidened)
{
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        ElidedLabel label(test.mode, test.text);
        const int whole = label.fontMetrics().horizontalAdvance(test.text);
        label.resize(whole / 2, label.sizeHint().height());
        label.show();
        QApplication::processEvents();
        expectCut(label, test);
        EXPECT_EQ(label.fullText(), test.text);
        EXPECT_EQ(label.toolTip(), test.text);

        label.resize(label.sizeHint());
        QApplication::processEvents();
        EXPECT_EQ(label.text(), test.text) << "a label as wide as it asks shows its whole text";
        EXPECT_EQ(label.toolTip(), test.text);
    }
}

// A new text is cut to the width the label has; one that fits is shown as it is.
TEST(ElidedLabel, ANewTextIsCutToTheCurrentWidth)
{
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        ElidedLabel label(test.mode);
        EXPECT_TRUE(label.toolTip().isEmpty());
        label.resize(label.fontMetrics().horizontalAdvance(test.text) / 3, 20);
        label.show();
        QApplication::processEvents();

        label.setFullText(test.text);
        expectCut(label, test);
        EXPECT_EQ(label.toolTip(), test.text);

        const QString shortText = QStringLiteral("Rain");
        label.setFullText(shortText);
        EXPECT_EQ(label.text(), shortText);
        EXPECT_EQ(label.toolTip(), shortText);
    }
}

// Before a layout gives it a width the label shows its whole text, not a cut to the default size
// Qt gives a child widget.
TEST(ElidedLabel, ShowsTheWholeTextUntilGivenAWidth)
{
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        QWidget row;
        auto* made = new ElidedLabel(test.mode, test.text, &row);
        ASSERT_LT(made->width(), made->fontMetrics().horizontalAdvance(test.text))
            << "a default narrower than the text";
        EXPECT_EQ(made->text(), test.text);
        auto* set = new ElidedLabel(test.mode, QString(), &row);
        set->setFullText(test.text);
        EXPECT_EQ(set->text(), test.text);
    }
}

// In a row it asks for its whole text and lets the row narrow down to nearly nothing, staying inside.
TEST(ElidedLabel, InARowItAsksForItsWholeWidthAndTakesLess)
{
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* label = new ElidedLabel(test.mode, test.text, &row);
        layout->addWidget(label);
        const int whole = label->fontMetrics().horizontalAdvance(test.text);
        EXPECT_LT(row.minimumSizeHint().width(), whole / 4);

        row.adjustSize();
        row.show();
        QApplication::processEvents();
        EXPECT_EQ(label->text(), test.text);

        row.resize(row.width() / 2, row.height());
        QApplication::processEvents();
        expectCut(*label, test);
        EXPECT_LE(label->geometry().right(), row.contentsRect().right());
    }
}

// A label given a smallest scale first shrinks its text to fit, and cuts it only at that floor.
TEST(ElidedLabel, ShrinksToItsSmallestScaleBeforeCutting)
{
    ElidedLabel label(Qt::ElideRight, QStringLiteral("123.45 MB/s"));
    QFont base = label.font();
    base.setPointSizeF(12);
    label.setFont(base);
    label.setSmallestScale(0.75);
    const int whole = QFontMetrics(base).horizontalAdvance(label.fullText());
    struct Case {
        double room; // of the whole text's width
        bool cut;
    };
    for (const Case& test : { Case { 1.2, false }, Case { 0.85, false }, Case { 0.5, true } }) {
        SCOPED_TRACE(test.room);
        label.resize(int(whole * test.room), label.sizeHint().height());
        label.show();
        QApplication::processEvents();
        const double size = label.font().pointSizeF();
        EXPECT_EQ(label.text().endsWith(kEllipsis), test.cut) << label.text().toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
        if (test.room >= 1)
            EXPECT_DOUBLE_EQ(size, 12);
        else if (test.cut)
            EXPECT_NEAR(size, 9, 0.01);
        else
            EXPECT_LT(size, 12);
        EXPECT_GE(size, 9 - 0.01);
    }
}

} // namespace
} // namespace tallyvane
