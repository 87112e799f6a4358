/*
 * Builds TopList widgets from literal rows and checks the text they show, what they tell a screen
 * reader and what they paint. Text is read back through the list's own grid: row 0 holds the
 * headings, and each data row is one widget in column 0 whose labels are found among its children.
 * The accessibility test walks the element tree Qt reports, while the drawing tests look at
 * pixels. Where geometry matters the list is resized and shown before it is measured, because the
 * layout settles the label positions.
 */
#include "Tallyvane/Overview/Page/TopList.h"

#include <QAccessible>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

const std::array<std::string, 3> kTopListHeader { "Project", "Tokens", "Share" };

// Reads one grid cell that holds a label directly, as the headings do. An empty cell or another
// kind of widget gives an empty string, so a check for visible text fails instead of following a
// null pointer.
QString textAt(const TopList& list, int row, int column)
{
    auto* item = list.grid()->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

// Data rows count from 1 here, since grid row 0 is the heading; rows[i] is therefore found at i +
// 1.
QWidget* entry(const TopList& list, int row)
{
    auto* item = list.grid()->itemAtPosition(row, 0);
    return item ? item->widget() : nullptr;
}

// The texts of an entry's labels, left to right.
QStringList entryTexts(const QWidget& row)
{
    auto labels = row.findChildren<QLabel*>();
    // findChildren answers in object-tree order, not by position. Each x is relative to the
    // label's parent, so the sort means left to right only once the layout has run.
    std::ranges::sort(labels, [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QStringList texts;
    for (auto* label : labels)
        texts << label->text();
    return texts;
}

TEST(TopList, AnEmptyListShowsItsHeadingAlone)
{
    const TopList list(kTopListHeader, false, {}, MeterChartStyle::blue());
    EXPECT_EQ(list.grid()->rowCount(), 1);
    EXPECT_EQ(textAt(list, 0, 0), "Project");
    EXPECT_EQ(textAt(list, 0, 1), "Tokens");
    EXPECT_EQ(textAt(list, 0, 2), "Share");
    // The alignment is a set of flags that may also hold a vertical part, so the right-align bit
    // is tested by itself.
    EXPECT_TRUE(list.grid()->itemAtPosition(0, 1)->alignment() & Qt::AlignRight);
}

TEST(TopList, RowsKeepTheirOrderFiguresAndSpokenLabels)
{
    // The first two rows share a name, which would expose any merging by name. The last row's 1.7
    // lies above the 0.5 and 1 of the others and must still leave the row with exactly one bar.
    const std::vector<TopList::Row> rows { { "tallyvane", 1, "1.2M", "60 %", std::nullopt },
        { "tallyvane", 0.5, "600K", "30 %", std::nullopt }, { "Firefox", 1.7, "200K", "10 %", "Firefox" } };
    for (const bool redact : { false, true }) {
        SCOPED_TRACE(redact ? "redacted" : "plain");
        TopList list(kTopListHeader, redact, rows, MeterChartStyle::blue());
        list.resize(420, list.sizeHint().height());
        list.show();
        ASSERT_EQ(list.grid()->rowCount(), 4) << "two rows of the same name stay two rows";
        for (int i = 0; i < 3; ++i) {
            const auto& row = rows[static_cast<std::size_t>(i)];
            const QWidget* line = entry(list, i + 1);
            ASSERT_NE(line, nullptr);
            const QStringList texts = entryTexts(*line);
            ASSERT_GE(texts.size(), 2);
            // The figures are counted from the right end, so whatever labels stand before them,
            // with or without the name, does not shift the check.
            EXPECT_EQ(texts[texts.size() - 2].toStdString(), row.first);
            EXPECT_EQ(texts.back().toStdString(), row.second);
            EXPECT_EQ(line->accessibleName().toStdString(), TopList::spokenLabel(kTopListHeader, row))
                << "the name is spoken even while redacted";
            // This compares whole label texts: the plain list must show the name uncut at this
            // width, and the redacted one must have no label that equals it.
            EXPECT_EQ(texts.contains(QString::fromStdString(row.name)), !redact);
            EXPECT_EQ(line->findChildren<MenuMeterBar*>().size(), 1) << "the bar stays";
            // The figures stand under their headings.
            for (const int column : { 1, 2 }) {
                const QWidget* heading = list.grid()->itemAtPosition(0, column)->widget();
                const auto figures = line->findChildren<QLabel*>();
                EXPECT_TRUE(std::ranges::any_of(figures,
                    [&](QLabel* figure) {
                        // A point at x = width lies one pixel past the label, whereas
                        // QRect::right() is the last pixel inside, hence the + 1. A heading at x
                        // 300 and 50 wide has right() 349, so the figure must end at 350.
                        return figure->mapTo(&list, QPoint(figure->width(), 0)).x() == heading->geometry().right() + 1;
                    }))
                    << "column " << column;
            }
        }
    }
    // The first heading, "Project", is not spoken; the other two each precede their figure.
    EXPECT_EQ(TopList::spokenLabel(kTopListHeader, rows[0]), "tallyvane: Tokens 1.2M, Share 60 %");
}

// Every accessible element under `interface`, depth first.
void collect(QAccessibleInterface* interface, std::vector<QAccessibleInterface*>& into)
{
    // The starting interface itself is not added, and a child slot that answers null is skipped.
    for (int i = 0; i < interface->childCount(); ++i)
        if (auto* child = interface->child(i)) {
            into.push_back(child);
            collect(child, into);
        }
}

// A row is one element: its spoken label names the figures, which are no elements of their own.
TEST(TopList, EachRowIsOneAccessibleElement)
{
    const std::vector<TopList::Row> rows { { "tallyvane", 1, "1.2M", "60 %", std::nullopt },
        { "Firefox", 0.2, "200K", "10 %", "Firefox" } };
    TopList list(kTopListHeader, false, rows, MeterChartStyle::blue());
    list.resize(420, list.sizeHint().height());
    list.show();
    std::vector<QAccessibleInterface*> elements;
    // The collected pointers belong to Qt and are tied to the list's widgets, so they are used
    // only while the list is alive.
    collect(QAccessible::queryAccessibleInterface(&list), elements);
    for (const auto& row : rows) {
        const auto spoken = QString::fromStdString(TopList::spokenLabel(kTopListHeader, row));
        // Exactly one match is wanted: none would mean the row is never announced, two that it is
        // announced twice.
        const auto named = std::count_if(elements.begin(), elements.end(),
            [&](QAccessibleInterface* e) { return e->text(QAccessible::Name) == spoken; });
        EXPECT_EQ(named, 1) << row.name;
        for (auto* element : elements)
            if (element->text(QAccessible::Name) == spoken) {
                EXPECT_EQ(element->childCount(), 0) << row.name;
            }
        // Names are compared whole, so the spoken label may contain "1.2M", but an element named
        // just "1.2M" fails.
        for (const auto& part : { row.name, row.first, row.second })
            EXPECT_TRUE(std::none_of(elements.begin(), elements.end(),
                [&](QAccessibleInterface* e) { return e->text(QAccessible::Name).toStdString() == part; }))
                << part << " is an element of its own";
    }
}

// A name too long for its cell ends in an ellipsis inside the cell, light and dark.
TEST(TopList, ALongNameIsCutWithAnEllipsis)
{
    const std::string longName = "an-exceedingly-long-project-folder-name-that-no-card-has-room-for";
    // The palette belongs to the whole application. Each pass starts from this copy rather than
    // from the colours of the pass before.
    const QPalette original = QGuiApplication::palette();
    for (const QColor window : { QColor(240, 240, 240), QColor(30, 30, 30) }) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, window);
        // Window value 240 gets black text and 30 gets white, so the text stands out clearly
        // enough for the pixel count below.
        palette.setColor(QPalette::WindowText, window.value() > 128 ? Qt::black : Qt::white);
        QGuiApplication::setPalette(palette);
        TopList list(
            kTopListHeader, false, { { longName, 0.5, "1.2M", "60 %", std::nullopt } }, MeterChartStyle::blue());
        list.resize(320, list.sizeHint().height());
        list.show();
        QLabel* name = nullptr;
        // The label's text is expected to be cut already, so it is found by its beginning and not
        // by the full name.
        for (auto* label : list.findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("an-exceedingly")))
                name = label;
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
        // The drawn text stops short of the label's right edge instead of running into it.
        const QImage image = name->grab().toImage();
        ASSERT_GT(image.width(), 4);
        int inkAtEdge = 0;
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Ink is a pixel whose lightness differs from the window by more than 60. Black on
                // 240 differs by 240 and white on 30 by 225, while faint antialiasing stays below
                // the limit.
                const bool inked = std::abs(pixel.lightness() - window.lightness()) > 60;
                ink += inked;
                // The edge is the last two pixel columns; the bool adds 0 or 1.
                inkAtEdge += inked && x >= image.width() - 2;
            }
        // Without this a blank label would pass the edge check, having no ink anywhere.
        EXPECT_GT(ink, 20) << window.name().toStdString();
        EXPECT_EQ(inkAtEdge, 0) << window.name().toStdString();
    }
    QGuiApplication::setPalette(original);
}

// The desktop turning dark or light while the list is on screen: its share bars and the badges of
// apps without an icon of their own take the new appearance's colour at once, as a list built in it
// draws them.
TEST(TopList, ALiveAppearanceSwitchRedrawsTheBarsAsAFreshList)
{
    const std::vector<TopList::Row> rows { { "docs", 1, "41K", "37%", std::nullopt },
        { "web", 0.6, "25K", "22%", std::nullopt }, { "firefox", 0.3, "9K", "8%", "firefox" } };
    // Two colours and two target appearances make four cases, each named by the trace below.
    for (const NamedColor* color : { &MeterChartStyle::claude(), &MeterChartStyle::blue() })
        for (const Appearance to : { Appearance::dark, Appearance::light }) {
            SCOPED_TRACE(color->name() + (to == Appearance::dark ? " to dark" : " to light"));
            // The helper receives a function that builds the list, not a finished list. Zero asks
            // for equality in every pixel compared.
            EXPECT_EQ(
                ChartPixels::pixelsUnlikeFresh(
                    to, { 360, 130 }, [&] { return std::make_unique<TopList>(kTopListHeader, false, rows, *color); },
                    "top list " + color->name()),
                0);
        }
}

} // namespace
} // namespace tallyvane
