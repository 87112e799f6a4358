// The system item's choices and figures: the preferences as stored and loaded, the signature and
// the texts of one update, and the dropdown's texts.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/System/SystemDropdownTexts.h"
#include "Tallyvane/System/SystemMenuFigures.h"
#include "Tallyvane/System/SystemMenuPreferences.h"

using namespace tallyvane;
namespace Texts = SystemDropdownTexts;

namespace {

// Swap and memory figures are divided by this binary unit even where the text says GB, while the
// disk chip divides by 1,000,000,000: 1.2 * kGiB bytes reads "1.2 GB" here, 19,900,000,000 bytes
// of disk reads "20 GB".
constexpr double kGiB = 1024.0 * 1024 * 1024;
// Stands for a figure that is present but unusable, a different input from an empty optional; the
// tests expect both to give the same result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps one store and one event hub for a whole test while load() builds preferences from them as
// often as asked, so a second load() sees what a next launch would.
class SystemMenuPreferencesTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // The store can only be made here, after the base SetUp: root() does not exist before
        // that.
        defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
        QObject::connect(&events, &AppEvents::meterPresentationChanged, [this] { ++announced; });
    }
    // Has to return the temporary directly: the object sends Qt signals, and a QObject can be
    // neither copied nor moved, so returning a named local would not compile.
    SystemMenuPreferences load() { return SystemMenuPreferences(*defaults, events); }

    std::unique_ptr<DefaultsStore> defaults;
    AppEvents events;
    // Counts the app-wide announcement, apart from the changed signal of the preferences object
    // itself.
    int announced = 0;
};

TEST_F(SystemMenuPreferencesTest, LoadsDefaultsAndRepairsUnusableValues)
{
    {
        const auto fresh = load();
        EXPECT_FALSE(fresh.visible());
        EXPECT_EQ(fresh.style(), SystemMenuStyle::compact);
        EXPECT_EQ(fresh.fontSize(), 12);
        EXPECT_TRUE(fresh.showsCPU());
        EXPECT_TRUE(fresh.showsMemory());
    }
    // Numbers are clamped to 10...14, so 20 loads as 14 and 8 as 10, but a value of the wrong type
    // falls back to the default 12 rather than to a bound.
    const struct {
        DefaultsValue fontSize;
        double loaded;
    } sizes[] = { { { 20.0 }, 14 }, { { 8.0 }, 10 }, { { std::string("large") }, 12 }, { { 13.0 }, 13 } };
    for (const auto& size : sizes) {
        defaults->set("system.menu.fontSize", size.fontSize);
        EXPECT_EQ(load().fontSize(), size.loaded);
    }
    // An unknown name loads as compact, which is also the default; the other two rows show that
    // the key is really read.
    const struct {
        const char* text;
        SystemMenuStyle style;
    } styles[] = { { "bars", SystemMenuStyle::compact }, { "graph", SystemMenuStyle::graph },
        { "numbers", SystemMenuStyle::numbers } };
    for (const auto& style : styles) {
        defaults->set("system.menu.style", { std::string(style.text) });
        EXPECT_EQ(load().style(), style.style) << style.text;
    }
    // The wrongly typed text leaves the default true standing, while the real Boolean false for
    // the other key is taken.
    defaults->set("system.menu.showsCPU", { std::string("no") });
    defaults->set("system.menu.showsMemory", { false });
    EXPECT_TRUE(load().showsCPU()) << "a text is not a Boolean";
    EXPECT_FALSE(load().showsMemory());
    // Not-a-number goes to the lower bound, not to the default 12. Comparisons with it are false,
    // so a clamp changed to rely on them alone could let it through.
    EXPECT_EQ(SystemMenuPreferences::clampedFontSize(kNaN), 10);
}

