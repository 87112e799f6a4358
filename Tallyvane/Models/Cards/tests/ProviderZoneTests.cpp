#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>

#include <functional>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Cards/CompactBalanceTile.h"
#include "Tallyvane/Models/Cards/EmptyState.h"
#include "Tallyvane/Models/Cards/ProviderZone.h"
#include "Tallyvane/TestSupport/AccessibleTree.h"
#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/DrawnText.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {
namespace {

BalanceDisplay zoneBalance(const char* title, std::optional<double> used)
{
    BalanceDisplay balance;
    balance.title = title;
    balance.usedPercent = used;
    if (used)
        balance.remainingPercent = 100 - *used;
    balance.elapsedProgress = 0.5;
    balance.detailText = "Resets 4:41 PM";
    return balance;
}

ProviderCardModel claudeCard(bool configured)
{
    ProviderCardModel card;
    card.id = ProviderKind::claude;
    card.accountKey = "claude";
    card.name = "Claude";
    card.configured = configured;
    card.hasData = true;
    card.primary = zoneBalance("5-hour", 30);
    card.secondary = zoneBalance("Weekly", 64);
    card.updatedText = "3:40 PM";
    card.readingQuality = configured ? ProviderReadingQuality::freshLive("Your Claude sign-in")
                                     : ProviderReadingQuality::notConfigured();
    return card;
}

// The accessibility value a screen reader reads for `widget`.
QString accessibleValue(QWidget* widget)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element ? element->text(QAccessible::Value) : QString();
}

QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const auto* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A balance tile's caption-sized title and its large figure stand on one text baseline, condensed
// (16 points) or not (21): the title's "5" ends on the device row where the figure's "3" does.
TEST(CompactBalanceTileTest, TheTitleAndTheFigureShareABaseline)
{
    for (const bool condensed : { false, true }) {
        SCOPED_TRACE(condensed ? "condensed" : "full");
        CompactBalanceTile tile(zoneBalance("5-hour", 30), Qt::blue, false, condensed);
        tile.resize(240, tile.sizeHint().height());
        tile.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(tile.valueLabel()->text(), QStringLiteral("30%"));
        const QLabel* title = nullptr;
        for (const auto* label : tile.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("5-hour"))
                title = label;
        ASSERT_TRUE(title);
        const QImage image = DrawnText::drawnAtTwice(tile);
        keepPixelShot(image, QStringLiteral("balance-tile-%1").arg(condensed ? "condensed" : "full"));
        const auto [label, figure] = DrawnText::feet(image, tile, *title, *tile.valueLabel());
        ASSERT_GE(label, 0);
        ASSERT_GE(figure, 0);
        EXPECT_LE(std::abs(label - figure), 1) << "feet at " << label << " and " << figure << " (device pixels)";
    }
}

