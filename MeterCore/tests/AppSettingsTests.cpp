/*
 * Checks how AppSettings is read from stored JSON text, written back and indexed by module, along
 * with the small Module and Place helpers. Most of the loading tests start from one valid record,
 * change one or two fields of it, serialise it again and pass the text to AppSettings::load. The
 * expected result is all or nothing: a record with a fault gives an object equal to a
 * default-constructed AppSettings, while a record that is well formed is taken as it stands, even
 * with odd values.
 */
#include <limits>

#include <gtest/gtest.h>

#include "MeterCore/AppSettings.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// Apart from the version and the models entry, the known fields here differ from the defaults, so
// a field that silently fell back to its default can be noticed. The extra unknownKey shows that
// unrecognised keys do not make a record faulty.
json storedSettings()
{
    return json::parse(R"({"version":1,"weather":{"collect":true,"visible":false},
        "bandwidth":{"collect":false,"visible":true},"models":{"collect":true,"visible":true},
        "place":{"name":"Oslo","latitude":59.91,"longitude":10.75},"fahrenheit":true,
        "bitsPerSecond":true,"perAppBandwidth":false,"modelIntervalSeconds":240,
        "weatherIntervalSeconds":3600,"unknownKey":7})");
}

// Goes through text on purpose, so each case passes through the same parsing as a stored record.
AppSettings loadJson(const json& document)
{
    return AppSettings::load(document.dump());
}

} // namespace

TEST(AppSettings, DefaultsWhenNothingIsStored)
{
    const auto settings = AppSettings::load(std::nullopt);
    EXPECT_EQ(settings.version, 1);
    for (auto module : kAllModules)
        EXPECT_EQ(settings[module], (ModuleSettings { true, true }));
    EXPECT_FALSE(settings.place);
    EXPECT_FALSE(settings.fahrenheit);
    EXPECT_FALSE(settings.bitsPerSecond);
    EXPECT_TRUE(settings.perAppBandwidth);
    EXPECT_EQ(settings.modelIntervalSeconds, 180);
    EXPECT_EQ(settings.weatherIntervalSeconds, 1800);
}

TEST(AppSettings, LoadsAStoredRecordUnchanged)
{
    const auto settings = loadJson(storedSettings());
    EXPECT_EQ(settings.weather, (ModuleSettings { true, false }));
    EXPECT_EQ(settings.bandwidth, (ModuleSettings { false, true }));
    EXPECT_EQ(settings.place, (Place { "Oslo", 59.91, 10.75 }));
    EXPECT_TRUE(settings.fahrenheit);
    EXPECT_FALSE(settings.perAppBandwidth);
    EXPECT_EQ(settings.modelIntervalSeconds, 240);
    EXPECT_EQ(settings.weatherIntervalSeconds, 3600);
}

// Each case breaks exactly one thing in a valid record. Comparing with the whole of AppSettings()
// proves that the good fields are dropped too: with "version" set to 2, the stored 240 second
// interval must come back as 180.
TEST(AppSettings, AnyFaultGivesTheCompleteDefaults)
{
    struct Case {
        const char* name;
        // Edits the document in place, so it can erase a key, change a type or replace the whole
        // value.
        std::function<void(json&)> spoil;
    };
    const std::vector<Case> cases {
        { "missing perAppBandwidth", [](json& j) { j.erase("perAppBandwidth"); } },
        { "missing version", [](json& j) { j.erase("version"); } },
        { "module without visible", [](json& j) { j["models"].erase("visible"); } },
        { "place without longitude", [](json& j) { j["place"].erase("longitude"); } },
        { "interval as text", [](json& j) { j["modelIntervalSeconds"] = "180"; } },
        { "interval as fraction", [](json& j) { j["modelIntervalSeconds"] = 180.5; } },
        { "Boolean as number", [](json& j) { j["fahrenheit"] = 1; } },
        { "version 2", [](json& j) { j["version"] = 2; } },
        { "not an object",
            [](json& j) {
                j = json::array({ 1, 2 });
            } },
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the faults from adding up.
        auto document = storedSettings();
        c.spoil(document);
        EXPECT_EQ(loadJson(document), AppSettings()) << c.name;
    }
    // Text that does not parse, the empty string included, ends in the defaults as well and does
    // not throw.
    EXPECT_EQ(AppSettings::load(std::string("not json")), AppSettings());
    EXPECT_EQ(AppSettings::load(std::string()), AppSettings());
}

