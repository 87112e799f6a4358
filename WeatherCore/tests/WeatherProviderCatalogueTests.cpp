/*
 * Compares the provider catalogue with a hand-written table, row by row, and checks the set of
 * providers enabled by default. The table repeats the expected values instead of deriving them, so
 * a change to a raw name, weight, family or list position has to be made in both places.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "WeatherCore/WeatherProviderKind.h"

using namespace tallyvane;

namespace {

// The catalogue as the product defines it, row by row; a display name left empty is the
// provider's brand name, which is ours to write. Position is the place in the listed kinds.
struct CatalogueRow {
    // The kind is the key of the row; the remaining fields are what the catalogue functions must
    // return for it.
    WeatherProviderKind kind;
    const char* raw;
    const char* name;
    WeatherModelFamily family;
    double weight;
    bool needsKey;
    // Counted from 1. No value means that the kind exists but must be absent from the list.
    std::optional<std::size_t> position;
};

using F = WeatherModelFamily;
using K = WeatherProviderKind;

// Row order is not list order: nws stands in the middle here but has position 13. Reordering rows
// changes nothing, while reordering the product's list breaks the positions.
const CatalogueRow kCatalogue[] = {
    { K::openMeteo, "openMeteo", "Open-Meteo Best Match", F::multiModelBlend, 0.90, false, 1 },
    { K::openMeteoECMWF, "openMeteoECMWF", "ECMWF IFS", F::ecmwf, 0.94, false, 2 },
    { K::openMeteoICON, "openMeteoICON", "DWD ICON", F::dwdICON, 0.88, false, 3 },
    { K::openMeteoGFS, "openMeteoGFS", "NOAA GFS", F::noaaGFS, 0.86, false, 4 },
    { K::openMeteoEnsemble, "openMeteoEnsemble", "UKMO MOGREPS Ensemble", F::metOffice, 0.92, false, 5 },
    { K::weatherKit, "weatherKit", "Apple Weather", F::appleBlend, 1.00, false, 6 },
    { K::openWeather, "openWeather", "OpenWeather", F::openWeatherBlend, 0.82, true, 7 },
    { K::visualCrossing, "visualCrossing", "Visual Crossing", F::visualCrossingBlend, 0.74, true, 8 },
    { K::nws, "nws", "NWS", F::noaa, 0.92, false, 13 },
    { K::metNorway, "metNorway", "MET Norway", F::ecmwf, 0.78, false, 9 },
    { K::weatherAPI, "weatherAPI", "", F::weatherAPIBlend, 0.76, true, 10 },
    { K::tomorrowIO, "tomorrowIO", "", F::tomorrowBlend, 0.80, true, 11 },
    { K::googleWeather, "googleWeather", "Google Weather", F::googleBlend, 0.90, true, 12 },
    { K::pirateWeather, "pirateWeather", "Pirate Weather", F::unknown, 0.68, false, std::nullopt },
};

TEST(WeatherProviderCatalogue, EveryKindMatchesItsRow)
{
    for (const auto& row : kCatalogue) {
        // Adds the raw name to failure messages, since the assertions in the loop are the same for
        // each row.
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        // Together with the line before, this checks that the raw name converts in both
        // directions.
        EXPECT_EQ(weatherProviderKindFromRawValue(row.raw), row.kind);
        if (*row.name)
            EXPECT_EQ(displayName(row.kind), row.name);
        else
            EXPECT_FALSE(displayName(row.kind).empty());
        EXPECT_EQ(modelFamily(row.kind), row.family);
        EXPECT_DOUBLE_EQ(baseWeight(row.kind), row.weight);
        EXPECT_EQ(requiresAPIKey(row.kind), row.needsKey);
        // A sign-up address must exist exactly for the kinds that need a key.
        EXPECT_EQ(signUpURL(row.kind).has_value(), row.needsKey);
        const auto listed = std::find(kWeatherProviderKindList.begin(), kWeatherProviderKindList.end(), row.kind);
        if (row.position) {
            ASSERT_NE(listed, kWeatherProviderKindList.end());
            // The iterator distance starts at 0, so 1 is added to match the table: openMeteo is
            // the first element and has position 1. The assertion before it rules out the end
            // iterator, whose distance would be no real place.
            EXPECT_EQ(std::size_t(listed - kWeatherProviderKindList.begin()) + 1, *row.position);
        } else {
            EXPECT_EQ(listed, kWeatherProviderKindList.end());
        }
    }
    // A reminder to extend the table along with the kinds; the loop alone would not notice a row
    // that was removed.
    EXPECT_EQ(std::size(kCatalogue), 14u);
}

TEST(WeatherProviderCatalogue, DefaultSetIsExactlyTheSevenFreeKinds)
{
    // No kind in this set needs a key. The converse does not hold: nws needs none either and is
    // still not enabled by default.
    const std::set<WeatherProviderKind> expected { K::openMeteo, K::openMeteoECMWF, K::openMeteoICON, K::openMeteoGFS,
        K::openMeteoEnsemble, K::weatherKit, K::metNorway };
    EXPECT_EQ(defaultEnabledProviders(), expected);
}

} // namespace