// The bar's track stands 5 points below the heading and 5 above the reset line: the elapsed
// marker reaching above and below the track is overlaid and takes none of that room.
TEST(CompactBalanceTileTest, TheTrackStandsFivePointsFromTheHeadingAndTheResetLine)
{
    CompactBalanceTile tile(zoneBalance("5-hour", 30), Qt::blue, false, false);
    tile.resize(240, tile.sizeHint().height());
    tile.show();
    QCoreApplication::processEvents();
    ASSERT_NE(tile.resetLabel(), nullptr);
    const QImage image = DrawnText::drawnAtTwice(tile);
    keepPixelShot(image, QStringLiteral("balance-tile-gaps"));
    const int headingBottom = tile.layout()->itemAt(0)->geometry().bottom() + 1;
    const int resetTop = tile.resetLabel()->geometry().top();

    // A column of bare track: past the 30% fill, clear of the marker at the middle and of the texts.
    const int x = int(tile.width() * 0.4) * 2;
    const QColor ground = tile.palette().color(QPalette::Window);
    int first = -1;
    int last = -1;
    for (int y = headingBottom * 2; y < resetTop * 2; ++y) {
        if (channelDistance(image.pixelColor(x, y), ground) > 8) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    ASSERT_GE(first, 0) << "no track drawn between the heading and the reset line";
    EXPECT_EQ(first / 2.0 - headingBottom, 5.0) << "track from device row " << first << " to " << last;
    EXPECT_EQ(resetTop - (last + 1) / 2.0, 5.0) << "track from device row " << first << " to " << last;
    EXPECT_EQ((last + 1 - first) / 2.0, 4.0);
}

TEST(ProviderZoneTest, DisclosureOpensTheDetailsAndSaysSo)
{
    ProviderZone zone(claudeCard(true), { .showsAvailable = true });
    zone.resize(300, 200);
    zone.show();
    ASSERT_NE(zone.disclosureButton(), nullptr);
    EXPECT_FALSE(zone.detailsPanel()->isVisible());
    EXPECT_EQ(zone.disclosureButton()->accessibleName(), "Claude details");
    EXPECT_EQ(accessibleValue(zone.disclosureButton()), "Collapsed");
    zone.disclosureButton()->click();
    EXPECT_TRUE(zone.isExpanded());
    EXPECT_TRUE(zone.detailsPanel()->isVisible());
    EXPECT_EQ(accessibleValue(zone.disclosureButton()), "Expanded");
    const auto state = QAccessible::queryAccessibleInterface(zone.disclosureButton())->state();
    EXPECT_TRUE(state.expandable && state.expanded && !state.collapsed) << "what AT-SPI offers";
    EXPECT_TRUE(labelTexts(*zone.detailsPanel()).contains("Weekly: Resets 4:41 PM"));
    zone.disclosureButton()->click();
    EXPECT_FALSE(zone.detailsPanel()->isVisible());

    // Available shares in the tiles: 70% and 36%.
    const auto tiles = zone.tiles();
    ASSERT_EQ(tiles.size(), 2);
    QStringList values;
    for (const auto* tile : tiles)
        values << tile->valueLabel()->text();
    values.sort();
    EXPECT_EQ(values, QStringList({ "36%", "70%" }));
}

// Every provider family's card opens with its 18-point logo, drawn in the text colour before the
// name, light and dark: Muse's own mark as much as the bundled ones.
TEST(ProviderZoneTest, EveryFamilyDrawsItsLogoBeforeItsName)
{
    const std::vector<std::pair<ProviderKind, const char*>> families { { ProviderKind::codex, "Codex" },
        { ProviderKind::claude, "Claude" }, { ProviderKind::gemini, "Gemini" }, { ProviderKind::muse, "Muse" } };
    for (const auto appearance : { Appearance::light, Appearance::dark })
        for (const auto& [family, name] : families) {
            SCOPED_TRACE(std::string(name) + (appearance == Appearance::dark ? " dark" : " light"));
            const ChartPixels::AppearanceScope scope(appearance);
            auto card = claudeCard(true);
            card.id = family;
            card.accountKey.reset();
            card.name = name;
            ProviderZone zone(card, {});
            zone.resize(320, zone.sizeHint().height());
            zone.show();
            QCoreApplication::processEvents();
            const QLabel* title = nullptr;
            for (const auto* label : zone.findChildren<QLabel*>())
                if (label->text() == QString::fromUtf8(name))
                    title = label;
            ASSERT_TRUE(title);
            const QImage image = DrawnText::drawnAtTwice(zone);
            keepPixelShot(image,
                QStringLiteral("zone-logo-%1-%2")
                    .arg(QString::fromUtf8(name).toLower(), appearance == Appearance::dark ? "dark" : "light"));

            // Ink in the text colour left of the name, level with it: the thinnest mark (Gemini's
            // star) inks over a hundred device pixels, a missing logo none.
            const QPoint nameAt = title->mapTo(&zone, QPoint(0, title->height() / 2));
            const QColor ink = TextStyles::color(Tone::primary);
            int inked = 0;
            for (int y = (nameAt.y() - 9) * 2; y < (nameAt.y() + 9) * 2; ++y)
                for (int x = 0; x < nameAt.x() * 2; ++x)
                    inked += channelDistance(image.pixelColor(x, y), ink) < 40;
            EXPECT_GT(inked, 100) << "device pixels of logo ink";
        }
}

// Each tile is read once, its title as the name and figure, reset and pace as the value; its
// labels and bar are not offered again, nor is the logo beside the provider's name.
TEST(ProviderZoneTest, EachTileIsOneElementAndTheLogoIsNotOffered)
{
    for (const bool overview : { false, true }) {
        SCOPED_TRACE(overview ? "overview row" : "card");
        ProviderZone zone(claudeCard(true), { .overview = overview });
        zone.resize(360, 200);
        zone.show();
        ASSERT_EQ(zone.tiles().size(), 2);
        const QStringList parts
            = overview ? QStringList { "30%", "64%" } : QStringList { "30%", "64%", "Resets 4:41 PM" };
        for (const char* title : { "5-hour", "Weekly" })
            EXPECT_EQ(AccessibleTree::faults(zone, { title, {}, parts }), QStringList())
                << AccessibleTree::dump(zone).toStdString();
        const QString value = accessibleValue(zone.tiles().front());
        EXPECT_TRUE(value.startsWith("30% used. Resets 4:41 PM. ")) << value.toStdString();
        // AT-SPI exports no text value, so the figures reach a screen reader as the description.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(zone.tiles().front())->text(QAccessible::Description), value);

        const auto* logo = zone.findChild<QLabel*>(QStringLiteral("zoneLogo"));
        ASSERT_NE(logo, nullptr);
        ASSERT_FALSE(logo->pixmap().isNull());
        EXPECT_FALSE(AccessibleTree::offers(zone, *logo));
        EXPECT_EQ(AccessibleTree::named(zone, "Claude").size(), 1u) << "the name stays offered";
    }
}

TEST(ProviderZoneTest, UnconnectedCardHidesItsNumbers)
{
    ProviderZone zone(claudeCard(false), {});
    EXPECT_TRUE(zone.tiles().isEmpty());
    const auto texts = labelTexts(zone);
    EXPECT_TRUE(texts.contains("Connect"));
    EXPECT_TRUE(texts.contains("Connect this provider in Settings \u2192 Accounts"));

    ProviderZone overview(claudeCard(false), { .overview = true });
    EXPECT_EQ(overview.disclosureButton(), nullptr);
    EXPECT_TRUE(labelTexts(overview).contains("No connected account"));
    const auto* warning = overview.findChild<QLabel*>("zoneWarning");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->accessibleName(), "Not connected");

    ProviderZone condensed(claudeCard(true), { .overview = true });
    ASSERT_EQ(condensed.tiles().size(), 2);
    for (const auto* tile : condensed.tiles())
        EXPECT_EQ(tile->resetLabel(), nullptr);
    EXPECT_EQ(condensed.findChild<QLabel*>("zoneWarning"), nullptr);
}

