#include "Tallyvane/Overview/Page/TopList.h"

#include <QGridLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

const std::array<std::string, 3> kTopListHeader { "Project", "Tokens", "Share" };

QString textAt(const TopList& list, int row, int column)
{
    auto* item = list.grid()->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

QWidget* nameCell(const TopList& list, int row)
{
    auto* item = list.grid()->itemAtPosition(row, 0);
    return item ? item->widget() : nullptr;
}

TEST(TopList, AnEmptyListShowsItsHeadingAlone)
{
    const TopList list(kTopListHeader, false, {}, Qt::blue);
    EXPECT_EQ(list.grid()->rowCount(), 1);
    EXPECT_EQ(textAt(list, 0, 0), "Project");
    EXPECT_EQ(textAt(list, 0, 1), "Tokens");
    EXPECT_EQ(textAt(list, 0, 2), "Share");
    EXPECT_TRUE(list.grid()->itemAtPosition(0, 1)->alignment() & Qt::AlignRight);
}

TEST(TopList, RowsKeepTheirOrderFiguresAndSpokenLabels)
{
    const std::vector<TopList::Row> rows { { "tallyvane", 1, "1.2M", "60 %", std::nullopt },
        { "tallyvane", 0.5, "600K", "30 %", std::nullopt }, { "Firefox", 1.7, "200K", "10 %", "Firefox" } };
    for (const bool redact : { false, true }) {
        SCOPED_TRACE(redact ? "redacted" : "plain");
        const TopList list(kTopListHeader, redact, rows, Qt::blue);
        ASSERT_EQ(list.grid()->rowCount(), 4) << "two rows of the same name stay two rows";
        for (int i = 0; i < 3; ++i) {
            const auto& row = rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(textAt(list, i + 1, 1).toStdString(), row.first);
            EXPECT_EQ(textAt(list, i + 1, 2).toStdString(), row.second);
            EXPECT_EQ(nameCell(list, i + 1)->accessibleName().toStdString(), TopList::spokenLabel(kTopListHeader, row))
                << "the name is spoken even while redacted";
            const auto labels = nameCell(list, i + 1)->findChildren<QLabel*>();
            const bool nameShown = std::any_of(
                labels.begin(), labels.end(), [&](QLabel* l) { return l->text().toStdString() == row.name; });
            EXPECT_EQ(nameShown, !redact);
            EXPECT_EQ(nameCell(list, i + 1)->findChildren<MenuMeterBar*>().size(), 1) << "the bar stays";
            // The icon's frame, when there is one, comes before the name.
            EXPECT_EQ(nameCell(list, i + 1)->layout()->count(), row.icon ? 2 : 1);
        }
    }
    EXPECT_EQ(TopList::spokenLabel(kTopListHeader, rows[0]), "tallyvane: Tokens 1.2M, Share 60 %");
}

} // namespace
} // namespace tallyvane
