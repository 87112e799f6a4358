// The shared pane look: footnotes wrap to their full height, and every tab's form gets the style.
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Settings/Panes/SettingsPaneStyle.h"

namespace tallyvane {
namespace {

// Checks the shared pane helpers by measuring the widgets they return, without showing a window. A
// footnote is asked how tall it would be at two widths, and a tabbed pane is filled through the
// tab and section helpers and then inspected page by page. Each top widget goes into a unique_ptr
// as soon as it is made, so it is destroyed with its children when the test ends.
TEST(SettingsPaneStyle, ALongFootnoteWrapsOverAsManyLinesAsItNeeds)
{
    const QString text = QStringLiteral("A note far longer than the narrow pane it sits in, so that it has to wrap "
                                        "over several lines while every one of its words stays visible.");
    auto* note = SettingsPaneStyle::footnote(text);
    const std::unique_ptr<QLabel> owner(note);
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->text(), text);
    const int line = note->fontMetrics().lineSpacing();
    EXPECT_GE(note->heightForWidth(160), 3 * line) << "three or more lines at 160 px";
    EXPECT_LT(note->heightForWidth(2000), 2 * line) << "one line where there is room";
    EXPECT_TRUE(note->sizePolicy().hasHeightForWidth());
}

TEST(SettingsPaneStyle, EveryTabOfATabbedPaneGetsTheFormStyle)
{
    QTabWidget* tabs = SettingsPaneStyle::tabs(nullptr);
    const std::unique_ptr<QTabWidget> owner(tabs);
    for (const char* title : { "One", "Two", "Three" }) {
        const auto form = SettingsPaneStyle::tab(*tabs, QString::fromUtf8(title), "ruler");
        // The style applies to the page's own widget, so a section with one row is enough to fill
        // the form.
        SettingsPaneStyle::section(form, QStringLiteral("Section"))->addRow(new QLabel(QStringLiteral("row")));
    }
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);
    for (int i = 0; i < tabs->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
        // The cast gives null for any other page type, and the test must stop before the pointer
        // is used.
        ASSERT_NE(scroll, nullptr) << i;
        EXPECT_FALSE(scroll->viewport()->autoFillBackground()) << "the window's background shows through, tab " << i;
        EXPECT_EQ(scroll->widget()->font(), TextStyles::font(TextStyle::callout)) << "small controls, tab " << i;
    }
}

} // namespace
} // namespace tallyvane
