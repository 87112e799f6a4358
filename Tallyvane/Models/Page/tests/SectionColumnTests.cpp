/*
 * Drives a section column through successive redraws and checks which widgets survive, which are
 * replaced and in what order they stand. Each redraw places its sections from the top and then
 * finishes the column; a section's key and optional signature decide between keeping and building.
 * Widget identity, label texts, the build count and a refresh count per key are the evidence. The
 * last test covers the signatures themselves, which must differ whenever the content does.
 */
#include "Tallyvane/Models/Page/SectionColumn.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tallyvane;

namespace {

// A column whose sections are labels showing their key and signature.
class SectionColumnTest : public ::testing::Test {
protected:
    struct Placed {
        std::string key;
        std::optional<std::string> signature;
    };

    // Runs one whole redraw: sections are placed in the given order, and finish() closes it, after
    // which built() tells how many were built in this redraw alone. The callbacks capture by
    // value, so they do not depend on the caller's list.
    void redraw(const std::vector<Placed>& sections)
    {
        for (const auto& placed : sections)
            m_column.place(placed.key,
                { placed.signature,
                    [placed] {
                        return new QLabel(QString::fromStdString(placed.key + ":" + placed.signature.value_or("-")));
                    },
                    [this, key = placed.key](QWidget&) { ++m_refreshed[key]; } });
        m_column.finish();
    }

    // The shown texts from the top and their widgets.
    std::vector<std::string> shown() const
    {
        // The layout also holds a stretch, whose widget() is null; the cast leaves it null and the
        // loop skips it.
        std::vector<std::string> texts;
        for (int i = 0; i < m_column.layout()->count(); ++i)
            if (auto* label = qobject_cast<QLabel*>(m_column.layout()->itemAt(i)->widget()))
                texts.push_back(label->text().toStdString());
        return texts;
    }
    // The index must be below the layout's count and not that of the stretch, as itemAt() returns
    // null past the end.
    QWidget* widgetAt(int index) const { return m_column.layout()->itemAt(index)->widget(); }

    SectionColumn m_column { 4, true };
    std::map<std::string, int> m_refreshed;
};

TEST_F(SectionColumnTest, KeepsUnchangedSectionsAndBuildsChangedOnesInTheirPlace)
{
    redraw({ { "a", "1" }, { "b", "1" }, { "c", "1" } });
    EXPECT_EQ(m_column.built(), 3);
    EXPECT_EQ(shown(), (std::vector<std::string> { "a:1", "b:1", "c:1" }));
    // QPointer turns null once its widget is destroyed, which tells a deleted widget from a kept
    // one without touching freed memory.
    const QPointer<QWidget> a = widgetAt(0), b = widgetAt(1), c = widgetAt(2);

    // Unchanged: the same widgets, refreshed in place.
    redraw({ { "a", "1" }, { "b", "1" }, { "c", "1" } });
    EXPECT_EQ(m_column.built(), 0);
    EXPECT_EQ(widgetAt(0), a.data());
    EXPECT_EQ(widgetAt(1), b.data());
    // One, not two: the first redraw built b without refreshing it, and only the second refreshed
    // it.
    EXPECT_EQ(m_refreshed["b"], 1);

    // A changed signature builds that section anew where it was; a section not placed goes.
    redraw({ { "a", "1" }, { "b", "2" } });
    EXPECT_EQ(m_column.built(), 1);
    EXPECT_EQ(shown(), (std::vector<std::string> { "a:1", "b:2" }));
    EXPECT_EQ(widgetAt(0), a.data());
    // No event loop runs in between, so a replaced or dropped widget must be gone when the redraw
    // returns; deleteLater() alone would fail here.
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());

    // A new section between kept ones, then one that moves ahead of another.
    redraw({ { "a", "1" }, { "d", "1" }, { "b", "2" } });
    EXPECT_EQ(m_column.built(), 1);
    EXPECT_EQ(shown(), (std::vector<std::string> { "a:1", "d:1", "b:2" }));
    redraw({ { "b", "2" }, { "a", "1" } });
    EXPECT_EQ(shown(), (std::vector<std::string> { "b:2", "a:1" }));
    EXPECT_TRUE(a.isNull()) << "a section placed after the one it preceded is built again";

    // Without a signature a section is built at every redraw.
    redraw({ { "e", std::nullopt } });
    const QPointer<QWidget> e = widgetAt(0);
    redraw({ { "e", std::nullopt } });
    EXPECT_EQ(m_column.built(), 1);
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(m_refreshed["e"], 0);
    EXPECT_EQ(m_column.layout()->count(), 2) << "one section and the stretch below it";
}

TEST_F(SectionColumnTest, SectionBuiltIntoAShownColumnIsShownAtOnce)
{
    // Makes show() mark the column visible without opening a window on the screen.
    m_column.setAttribute(Qt::WA_DontShowOnScreen);
    m_column.show();
    redraw({ { "a", "1" } });
    redraw({ { "a", "2" } });
    // Qt leaves a child added to a visible parent hidden until it is shown, and a layout does that
    // only through the event loop, so the column has to show the new section itself.
    EXPECT_TRUE(widgetAt(0)->isVisible());
}

TEST(SectionSignatureTest, TextsCannotRunIntoTheirNeighbours)
{
    // Plain joining would give "abc" for both, and a changed section would then pass as unchanged.
    EXPECT_NE(SectionSignature().add("ab").add("c").take(), SectionSignature().add("a").add("bc").take());
    EXPECT_NE(SectionSignature().add(1.0).take(), SectionSignature().add(2.0).take());
    // Equal input must give an equal signature, or sections would be rebuilt at every redraw.
    EXPECT_EQ(SectionSignature().add("x").add(true).take(), SectionSignature().add("x").add(true).take());
}

} // namespace