TEST(AppSettings, NullOrMissingPlaceIsNoPlace)
{
    auto document = storedSettings();
    document["place"] = nullptr;
    EXPECT_FALSE(loadJson(document).place);
    // An absent key must act like the explicit null above. A place that is present but incomplete
    // is different: it counts as a fault and resets the whole record.
    document.erase("place");
    const auto settings = loadJson(document);
    EXPECT_FALSE(settings.place);
    EXPECT_TRUE(settings.fahrenheit) << "the rest of the record is still taken";
}

TEST(AppSettings, OutOfRangeValuesAreNotCorrected)
{
    auto document = storedSettings();
    document["modelIntervalSeconds"] = 0;
    // Latitude 95 lies outside -90 to 90, yet loading keeps it. Range checks are separate, in
    // Place::isValidCoordinate, so code that uses a loaded place cannot assume valid coordinates.
    document["place"]["latitude"] = 95;
    const auto settings = loadJson(document);
    EXPECT_EQ(settings.modelIntervalSeconds, 0);
    EXPECT_EQ(settings.place->latitude, 95);

    // Integers are 64-bit: a value beyond 32 bits is kept, not a reason to drop the record.
    document["weatherIntervalSeconds"] = 5'000'000'000;
    EXPECT_EQ(loadJson(document).weatherIntervalSeconds, 5'000'000'000);
}

TEST(AppSettings, RoundTripLeavesOutAnAbsentPlace)
{
    AppSettings settings;
    settings.models.visible = false;
    // Encoding leaves the key out instead of writing null, and loading the result still gives an
    // equal object.
    const json encoded = settings;
    EXPECT_FALSE(encoded.contains("place"));
    EXPECT_EQ(AppSettings::load(encoded.dump()), settings);

    settings.place = Place { "Quito", -0.18, -78.47 };
    EXPECT_EQ(AppSettings::load(json(settings).dump()), settings);
}

TEST(AppSettings, IndexedWriteChangesOnlyThatModule)
{
    AppSettings settings;
    settings[Module::models] = ModuleSettings { false, false };
    EXPECT_EQ(settings.models, (ModuleSettings { false, false }));
    EXPECT_EQ(settings.weather, ModuleSettings());
    EXPECT_EQ(settings.bandwidth, ModuleSettings());
}

TEST(Module, RawValuesTitlesAndSymbols)
{
    EXPECT_EQ(moduleFromRawValue("weather"), Module::weather);
    // Matching is exact: neither case nor surrounding spaces are forgiven.
    EXPECT_FALSE(moduleFromRawValue("Weather"));
    EXPECT_FALSE(moduleFromRawValue(" weather"));
    EXPECT_EQ(title(Module::bandwidth), "Bandwidth");
    EXPECT_EQ(symbolName(Module::models), "gauge.with.dots.needle.50percent");
    EXPECT_EQ(json(Module::models), json("models"));
}

TEST(Place, ValidCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limits themselves are valid, here latitude 90 with longitude -180, and the first value
    // past them is not. NaN and infinity are refused as well.
    EXPECT_TRUE(Place::isValidCoordinate(90, -180));
    EXPECT_TRUE(Place::isValidCoordinate(-90, 180));
    EXPECT_FALSE(Place::isValidCoordinate(90.0001, 0));
    EXPECT_FALSE(Place::isValidCoordinate(0, 180.5));
    EXPECT_FALSE(Place::isValidCoordinate(nan, 0));
    EXPECT_FALSE(Place::isValidCoordinate(0, inf));
}
