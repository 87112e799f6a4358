/*
 * Checks the stored arrangement of the overview's cards: reading it from JSON, writing it back,
 * moving and hiding cards, and turning the order into the sections the page draws. Reading fills
 * in missing cards, so every later step works on an order that names each card at least once.
 * Hiding leaves that order alone and only affects which cards sections returns. The tests use
 * plain values and need no widgets.
 */
#include "Tallyvane/Overview/Page/OverviewLayout.h"

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

using Card = OverviewCard;

// Whatever is stored, reading must end in a usable layout: text that is no JSON, or JSON that is
// no object, gives the standard order with nothing hidden.
TEST(OverviewLayout, ReadingIsLenientAndNamesEveryCardAtLeastOnce)
{
    // One wrong element spoils its whole list: with "order":["weather",3] weather does not move to
    // the front but stays fifth, as in the standard order. A repeated name stays repeated in the
    // order, while hidden is a set and keeps each card once.
    const struct {
        const char* stored;
        std::vector<Card> order;
        std::set<Card> hidden;
    } cases[] {
        { "", { Card::attention, Card::models, Card::network, Card::system, Card::weather, Card::comingUp }, {} },
        { "not json", { Card::attention, Card::models, Card::network, Card::system, Card::weather, Card::comingUp },
            {} },
        { "[\"weather\"]",
            { Card::attention, Card::models, Card::network, Card::system, Card::weather, Card::comingUp }, {} },
        // A stored order goes first; the cards it lacks follow in declared order.
        { R"({"order":["comingUp","weather"]})",
            { Card::comingUp, Card::weather, Card::attention, Card::models, Card::network, Card::system }, {} },
        // Unknown names are dropped in both members; repeats remain where they stand.
        { R"({"order":["calendar","system","models","system"],"hidden":["calendar","models"]})",
            { Card::system, Card::models, Card::system, Card::attention, Card::network, Card::weather, Card::comingUp },
            { Card::models } },
        { R"({"order":["models","models"]})",
            { Card::models, Card::models, Card::attention, Card::network, Card::system, Card::weather, Card::comingUp },
            {} },
        // A malformed member reads as empty, the other one stands.
        { R"({"order":"weather","hidden":["network"]})",
            { Card::attention, Card::models, Card::network, Card::system, Card::weather, Card::comingUp },
            { Card::network } },
        { R"({"order":["weather",3],"hidden":{"a":1}})",
            { Card::attention, Card::models, Card::network, Card::system, Card::weather, Card::comingUp }, {} },
    };
    for (const auto& one : cases) {
        const auto layout = OverviewLayout::read(one.stored);
        EXPECT_EQ(layout.order, one.order) << one.stored;
        EXPECT_EQ(layout.hidden, one.hidden) << one.stored;
    }
}

TEST(OverviewLayout, WritesBothMembersAndReadsBackTheSame)
{
    // Both members are written even when one is empty, with hidden ahead of order; the comparison
    // is with the exact text.
    EXPECT_EQ(OverviewLayout::standard().write(),
        R"({"hidden":[],"order":["attention","models","network","system","weather","comingUp"]})");
    // The stored order names weather alone and reading adds the other five behind it, so the
    // written text is longer than this one. The round trip is therefore compared with the layout,
    // not with the string.
    auto layout = OverviewLayout::read(R"({"order":["weather"],"hidden":["attention","comingUp"]})");
    const auto again = OverviewLayout::read(layout.write());
    EXPECT_EQ(again.order, layout.order);
    EXPECT_EQ(again.hidden, layout.hidden);
}

TEST(OverviewLayout, MovesSwapWithTheNeighbourAndStopAtTheEnds)
{
    auto layout = OverviewLayout::standard();
    layout.move(Card::models, -1);
    EXPECT_EQ(layout.order,
        (std::vector { Card::models, Card::attention, Card::network, Card::system, Card::weather, Card::comingUp }));
    // Models is already first and comingUp last, so neither move has a neighbour to swap with, and
    // the expected order is the same as before.
    layout.move(Card::models, -1);
    layout.move(Card::comingUp, +1);
    EXPECT_EQ(layout.order,
        (std::vector { Card::models, Card::attention, Card::network, Card::system, Card::weather, Card::comingUp }));
    // Network goes from the third place to the fourth, and system takes the third.
    layout.move(Card::network, +1);
    EXPECT_EQ(layout.order,
        (std::vector { Card::models, Card::attention, Card::system, Card::network, Card::weather, Card::comingUp }));

    // Two toggles bring the card back to shown.
    layout.toggleHidden(Card::system);
    EXPECT_TRUE(layout.isHidden(Card::system));
    layout.toggleHidden(Card::system);
    EXPECT_FALSE(layout.isHidden(Card::system));
}

TEST(OverviewLayout, TheMeterGridStandsWhereItsFirstShownCardDoes)
{
    using Section = OverviewLayout::Section;
    // The argument says whether hidden cards are included, as they are while editing. A section
    // holds either one full-width card or, with no card named, the list of meters in the grid.
    const auto standard = OverviewLayout::standard().sections(false);
    EXPECT_EQ(standard,
        (std::vector<Section> { { Card::attention, {} },
            { std::nullopt, { Card::models, Card::network, Card::system, Card::weather } }, { Card::comingUp, {} } }));

    // The full order becomes comingUp, weather, attention, models, network, system. With weather
    // hidden, the grid starts at models; with it shown, the grid starts at weather, ahead of
    // attention, and gathers the three meters that come after attention.
    auto layout = OverviewLayout::read(R"({"order":["comingUp","weather"],"hidden":["attention","weather"]})");
    EXPECT_EQ(layout.sections(false),
        (std::vector<Section> {
            { Card::comingUp, {} }, { std::nullopt, { Card::models, Card::network, Card::system } } }));
    // Editing shows the hidden cards again, in their places.
    EXPECT_EQ(layout.sections(true),
        (std::vector<Section> { { Card::comingUp, {} },
            { std::nullopt, { Card::weather, Card::models, Card::network, Card::system } }, { Card::attention, {} } }));

    // With all four meters hidden there is no grid section at all, rather than an empty one.
    // Attention is still hidden from before, which leaves comingUp alone.
    for (const auto meter : { Card::models, Card::network, Card::system, Card::weather })
        layout.hidden.insert(meter);
    EXPECT_EQ(layout.sections(false), (std::vector<Section> { { Card::comingUp, {} } }));

    // A card the stored order names twice is drawn at each of its places.
    EXPECT_EQ(
        OverviewLayout::read(R"({"order":["attention","models","comingUp","attention","models"]})").sections(false),
        (std::vector<Section> { { Card::attention, {} },
            { std::nullopt, { Card::models, Card::models, Card::network, Card::system, Card::weather } },
            { Card::comingUp, {} }, { Card::attention, {} } }));
}

TEST(OverviewLayout, TwoColumnsFrom860PointsOn)
{
    // The limit itself counts as wide enough. At 859.9 there is still one column, so a width must
    // not be rounded to a whole point before it is compared.
    EXPECT_EQ(overviewColumns(860), 2);
    EXPECT_EQ(overviewColumns(859.9), 1);
    EXPECT_EQ(overviewColumns(1000), 2);
}

} // namespace
} // namespace tallyvane