TEST_F(SystemMenuPreferencesTest, EveryAssignmentIsStoredAndAnnounced)
{
    auto preferences = load();
    int changes = 0;
    QObject::connect(&preferences, &SystemMenuPreferences::changed, [&changes] { ++changes; });
    preferences.setVisible(false); // unchanged, still written and announced
    EXPECT_EQ(defaults->boolean("system.menu.visible"), false);
    EXPECT_EQ(announced, 1);
    // The setter keeps 16 in memory but stores the clamped 14, so the running object and the store
    // differ until preferences are loaded again.
    preferences.setFontSize(16);
    EXPECT_EQ(preferences.fontSize(), 16) << "drawn as assigned until the next launch";
    EXPECT_EQ(defaults->number("system.menu.fontSize"), 14);
    preferences.setStyle(SystemMenuStyle::numbers);
    preferences.setShowsCPU(false);
    preferences.setShowsMemory(false);
    EXPECT_EQ(defaults->text("system.menu.style"), "numbers");
    EXPECT_EQ(defaults->boolean("system.menu.showsCPU"), false);
    // One for each of the five setter calls above, the unchanged setVisible included; the reads
    // between them add none.
    EXPECT_EQ(announced, 5);
    EXPECT_EQ(changes, 5);
    const auto again = load();
    EXPECT_EQ(again.fontSize(), 14);
    EXPECT_EQ(again.style(), SystemMenuStyle::numbers);
    EXPECT_FALSE(again.showsCPU());
    EXPECT_FALSE(again.showsMemory());
}

// Raw names match by exact case, and an unknown one gives no value here; the fallback to compact
// belongs to loading the preferences.
TEST(SystemMenuStyles, NamesAndDetails)
{
    EXPECT_EQ(SystemMenuStyles::all.size(), 3u);
    EXPECT_EQ(SystemMenuStyles::title(SystemMenuStyle::graph), "Graph");
    EXPECT_EQ(SystemMenuStyles::detail(SystemMenuStyle::numbers), "CPU %, memory pressure and swap");
    EXPECT_EQ(SystemMenuStyles::fromRawValue("compact"), SystemMenuStyle::compact);
    EXPECT_EQ(SystemMenuStyles::fromRawValue("Compact"), std::nullopt);
}

// Fractions are picked to tell rounding from truncation: 12.9 in the history must become 12 in the
// signature. Style, font size and the two switches keep their defaults, which the expected
// signatures spell out.
SystemMenuFigures typical()
{
    SystemMenuFigures figures;
    figures.cpu = 23.4;
    figures.cpuHistory = { 12.9, 100, 3 };
    figures.memory = 61.2;
    figures.swap = 1.2 * kGiB;
    figures.pressure = SystemMonitor::PressureLevel::normal;
    return figures;
}

TEST(SystemMenuFigures, TextsAndTooltip)
{
    auto figures = typical();
    EXPECT_EQ(figures.cpuText(), "23%");
    EXPECT_EQ(figures.memoryText(), "61%");
    EXPECT_EQ(figures.swapText(), "1.2G swap");
    EXPECT_EQ(figures.toolTip(),
        "System\nCPU 23% (30-second average)\nMemory 61% used \u00b7 pressure Normal \u00b7 1.2 GB swap");
    EXPECT_FALSE(figures.pressured());
    figures.pressure = SystemMonitor::PressureLevel::warning;
    EXPECT_TRUE(figures.pressured());

    // The choice of decimals follows the unrounded value: 9.96 is below 10, keeps one decimal and
    // so prints as 10.0, while exactly 10 prints none.
    figures.swap = 9.96 * kGiB;
    EXPECT_EQ(figures.swapText(), "10.0G swap");
    figures.swap = 10 * kGiB;
    EXPECT_EQ(figures.swapText(), "10G swap");

    // A swap of zero is a known figure and prints as 0.0 GB; the unset figures print as dashes,
    // and the word "used" goes with the memory figure.
    SystemMenuFigures missing;
    missing.swap = 0;
    EXPECT_EQ(missing.cpuText(), "\u2014");
    EXPECT_EQ(missing.toolTip(),
        "System\nCPU \u2014 (30-second average)\nMemory \u2014 \u00b7 pressure \u2014 \u00b7 0.0 GB swap");
}

