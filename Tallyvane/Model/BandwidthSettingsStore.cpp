/*
 * Turns separate defaults keys into one settings record and back, with a fallback for each absent
 * or unusable value. A change signal from the defaults marks the copy stale, and current()
 * rebuilds it through load() at the next read. save() writes to the defaults only and leaves the
 * copy alone, so the copy follows through that signal. load() can write too, as long as the
 * migration marker is not set.
 */
#include "Tallyvane/Model/BandwidthSettingsStore.h"

#include <cmath>
#include <limits>

#include "Platform/Qt/DefaultsStore.h"

namespace tallyvane {

namespace {

// The defaults' integer reading: a number truncated toward zero; anything else (another type, a
// value beyond the range) reads as 0.
int integer(const DefaultsStore& defaults, const char* key)
{
    const auto number = defaults.number(key);
    // The negated comparison also turns away NaN, which compares false with everything. The test
    // must precede the cast, because converting a double outside int's range is undefined.
    if (!number || !(std::abs(*number) < static_cast<double>(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(std::trunc(*number));
}

// The defaults' Boolean reading: a Boolean, or a number other than 0; anything else is false.
bool flag(const DefaultsStore& defaults, const char* key)
{
    const auto value = defaults.value(key);
    if (!value)
        return false;
    if (const auto* held = std::get_if<bool>(&value->value))
        return *held;
    if (const auto* number = std::get_if<double>(&value->value))
        return *number != 0;
    // Text ends here, so a stored string "true" reads as false.
    return false;
}

std::string text(const DefaultsStore& defaults, const char* key)
{
    return defaults.text(key).value_or(std::string());
}

// Text that the enum's own parser does not recognise gives `fallback`.
template <class Enum> Enum choice(const DefaultsStore& defaults, const char* key, Enum fallback)
{
    return BandwidthChoice<Enum>::fromRawValue(text(defaults, key)).value_or(fallback);
}

DefaultsValue number(double value)
{
    return { value };
}

// Stores the enum as its raw text, the form choice() parses back.
template <class Enum> DefaultsValue raw(Enum value)
{
    return { std::string(BandwidthChoice<Enum>::rawValue(value)) };
}

} // namespace

BandwidthSettingsStore::BandwidthSettingsStore(DefaultsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    connect(&defaults, &DefaultsStore::changed, this, [this] {
        // Set before the signal goes out, so a listener that calls current() at once already gets
        // the reloaded values.
        m_stale = true;
        emit changed();
    });
}

// The reference stays bound to m_copy, which a later call may overwrite; a caller comparing old
// and new settings needs its own copy.
const BandwidthUISettings& BandwidthSettingsStore::current()
{
    if (m_stale) {
        // A key the migration writes marks the copy stale again; the next read settles it.
        m_stale = false;
        m_copy = load();
    }
    return m_copy;
}

bool BandwidthSettingsStore::has(const char* key) const
{
    return m_defaults.value(key).has_value();
}

BandwidthUISettings BandwidthSettingsStore::load()
{
    BandwidthUISettings s;
    s.menuMetric = choice(m_defaults, "menuMetric", MenuMetric::both);
    // Any text other than "stacked" gives the inline layout; units below treats "bits" the same
    // way.
    s.menuLayout = text(m_defaults, "menuLayout") == "stacked" ? MenuLayout::stacked : MenuLayout::inline_;
    s.units = text(m_defaults, "units") == "bits" ? UnitPreference::bits : UnitPreference::bytes;
    s.unitScale = choice(m_defaults, "unitScale", UnitScale::automatic);
    s.roundScaledMeasurements = flag(m_defaults, "roundScaledMeasurements");
    const double fontSize = m_defaults.number("menuFontSize").value_or(0);
    // Absent, zero, negative and NaN sizes all fail the comparison and become 15.
    s.menuFontSize = fontSize > 0 ? fontSize : 15;
    s.showIcon = flag(m_defaults, "showIcon");
    // This switch and groupApps are on by default, so presence is tested first: an absent key
    // gives true, a stored false stays false.
    s.showMenuArrows = !has("showMenuArrows") || flag(m_defaults, "showMenuArrows");
    s.groupApps = !has("groupApps") || flag(m_defaults, "groupApps");
    s.hideSystemServices = flag(m_defaults, "hideSystemServices");

    const int interval = integer(m_defaults, "samplingIntervalSeconds");
    // Only 1 to 3 is kept: a stored 2.9 truncates to 2, while 5 gives 3.
    s.samplingIntervalSeconds = interval >= 1 && interval <= 3 ? interval : 3;
    if (!flag(m_defaults, kMigrationMarker)) {
        std::vector<std::pair<std::string, DefaultsValue>> writes;
        // Tests the stored number, not the corrected one: 1 or an absent key is rewritten as 3, 2
        // stays. Once the marker is set, a 1 the user picks later is kept.
        if (!has("samplingIntervalSeconds") || interval == 1) {
            writes.emplace_back("samplingIntervalSeconds", number(3));
            s.samplingIntervalSeconds = 3;
        }
        writes.emplace_back(kMigrationMarker, DefaultsValue { true });
        // The interval and the marker go out in one call, so the marker is not stored ahead of the
        // value it vouches for.
        m_defaults.setAll(std::move(writes));
    }

    const int smoothing = integer(m_defaults, "rateSmoothingSeconds");
    // The parser serves only as a membership test; the record keeps the plain integer.
    s.rateSmoothingSeconds = BandwidthChoice<RateSmoothing>::fromRawValue(smoothing) ? smoothing : 3;
    const int retention = integer(m_defaults, "retentionDays");
    // integer() gives 0 for an absent or unusable value, so 0 takes the default along with
    // negatives.
    s.retentionDays = retention > 0 ? retention : 30;
    s.automaticSpeedTestsEnabled = flag(m_defaults, "automaticSpeedTestsEnabled");
    const int hours = integer(m_defaults, "speedTestIntervalHours");
    s.speedTestIntervalHours = hours > 0 ? hours : 6;
    s.launchAtLogin = flag(m_defaults, "launchAtLogin");
    return s;
}

void BandwidthSettingsStore::save(const BandwidthUISettings& s)
{
    // Keys and value types must match what load() reads: choices as text, quantities as numbers,
    // switches as Booleans. The migration marker is left out, as load() alone sets it.
    m_defaults.setAll({
        { "menuMetric", raw(s.menuMetric) },
        { "menuLayout", raw(s.menuLayout) },
        { "units", raw(s.units) },
        { "unitScale", raw(s.unitScale) },
        { "roundScaledMeasurements", { s.roundScaledMeasurements } },
        { "menuFontSize", number(s.menuFontSize) },
        { "showIcon", { s.showIcon } },
        { "showMenuArrows", { s.showMenuArrows } },
        { "groupApps", { s.groupApps } },
        { "hideSystemServices", { s.hideSystemServices } },
        { "samplingIntervalSeconds", number(s.samplingIntervalSeconds) },
        { "rateSmoothingSeconds", number(s.rateSmoothingSeconds) },
        { "retentionDays", number(s.retentionDays) },
        { "automaticSpeedTestsEnabled", { s.automaticSpeedTestsEnabled } },
        { "speedTestIntervalHours", number(s.speedTestIntervalHours) },
        { "launchAtLogin", { s.launchAtLogin } },
    });
}

} // namespace tallyvane
