/*
 * Checks the source of processor, memory, power, Wi-Fi and volume readings, and the machine size
 * figures, mostly through folders laid out like /proc and /sys. LinuxMachineSource takes its root
 * folders as paths, so a test writes the files, reads them through a source and removes the folder
 * at the end. MachineFigures and NativeSystemSampler turn the raw readings into named values, and
 * some tests check those as well. Tests on the real machine can only assert what holds on any
 * machine, such as signs, bounds and agreement between two kernel files.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Text.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/LinuxMachineSource.h"
#include "Platform/Linux/MachineSize.h"
#include "Platform/Linux/tests/TestFiles.h"
#include "SystemCore/MachineFigures.h"
#include "SystemCore/NativeSystemSampler.h"

using namespace tallyvane;

TEST(LinuxMachineSource, ReadsThisMachine)
{
    LinuxMachineSource source;
    const auto ticks = source.cpuTicks();
    ASSERT_TRUE(ticks);
    EXPECT_GT((*ticks)[CPUCounters::idle], 0u);
    const auto info = source.memInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(MachineFigures::memory(*info).size(), 6u);
    EXPECT_TRUE(source.loadAverages());
    const auto volume = source.homeVolume();
    ASSERT_TRUE(volume);
    EXPECT_GT(volume->total, 0u);
    // Space can be reserved or used, so what is available may equal the total but not pass it.
    EXPECT_LE(volume->available, volume->total);
    EXPECT_TRUE(volume->name);
    // The battery and Wi-Fi paths run whatever this machine has; without them they say so.
    EXPECT_TRUE(source.powerSupplies());
    const auto radio = source.wifi();
    if (radio) {
        EXPECT_LT(radio->signal.value_or(-1), 0);
    }

    // One whole pass, twice, as the monitor runs it.
    ManualClock clock;
    NativeSystemSampler sampler(source, clock);
    // The processor's share is a difference between two passes, so this one only sets the
    // baseline.
    sampler.sample(true, true);
    // Let the kernel's tick counters move on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The sampler's clock is moved by hand: it sees 5 seconds pass, whatever the short sleep
    // really took.
    clock.advance(Seconds(5));
    const auto snapshot = sampler.sample(true, true);
    EXPECT_TRUE(snapshot.values.contains("cpu.total"));
    EXPECT_TRUE(snapshot.values.contains("memory.pressureLevel"));
    EXPECT_TRUE(snapshot.values.contains("load.0"));
}

TEST(LinuxMachineSource, PowerSuppliesOfASysfsTree)
{
    const auto root = makeTemporaryFolder("tallyvane-sys-");
    const auto supplies = root / "class/power_supply";
    writeFile(supplies / "AC/type", "Mains\n");
    writeFile(supplies / "AC/online", "0\n");
    writeFile(supplies / "BAT0/type", "Battery\n");
    writeFile(supplies / "BAT0/present", "1\n");
    writeFile(supplies / "BAT0/status", "Discharging\n");
    writeFile(supplies / "BAT0/energy_now", "24000000\n");
    writeFile(supplies / "BAT0/energy_full", "48000000\n");
    writeFile(supplies / "BAT0/power_now", "12000000\n");
    // A wireless device's own battery, marked by its scope. At 5 % it would spoil the machine's
    // charge if it were counted in.
    writeFile(supplies / "hidpp_battery_0/type", "Battery\n");
    writeFile(supplies / "hidpp_battery_0/scope", "Device\n");
    writeFile(supplies / "hidpp_battery_0/capacity", "5\n");
    writeFile(supplies / "hidpp_battery_0/status", "Discharging\n");

    LinuxMachineSource source({ "/proc", root, root / "no-labels", {} });
    const auto list = source.powerSupplies();
    ASSERT_TRUE(list);
    // The source lists all three supplies, the device's battery too; leaving that one out is up to
    // MachineFigures.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].energyNow, 24'000'000);
    // BAT0 has no capacity file, so its charge has to come from the energy figures.
    EXPECT_FALSE((*list)[1].capacity);
    const auto battery = MachineFigures::battery(*list);
    // Charge is 24,000,000 of 48,000,000, or 50 %. At a draw of 12,000,000 the rest lasts 2 hours,
    // or 120 minutes.
    EXPECT_EQ(battery.values,
        (MachineFigures::Values { { "battery.present", 1 }, { "battery.charge", 50 }, { "battery.external", 0 },
            { "battery.charging", 0 }, { "battery.minutes", 120 } }));
    EXPECT_EQ(battery.state, "On battery");

    // Without a power_supply folder there is no answer, as opposed to a list with nothing in it.
    EXPECT_FALSE(LinuxMachineSource({ "/proc", root / "missing", root, {} }).powerSupplies());
    std::filesystem::remove_all(root);
}

TEST(LinuxMachineSource, WiFiFallsBackToProcNetWireless)
{
    const auto root = makeTemporaryFolder("tallyvane-wifi-");
    // An interface that is up and wireless but unknown to the kernel: nl80211 has nothing, so
    // /proc/net/wireless gives signal and noise.
    writeFile(root / "sys/class/net/wlfake0/operstate", "up\n");
    // This folder is what marks the interface as wireless; eth0 is up too but lacks it and must
    // not be chosen.
    std::filesystem::create_directories(root / "sys/class/net/wlfake0/wireless");
    writeFile(root / "sys/class/net/eth0/operstate", "up\n");
    writeFile(root / "proc/net/wireless",
        "Inter-| sta-|   Quality        |\n face | tus | link level noise |\n"
        "wlfake0: 0000   50.  -61.  -93.        0      0      0      0      0        0\n");
    LinuxMachineSource source({ root / "proc", root / "sys", root, root });
    // The table gives the level and the noise only, so the other two fields stay empty.
    EXPECT_EQ(source.wifi(), (RadioReading { -61, -93, std::nullopt, std::nullopt }));

    // Down: no wireless interface at all.
    writeFile(root / "sys/class/net/wlfake0/operstate", "down\n");
    // The same source sees the change, so the state is read anew on each call.
    EXPECT_FALSE(source.wifi());
    std::filesystem::remove_all(root);
}

TEST(LinuxMachineSource, VolumeNameIsTheLabelOfTheDeviceElseTheMountPoint)
{
    const auto root = makeTemporaryFolder("tallyvane-labels-");
    writeFile(root / "dev/vdz1", "");
    std::filesystem::create_directories(root / "labels");
    // The link's name holds the four characters \x20, the escape udev writes for a space, and the
    // label must come back with a real space.
    std::filesystem::create_symlink(root / "dev/vdz1", root / "labels/My\\x20Data");
    LinuxMachineSource source({ "/proc", "/sys", root / "labels", root });
    EXPECT_EQ(source.labelOf(root / "dev/vdz1"), "My Data");
    EXPECT_FALSE(source.labelOf(root / "dev/other"));
    // A folder on this machine: the label of its file system when it has one, else its mount point.
    const auto volume = source.homeVolume();
    ASSERT_TRUE(volume);
    ASSERT_TRUE(volume->name);
    EXPECT_FALSE(volume->name->empty());
    std::filesystem::remove_all(root);
}

// The files read every pass stay open: each pass reads what a source opening them afresh reads,
// however the kernel rewrote them since (the text longer, shorter, or a file gone unreadable).
TEST(LinuxMachineSource, KeptFilesReadAsFreshOnes)
{
    const auto root = makeTemporaryFolder("tallyvane-proc-");
    const LinuxMachineSource::Paths paths { root, root / "sys", root / "labels", root };
    // Built before the files exist, so it has to cope with opening them later.
    LinuxMachineSource kept(paths);
    struct Step {
        std::string stat;
        std::string meminfo;
        std::string pressure;
    };
    // The second text is over 6,000 characters long and the third a single short line, so a buffer
    // that kept the tail of an earlier read would show. The third also drops MemFree and the
    // "full" pressure line.
    const std::vector<Step> steps {
        { testData("proc-stat.txt"), testData("meminfo.txt"), testData("pressure-memory.txt") },
        { "cpu  10 0 20 300 4 0 0 0 0 0\n" + std::string(6000, '#') + "\n", "MemTotal: 100 kB\nMemFree: 7 kB\n",
            "some avg10=12.50 avg60=0.00 avg300=0.00 total=1\nfull avg10=3.25 avg60=0.00 avg300=0.00 total=1\n" },
        { "cpu  11 0 21 301 4 0 0 0 0 0\n", "MemTotal: 100 kB\n", "some avg10=1.00\n" },
        { testData("proc-stat.txt"), testData("meminfo.txt"), testData("pressure-memory.txt") },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        writeFile(root / "stat", steps[i].stat);
        writeFile(root / "meminfo", steps[i].meminfo);
        writeFile(root / "pressure/memory", steps[i].pressure);
        // A new source at each step has nothing kept from earlier ones and so serves as the
        // reference.
        LinuxMachineSource fresh(paths);
        EXPECT_EQ(kept.cpuTicks(), fresh.cpuTicks()) << "step " << i;
        EXPECT_EQ(kept.memInfo(), fresh.memInfo()) << "step " << i;
        EXPECT_EQ(kept.memoryPressure(), fresh.memoryPressure()) << "step " << i;
    }
    // Two empty readings would also compare equal above, so this makes sure that there was
    // something to read.
    EXPECT_TRUE(kept.cpuTicks());
    EXPECT_EQ(kept.memInfo()->at("MemTotal"), std::uint64_t(24'682'156) * 1024) << "the last step's text";
    std::filesystem::remove_all(root);
}

TEST(MachineSize, AgreesWithTheKernelsOwnFigures)
{
    LinuxMachineSource source;
    const auto info = source.memInfo();
    ASSERT_TRUE(info);
    // The kernel's table is in kB, but memInfo gives bytes, as machineMemory does.
    EXPECT_EQ(MachineSize::machineMemory(), double(info->at("MemTotal")));

    // "0-3,6" lists the online processors as ranges.
    const auto online = AppFiles::readBytes("/sys/devices/system/cpu/online", 4096);
    ASSERT_TRUE(online);
    int count = 0;
    for (const auto range : Text::pieces(Text::trimmed(*online), ',')) {
        const auto dash = range.find('-');
        const auto first = Text::integer<int>(range.substr(0, dash));
        // Without a dash the range is one processor, and substr up to npos has already taken the
        // whole piece as the first number. "0-3,6" thus adds 4 and then 1, making 5.
        const auto last = dash == std::string_view::npos ? first : Text::integer<int>(range.substr(dash + 1));
        ASSERT_TRUE(first && last) << *online;
        count += *last - *first + 1;
    }
    EXPECT_EQ(MachineSize::activeProcessors(), count);

    // Every processor the kernel lists has a folder cpuN, online or not.
    int known = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu")) {
        const std::string name = entry.path().filename().string();
        // The length test drops a bare "cpu", and the number test drops folders such as cpufreq
        // and cpuidle.
        known += name.size() > 3 && name.starts_with("cpu") && Text::integer<int>(name.substr(3)).has_value();
    }
    EXPECT_EQ(MachineSize::configuredProcessors(), known);
    EXPECT_GE(known, count);
}
