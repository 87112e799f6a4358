/*
 * Declares a plain value record of settings, together with compile-time tables that turn each of
 * its choices into a stored raw value and a title and back again. Code that loads or shows a
 * choice goes through BandwidthChoice<Enum>, whose specializations are stamped out by two macros:
 * one for choices stored as text, one for choices stored as numbers. The two numeric choices
 * appear in the record as plain integers, so fromRawValue is the step that tells whether such a
 * number names a case.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "BandwidthCore/ByteFormat.h"

namespace tallyvane {

// The bandwidth meter's display and collection choices. Each field lives under its own key in the
// user defaults (the key is the field's name); the record is rebuilt from them on every load.
enum class MenuMetric { both, download, upload, total };
// The trailing underscore is needed because inline is a C++ keyword.
enum class MenuLayout { inline_, stacked };
// The enumerator values are themselves the raw numbers, since rawValue just casts them;
// renumbering a case changes what it reads and writes.
enum class SamplingInterval { one = 1, two = 2, three = 3 };
// Off is 1, not 0, so 0 is not the raw value of any case here.
enum class RateSmoothing { off = 1, three = 3, five = 5, ten = 10 };

// The defaults of samplingIntervalSeconds and rateSmoothingSeconds, both 3, match
// SamplingInterval::three and RateSmoothing::three; keep them on existing cases when changing
// either side.
struct BandwidthUISettings {
    MenuMetric menuMetric = MenuMetric::both;
    MenuLayout menuLayout = MenuLayout::inline_;
    UnitPreference units = UnitPreference::bytes;
    UnitScale unitScale = UnitScale::automatic;
    bool roundScaledMeasurements = false;
    double menuFontSize = 15;
    bool showIcon = false;
    bool showMenuArrows = true;
    bool groupApps = true;
    bool hideSystemServices = false;
    int samplingIntervalSeconds = 3;
    int rateSmoothingSeconds = 3;
    int retentionDays = 30;
    bool automaticSpeedTestsEnabled = false;
    int speedTestIntervalHours = 6;
    bool launchAtLogin = false;

    // Compares member by member, so a new field takes part without further work. A NaN
    // menuFontSize would make a record unequal even to itself.
    bool operator==(const BandwidthUISettings&) const = default;
};

// Raw value, picker title and all cases of each choice. A raw value that names no case gives none.
template <class Enum> struct BandwidthChoice;

// Count has to equal the number of enumerators, because it fixes the size of allCases.
#define TALLYVANE_TEXT_CHOICE(Enum, Count)                                                                             \
    template <> struct BandwidthChoice<Enum> {                                                                         \
        static const std::array<Enum, Count> allCases;                                                                 \
        static std::string_view rawValue(Enum value);                                                                  \
        static std::string_view title(Enum value);                                                                     \
        static std::optional<Enum> fromRawValue(std::string_view raw);                                                 \
    };
// The primary template has no definition, so using BandwidthChoice with an enum that is not listed
// here fails to compile.
TALLYVANE_TEXT_CHOICE(MenuMetric, 4)
TALLYVANE_TEXT_CHOICE(UnitPreference, 2)
TALLYVANE_TEXT_CHOICE(UnitScale, 4)
TALLYVANE_TEXT_CHOICE(MenuLayout, 2)
#undef TALLYVANE_TEXT_CHOICE

#define TALLYVANE_NUMBER_CHOICE(Enum, Count)                                                                           \
    template <> struct BandwidthChoice<Enum> {                                                                         \
        static const std::array<Enum, Count> allCases;                                                                 \
        static int rawValue(Enum value) { return static_cast<int>(value); }                                            \
        static std::string_view title(Enum value);                                                                     \
        static std::optional<Enum> fromRawValue(int raw);                                                              \
    };
TALLYVANE_NUMBER_CHOICE(SamplingInterval, 3)
TALLYVANE_NUMBER_CHOICE(RateSmoothing, 4)
#undef TALLYVANE_NUMBER_CHOICE

} // namespace tallyvane