// A later card given to a zone reads as a zone made from it and keeps the details open; the tiles
// stay the same objects unless their number changes.
TEST(ProviderZoneTest, ALaterCardReadsAsAFreshZoneAndKeepsItsDetailsOpen)
{
    struct Case {
        const char* name;
        std::function<void(ProviderCardModel&)> change;
        bool sameTiles;
    };
    const std::vector<Case> cases {
        { "new figures",
            [](ProviderCardModel& card) {
                card.primary = zoneBalance("5-hour", 55);
                card.secondary.detailText = "Resets 6:10 PM";
            },
            true },
        // The badge and its icon appear; the details gain a message line.
        { "a stale reading with a message",
            [](ProviderCardModel& card) {
                card.readingQuality = ProviderReadingQuality::lastGood(std::nullopt);
                card.message = "The service answered slowly";
            },
            true },
        { "one balance left", [](ProviderCardModel& card) { card.secondary = zoneBalance("Weekly", std::nullopt); },
            false },
        { "disconnected", [](ProviderCardModel& card) { card = claudeCard(false); }, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ProviderZone zone(claudeCard(true), {});
        zone.resize(320, 240);
        zone.show();
        zone.setExpanded(true);
        const auto tiles = zone.tiles();
        auto next = claudeCard(true);
        test.change(next);
        zone.setCard(next, {});
        // Widgets made anew in a shown zone are shown by the event loop.
        QCoreApplication::sendPostedEvents();
        ProviderZone fresh(next, {});
        fresh.resize(320, 240);
        fresh.show();
        EXPECT_EQ(labelTexts(zone), labelTexts(fresh));
        EXPECT_EQ(zone.disclosureButton()->accessibleName(), fresh.disclosureButton()->accessibleName());
        EXPECT_TRUE(zone.isExpanded());
        EXPECT_TRUE(zone.detailsPanel()->isVisible());
        EXPECT_EQ(zone.findChild<QLabel*>("zoneBadge")->isVisibleTo(&zone),
            fresh.findChild<QLabel*>("zoneBadge")->isVisibleTo(&fresh));
        EXPECT_EQ(zone.tiles() == tiles, test.sameTiles);
        ASSERT_EQ(zone.tiles().size(), fresh.tiles().size());
        for (qsizetype i = 0; i < zone.tiles().size(); ++i)
            EXPECT_EQ(accessibleValue(zone.tiles()[i]), accessibleValue(fresh.tiles()[i]));
    }
}

TEST(ProviderZoneTest, EmptyStateShowsItsText)
{
    EmptyState empty("All providers are switched off in settings.");
    EXPECT_EQ(empty.textLabel()->text(), "All providers are switched off in settings.");
}

} // namespace
} // namespace tallyvane
