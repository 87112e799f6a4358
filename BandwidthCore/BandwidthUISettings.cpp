/*
 * Backs the settings' choices with one table per enum, where each row ties a value to its stored
 * form and its title. Three small templates search or list such a table, and two macros turn them
 * into the members of BandwidthChoice for each enum. A title or raw value is found by going from
 * the enum value to its row, and a stored setting is read by going from the raw value back to the
 * enum. A new enum value therefore needs a row in its table before it is used.
 */
#include "BandwidthCore/BandwidthUISettings.h"

#include <algorithm>

namespace tallyvane {

namespace {

// One choice of a setting. Raw is a string view for settings stored as text and an int for those
// stored as a number.
template <class Enum, class Raw> struct ChoiceRow {
    Enum value;
    Raw raw;
    std::string_view title;
};

// The value must have a row, since the search result is dereferenced directly. The reference
// points into the table passed in, so it is valid as long as that table is.
template <class Enum, class Raw, std::size_t Count>
const ChoiceRow<Enum, Raw>& rowOf(const std::array<ChoiceRow<Enum, Raw>, Count>& rows, Enum value)
{
    return *std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.value == value; });
}

// Matches the raw value exactly, letter case included: "total" gives MenuMetric::total, while
// "Total" gives nullopt. The caller decides what to use instead of an unknown value.
template <class Enum, class Raw, std::size_t Count>
std::optional<Enum> caseOf(const std::array<ChoiceRow<Enum, Raw>, Count>& rows, Raw raw)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.raw == raw; });
    // The value is wrapped in an optional because nullopt and a bare enum value have no common
    // type for the conditional.
    return it == rows.end() ? std::nullopt : std::optional<Enum>(it->value);
}

// Keeps the order of the rows, so moving a row in a table also moves its value in allCases.
template <class Enum, class Raw, std::size_t Count>
std::array<Enum, Count> casesOf(const std::array<ChoiceRow<Enum, Raw>, Count>& rows)
{
    std::array<Enum, Count> cases {};
    std::transform(rows.begin(), rows.end(), cases.begin(), [](const auto& row) { return row.value; });
    return cases;
}

using StoredName = std::string_view;

// The middle column is what fromRawValue looks for, so changing one of these texts makes values
// stored under the old text unreadable. The titles are not used for that lookup.
constexpr std::array<ChoiceRow<MenuMetric, StoredName>, 4> kMetrics { {
    { MenuMetric::both, "both", "Download and Upload" },
    { MenuMetric::download, "download", "Download Only" },
    { MenuMetric::upload, "upload", "Upload Only" },
    { MenuMetric::total, "total", "Total" },
} };
constexpr std::array<ChoiceRow<UnitPreference, StoredName>, 2> kUnits { {
    { UnitPreference::bytes, "bytes", "Bytes/s" },
    { UnitPreference::bits, "bits", "Bits/s" },
} };
constexpr std::array<ChoiceRow<UnitScale, StoredName>, 4> kScales { {
    { UnitScale::automatic, "automatic", "Auto" },
    { UnitScale::kilo, "kilo", "Kilo" },
    { UnitScale::mega, "mega", "Mega" },
    { UnitScale::giga, "giga", "Giga" },
} };
// The enumerator ends in an underscore because inline is a C++ keyword; the stored name has none.
constexpr std::array<ChoiceRow<MenuLayout, StoredName>, 2> kLayouts { {
    { MenuLayout::inline_, "inline", "Next to Each Other" },
    { MenuLayout::stacked, "stacked", "Stacked" },
} };
// The raw value is the number itself, so 2 gives SamplingInterval::two, and 0 or 4 gives nullopt.
constexpr std::array<ChoiceRow<SamplingInterval, int>, 3> kIntervals { {
    { SamplingInterval::one, 1, "1 second" },
    { SamplingInterval::two, 2, "2 seconds" },
    { SamplingInterval::three, 3, "3 seconds (Recommended)" },
} };
// Off is stored as 1, not 0. Numbers between the rows are not rounded to a neighbour: 4 gives
// nullopt.
constexpr std::array<ChoiceRow<RateSmoothing, int>, 4> kSmoothings { {
    { RateSmoothing::off, 1, "Off" },
    { RateSmoothing::three, 3, "3 seconds" },
    { RateSmoothing::five, 5, "5 seconds" },
    { RateSmoothing::ten, 10, "10 seconds" },
} };

} // namespace

// Defines the members for one enum stored as text. The tables are constexpr, so rows.size() can
// serve as the array length, and it must equal the length in the declaration of allCases. Since
// casesOf is not constexpr, allCases may be filled only during program start, and static
// initializers in other source files cannot rely on it being ready.
#define TALLYVANE_TEXT_CHOICE(Enum, rows)                                                                              \
    const std::array<Enum, rows.size()> BandwidthChoice<Enum>::allCases = casesOf(rows);                               \
    std::string_view BandwidthChoice<Enum>::rawValue(Enum value)                                                       \
    {                                                                                                                  \
        return rowOf(rows, value).raw;                                                                                 \
    }                                                                                                                  \
    std::string_view BandwidthChoice<Enum>::title(Enum value)                                                          \
    {                                                                                                                  \
        return rowOf(rows, value).title;                                                                               \
    }                                                                                                                  \
    std::optional<Enum> BandwidthChoice<Enum>::fromRawValue(std::string_view raw)                                      \
    {                                                                                                                  \
        return caseOf(rows, raw);                                                                                      \
    }
// These four also get a rawValue function, which the number choices below do not define here.
TALLYVANE_TEXT_CHOICE(MenuMetric, kMetrics)
TALLYVANE_TEXT_CHOICE(UnitPreference, kUnits)
TALLYVANE_TEXT_CHOICE(UnitScale, kScales)
TALLYVANE_TEXT_CHOICE(MenuLayout, kLayouts)
#undef TALLYVANE_TEXT_CHOICE

#define TALLYVANE_NUMBER_CHOICE(Enum, rows)                                                                            \
    const std::array<Enum, rows.size()> BandwidthChoice<Enum>::allCases = casesOf(rows);                               \
    std::string_view BandwidthChoice<Enum>::title(Enum value)                                                          \
    {                                                                                                                  \
        return rowOf(rows, value).title;                                                                               \
    }                                                                                                                  \
    std::optional<Enum> BandwidthChoice<Enum>::fromRawValue(int raw)                                                   \
    {                                                                                                                  \
        return caseOf(rows, raw);                                                                                      \
    }
TALLYVANE_NUMBER_CHOICE(SamplingInterval, kIntervals)
TALLYVANE_NUMBER_CHOICE(RateSmoothing, kSmoothings)
#undef TALLYVANE_NUMBER_CHOICE

} // namespace tallyvane