// The signature has a common head (style, switches, font size, CPU, memory, pressure) and a tail
// that depends on the style: nothing for compact, swap for numbers, the history for graph. A newly
// drawn figure must be added to it, or a change in that figure would leave the signature the same.
TEST(SystemMenuFigures, SignatureRoundsItsInputsAndNamesMissingOnes)
{
    auto figures = typical();
    EXPECT_EQ(figures.signature(), "compact|true|true|12|23|61|Normal|");
    auto nearby = figures;
    // Rounds to 23 just as 23.4 does, so this change alone must not show in the signature.
    nearby.cpu = 22.6;
    nearby.swap = 1.25 * kGiB; // 13 whole units of 100,000,000 bytes, where 1.2 GiB is 12
    EXPECT_EQ(nearby.signature(), figures.signature()) << "the compact style draws no swap";
    figures.style = nearby.style = SystemMenuStyle::numbers;
    EXPECT_EQ(figures.signature(), "numbers|true|true|12|23|61|Normal|12|");
    EXPECT_EQ(nearby.signature(), "numbers|true|true|12|23|61|Normal|13|");
    figures.style = SystemMenuStyle::graph;
    // History points are cut to whole numbers, 12.9 to 12, unlike the CPU figure, which is
    // rounded.
    EXPECT_EQ(figures.signature(), "graph|true|true|12|23|61|Normal|[12, 100, 3]");

    // Not-a-number figures count as missing, in the signature as in the texts.
    SystemMenuFigures broken;
    broken.style = SystemMenuStyle::graph;
    broken.cpuHistory = { kNaN, 5 };
    EXPECT_EQ(broken.signature(), "graph|true|true|12|-1|-1|none|[-1, 5]");
    broken.style = SystemMenuStyle::numbers;
    EXPECT_EQ(broken.signature(), "numbers|true|true|12|-1|-1|none|-1|");
    EXPECT_EQ(broken.swapText(), "\u2014 swap");
}

// The status item skips making the key when the figures' signature is the same: the comparison
// must agree with the signature on every input, in every style.
TEST(SystemMenuFigures, SameSignatureAgreesWithTheSignature)
{
    // The rows carry no expected answer because it depends on the style: a changed swap matters
    // only to numbers, a changed history point only to graph. Rows come in pairs on either side of
    // a step, such as 3 to 3.9, which stays 3, and 3 to 4.
    const std::vector<std::pair<const char*, std::function<void(SystemMenuFigures&)>>> changes {
        { "nothing", [](SystemMenuFigures&) {} },
        { "cpu within its rounding", [](SystemMenuFigures& f) { f.cpu = 22.6; } },
        { "cpu past its rounding", [](SystemMenuFigures& f) { f.cpu = 23.6; } },
        { "cpu not a number", [](SystemMenuFigures& f) { f.cpu = kNaN; } },
        { "memory", [](SystemMenuFigures& f) { f.memory = 62; } },
        { "pressure", [](SystemMenuFigures& f) { f.pressure = SystemMonitor::PressureLevel::warning; } },
        { "swap within a tenth", [](SystemMenuFigures& f) { f.swap = *f.swap + 1000; } },
        { "swap past a tenth", [](SystemMenuFigures& f) { f.swap = 1.25 * kGiB; } },
        { "swap gone", [](SystemMenuFigures& f) { f.swap.reset(); } },
        { "a point of the graph", [](SystemMenuFigures& f) { f.cpuHistory.back() = 4; } },
        { "a point within its whole", [](SystemMenuFigures& f) { f.cpuHistory.back() = 3.9; } },
        { "a point more", [](SystemMenuFigures& f) { f.cpuHistory.push_back(3); } },
        { "font size", [](SystemMenuFigures& f) { f.fontSize = 13; } },
        { "cpu hidden", [](SystemMenuFigures& f) { f.showsCPU = false; } },
        { "memory hidden", [](SystemMenuFigures& f) { f.showsMemory = false; } },
    };
    for (const auto style : SystemMenuStyles::all) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(SystemMenuStyles::rawValue(style)) + ": " + name);
            auto figures = typical();
            figures.style = style;
            auto changed = figures;
            change(changed);
            // Checked in both directions, so the comparison must be symmetric as equality of two
            // strings is.
            EXPECT_EQ(changed.sameSignature(figures), changed.signature() == figures.signature());
            EXPECT_EQ(figures.sameSignature(changed), changed.signature() == figures.signature());
        }
        auto figures = typical();
        figures.style = style;
        auto restyled = figures;
        // Picks a style that differs from the current one in every round: compact for graph, graph
        // for the other two.
        restyled.style = style == SystemMenuStyle::graph ? SystemMenuStyle::compact : SystemMenuStyle::graph;
        EXPECT_FALSE(restyled.sameSignature(figures));
    }
}

