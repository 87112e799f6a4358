/*
 * Runs the bandwidth settings store against a real defaults file in a temporary folder. The
 * fixture tests write raw values into the defaults or save a record through the store, then check
 * the record that a load gives and what it leaves stored. Values that must survive a restart are
 * checked by flushing and opening the same file a second time. The last test needs no file and
 * checks the choice tables on their own.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/BandwidthSettingsStore.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

class BandwidthSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = makeTemporaryFolder("tallyvane-bandwidth-settings-");
        m_defaults = std::make_unique<DefaultsStore>(m_root / "defaults.json");
    }
    void TearDown() override { fs::remove_all(m_root); }
    // A fresh store on the same defaults, as the next start would make.
    BandwidthUISettings loadAfterRestart() const
    {
        // The second store reads the file, not the memory of m_defaults, so without this flush the
        // values just saved could be missing from it.
        m_defaults->flush();
        DefaultsStore reread(m_root / "defaults.json");
        return BandwidthSettingsStore(reread).current();
    }
    fs::path m_root;
    std::unique_ptr<DefaultsStore> m_defaults;
};

TEST_F(BandwidthSettingsStoreTest, EmptyDefaultsGiveTheDeclaredRecordAndRunTheMigrationOnce)
{
    BandwidthSettingsStore store(*m_defaults);
    EXPECT_EQ(store.current(), BandwidthUISettings {});
    // Loading alone writes to the defaults: the absent interval becomes a stored 3 and the marker
    // is set, with no save() call.
    EXPECT_EQ(m_defaults->number("samplingIntervalSeconds"), std::optional(3.0));
    EXPECT_EQ(m_defaults->boolean(BandwidthSettingsStore::kMigrationMarker), std::optional(true));

    // After the marker a chosen 1 s stays.
    auto chosen = store.current();
    // 1 is the value the migration turns into 3, so it shows whether the marker holds back a
    // second run, here and after the restart.
    chosen.samplingIntervalSeconds = 1;
    store.save(chosen);
    EXPECT_EQ(store.current().samplingIntervalSeconds, 1);
    EXPECT_EQ(loadAfterRestart().samplingIntervalSeconds, 1);
}

// The stored interval and marker before the first load, and what the load gives and leaves.
struct MigrationCase {
    // Empty means the key is not set at all before the load, which is a different case from a
    // stored 0.
    std::optional<double> stored;
    bool marker;
    int loaded;
    // Can differ from loaded: with the marker set, a stored 7 reads as 3 but stays 7 in the
    // defaults.
    std::optional<double> storedAfter;
};

class SamplingMigration : public BandwidthSettingsStoreTest, public ::testing::WithParamInterface<MigrationCase> { };

TEST_P(SamplingMigration, MovesOnlyAnAbsentOrOneSecondIntervalAndSetsTheMarker)
{
    const auto& row = GetParam();
    if (row.stored)
        m_defaults->set("samplingIntervalSeconds", { *row.stored });
    if (row.marker)
        m_defaults->set(BandwidthSettingsStore::kMigrationMarker, { true });
    // Connected after the row's own writes and before the store is made, so the list holds only
    // the keys that the load changes.
    std::vector<QString> written;
    QObject::connect(m_defaults.get(), &DefaultsStore::changed, [&](const QString& key) { written.push_back(key); });

    BandwidthSettingsStore store(*m_defaults);
    EXPECT_EQ(store.current().samplingIntervalSeconds, row.loaded);
    EXPECT_EQ(m_defaults->number("samplingIntervalSeconds"), row.storedAfter);
    EXPECT_EQ(m_defaults->boolean(BandwidthSettingsStore::kMigrationMarker), std::optional(true));
    // With the marker already set, a load must not write anything. The other rows are not held to
    // this, since there the load at least has to set the marker.
    if (row.marker) {
        EXPECT_TRUE(written.empty());
    }
}

// A stored 1 without the marker becomes 3 in both the record and the defaults, while 1 with the
// marker stays 1. A 2 without the marker passes through as a real choice. 7 and 0 are not choices,
// so they read as 3 and the stored number is left alone.
INSTANTIATE_TEST_SUITE_P(Table, SamplingMigration,
    ::testing::Values(MigrationCase { std::nullopt, false, 3, 3.0 }, MigrationCase { 1.0, false, 3, 3.0 },
        MigrationCase { 2.0, false, 2, 2.0 }, MigrationCase { 3.0, false, 3, 3.0 }, MigrationCase { 7.0, true, 3, 7.0 },
        MigrationCase { 0.0, true, 3, 0.0 }, MigrationCase { 1.0, true, 1, 1.0 }));

TEST_F(BandwidthSettingsStoreTest, UnusableValuesReadAsTheirDefaults)
{
    // The usable unitScale, showMenuArrows and retentionDays sit among bad values to show that one
    // bad entry does not reset its neighbours.
    m_defaults->setAll({
        { "menuMetric", { std::string("Total") } },
        { "menuLayout", { std::string("Stacked") } },
        { "units", { std::string("BITS") } },
        { "unitScale", { std::string("mega") } },
        { "menuFontSize", { -2.0 } },
        { "showMenuArrows", { false } },
        { "groupApps", { std::string("no") } },
        { "retentionDays", { 45.0 } },
        { "speedTestIntervalHours", { 0.0 } },
        { "hideSystemServices", { 1.0 } },
    });
    const auto loaded = BandwidthSettingsStore(*m_defaults).current();
    EXPECT_EQ(loaded.menuMetric, MenuMetric::both);
    EXPECT_EQ(loaded.menuLayout, MenuLayout::inline_);
    EXPECT_EQ(loaded.units, UnitPreference::bytes);
    EXPECT_EQ(loaded.unitScale, UnitScale::mega);
    EXPECT_EQ(loaded.menuFontSize, 15);
    EXPECT_FALSE(loaded.showMenuArrows);
    EXPECT_FALSE(loaded.groupApps); // present, so read as a Boolean: a text is false
    EXPECT_EQ(loaded.retentionDays, 45);
    EXPECT_EQ(loaded.speedTestIntervalHours, 6);
    EXPECT_TRUE(loaded.hideSystemServices);
}

TEST_F(BandwidthSettingsStoreTest, SmoothingKeepsOnlyItsChoices)
{
    // Each pair is the stored number and the seconds read back. A number that is no choice falls
    // to 3, not to the nearest choice: 11 gives 3, not 10. The fraction is dropped before the
    // match, so 5.9 gives 5.
    const std::vector<std::pair<double, int>> table { { 4, 3 }, { 10, 10 }, { 11, 3 }, { 1, 1 }, { 0, 3 }, { -5, 3 },
        { 5.9, 5 } };
    for (const auto& [stored, expected] : table) {
        m_defaults->set("rateSmoothingSeconds", { stored });
        BandwidthSettingsStore store(*m_defaults);
        EXPECT_EQ(store.current().rateSmoothingSeconds, expected) << stored;
    }
}

TEST_F(BandwidthSettingsStoreTest, ASavedRecordReadsBackWholeAndTheCopyFollowsEveryChange)
{
    BandwidthSettingsStore store(*m_defaults);
    // Filled by position, so the values must follow the field order of BandwidthUISettings;
    // swapping two Boolean fields there would still compile.
    BandwidthUISettings changed { MenuMetric::total, MenuLayout::stacked, UnitPreference::bits, UnitScale::giga, true,
        11.5, true, false, false, true, 2, 10, 90, true, 12, true };
    store.save(changed);
    EXPECT_EQ(store.current(), changed);
    EXPECT_EQ(loadAfterRestart(), changed);

    // This write goes past the store, straight into the defaults, and the existing store object
    // must show it without being built again.
    m_defaults->set("retentionDays", { 30.0 });
    EXPECT_EQ(store.current().retentionDays, 30);
    m_defaults->remove("showIcon");
    EXPECT_FALSE(store.current().showIcon);
    // Tells that the false above comes from the default and not from a stored value.
    EXPECT_FALSE(store.has("showIcon"));
}

TEST(BandwidthChoices, RawValuesTitlesAndCasesRoundTrip)
{
    for (auto metric : BandwidthChoice<MenuMetric>::allCases)
        EXPECT_EQ(BandwidthChoice<MenuMetric>::fromRawValue(BandwidthChoice<MenuMetric>::rawValue(metric)), metric);
    // The enumerator ends in an underscore because inline is a C++ keyword; the stored text does
    // not.
    EXPECT_EQ(BandwidthChoice<MenuLayout>::rawValue(MenuLayout::inline_), "inline");
    EXPECT_EQ(BandwidthChoice<SamplingInterval>::title(SamplingInterval::three), "3 seconds (Recommended)");
    // Off is stored as 1, so 0 is not a choice and gives no value.
    EXPECT_EQ(BandwidthChoice<RateSmoothing>::fromRawValue(1), RateSmoothing::off);
    EXPECT_EQ(BandwidthChoice<RateSmoothing>::fromRawValue(0), std::nullopt);
    EXPECT_EQ(BandwidthChoice<UnitScale>::fromRawValue("Auto"), std::nullopt);
    EXPECT_EQ(BandwidthChoice<RateSmoothing>::allCases.back(), RateSmoothing::ten);
}

} // namespace