// The percentage is a share of the whole machine: 12.5% of 8 cores is 1.0 core. The half rounds up
// to 13, where printf-style rounding to even would give 12. A missing figure gives a caption of
// one space, not an empty text.
TEST(SystemDropdownTexts, CPUTile)
{
    EXPECT_EQ(Texts::cpuFigure(12.5), "13%");
    EXPECT_EQ(Texts::cpuCaption(12.5, 8), "1.0 of 8 cores");
    EXPECT_EQ(Texts::cpuFigure(std::nullopt), "\u2014");
    EXPECT_EQ(Texts::cpuCaption(std::nullopt, 8), " ");
    EXPECT_EQ(Texts::cpuFigure(kNaN), "\u2014");
}

// The remainder is what the named parts leave of physical memory: 16 - 2 - 1 - 4 = 9 GiB. The
// second argument, 8 GiB, counts only when the readings hold no physical size. Missing swap reads
// as 0.0 GB in the caption.
TEST(SystemDropdownTexts, MemoryTile)
{
    const SystemReadings::Values values { { "memory.physical", 16 * kGiB }, { "memory.wired", 2 * kGiB },
        { "memory.compressed", 1 * kGiB }, { "memory.free", 4 * kGiB } };
    const auto parts = Texts::memoryComposition(values, 8 * kGiB);
    EXPECT_EQ(parts.physical, 16 * kGiB);
    EXPECT_EQ(parts.remainder, 9 * kGiB);
    EXPECT_EQ(Texts::memoryCaption(values, parts.physical), "0.0 GB swap \u00b7 16 GB");

    // Without figures the bar shows the machine's memory as one remainder segment.
    const auto bare = Texts::memoryComposition({}, 8 * kGiB);
    EXPECT_EQ(bare.remainder, 8 * kGiB);
    EXPECT_EQ(bare.wired + bare.compressed + bare.free, 0);
    // Parts larger than the whole leave no negative remainder.
    EXPECT_EQ(Texts::memoryComposition({ { "memory.physical", 1.0 }, { "memory.free", 5.0 } }, 0).remainder, 0);
}

// A battery reported absent hides the chip even with a charge, but a missing presence reading does
// not; without a usable charge there is no chip. Minutes are cut to whole ones: 125.7 becomes 125,
// or 2 h 5 m.
TEST(SystemDropdownTexts, BatteryAndDiskChips)
{
    const struct {
        SystemReadings::Values values;
        const char* battery;
    } batteries[] = {
        { { { "battery.present", 0 }, { "battery.charge", 50 } }, "" },
        { { { "battery.present", 1 } }, "" },
        { { { "battery.charge", 64 }, { "battery.external", 0 }, { "battery.minutes", 125.7 } },
            "Battery 64% \u00b7 2 h 5 m" },
        { { { "battery.charge", 80 }, { "battery.external", 1 }, { "battery.charging", 1 } },
            "Battery 80% \u00b7 charging" },
        { { { "battery.charge", 100 }, { "battery.external", 1 }, { "battery.charging", 0 } }, "Battery 100%" },
        { { { "battery.charge", kNaN } }, "" },
    };
    for (const auto& battery : batteries)
        EXPECT_EQ(Texts::batteryChip(battery.values), battery.battery);

    const auto warn = Texts::diskChip({ { "storage.important", 19'900'000'000 } });
    ASSERT_TRUE(warn);
    EXPECT_EQ(warn->text, "Disk 20 GB free");
    EXPECT_TRUE(warn->warn) << "the tone follows the bytes, not the rounded text";
    const auto plain = Texts::diskChip({ { "storage.important", 245'000'000'000 } });
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text, "Disk 245 GB free");
    EXPECT_FALSE(plain->warn);
    // No reading gives no chip at all, where the battery chip gives an empty text.
    EXPECT_FALSE(Texts::diskChip({}));
}

} // namespace
