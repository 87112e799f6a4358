/*
 * Checks how a thermal state is derived from a folder laid out like the thermal zones in sysfs.
 * The fixture gives each test a temporary root, zone() fills it with temperature and trip point
 * files, and readThermalState is pointed at that root instead of the real system.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "MeterCore/tests/support/FifoWait.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Overview/ThermalState.h"

namespace tallyvane {
namespace {

// Values are kept as text so that a test can also write something that is not a number.
// Temperatures are in thousandths of a degree Celsius, as in sysfs: 85000 is 85 °C.
struct Zone {
    std::string temp;
    std::vector<std::pair<std::string, std::string>> trips; // (type, temperature)
};

class ThermalStateTest : public ::testing::Test {
protected:
    ~ThermalStateTest() override { std::filesystem::remove_all(m_root); }

    // A trip's position in the list becomes its file number. Reusing an index overwrites files of
    // the same name but leaves surplus trip files behind.
    void zone(int index, const Zone& zone)
    {
        const auto folder = m_root / ("thermal_zone" + std::to_string(index));
        std::filesystem::create_directories(folder);
        write(folder / "temp", zone.temp);
        for (std::size_t i = 0; i < zone.trips.size(); ++i) {
            write(folder / ("trip_point_" + std::to_string(i) + "_type"), zone.trips[i].first);
            write(folder / ("trip_point_" + std::to_string(i) + "_temp"), zone.trips[i].second);
        }
    }

    std::filesystem::path m_root = makeTemporaryFolder("thermal-");

private:
    static void write(const std::filesystem::path& file, const std::string& line)
    {
        std::ofstream(file) << line << "\n";
    }
};

TEST_F(ThermalStateTest, TheHottestZoneAgainstItsOwnTripPointsDecides)
{
    const std::vector<std::pair<std::string, std::string>> laptop { { "active", "60000" }, { "passive", "85000" },
        { "hot", "95000" }, { "critical", "105000" } };
    // Reaching a trip exactly already counts, as 60000 and 85000 show. Passing the hot trip at
    // 95000 changes nothing beyond passive.
    const struct {
        std::string temp;
        ThermalState state;
    } cases[] = {
        { "45000", ThermalState::nominal },
        { "60000", ThermalState::fair },
        { "84999", ThermalState::fair },
        { "85000", ThermalState::serious },
        { "96000", ThermalState::serious },
        { "105000", ThermalState::critical },
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(m_root);
        // Cooler than zone 3 in every row, so it must not decide the result.
        zone(0, { "40000", { { "critical", "100000" } } });
        zone(3, { c.temp, laptop });
        EXPECT_EQ(readThermalState(m_root), c.state) << c.temp;
    }
}

TEST_F(ThermalStateTest, UnknownWithoutAZoneThatStatesATripPoint)
{
    EXPECT_EQ(readThermalState(m_root / "missing"), ThermalState::unknown);
    EXPECT_EQ(readThermalState(m_root), ThermalState::unknown);
    // A zone without trip points, one with only a disabled trip, and one without a readable
    // temperature say nothing.
    zone(0, { "70000", {} });
    zone(1, { "70000", { { "critical", "0" } } });
    zone(2, { "not a number", { { "critical", "60000" } } });
    EXPECT_EQ(readThermalState(m_root), ThermalState::unknown);
}

// A FIFO where a sysfs attribute should be is passed over; the zones beside it still count.
TEST_F(ThermalStateTest, AFifoInPlaceOfAnAttributeIsPassedOverWithoutWaiting)
{
    zone(0, { "70000", { { "critical", "100000" } } });
    // If its temperature could be read, this zone would be serious, so the nominal result below
    // shows that it was skipped.
    zone(1, { "96000", { { "hot", "95000" } } });
    const auto fifo = m_root / "thermal_zone1" / "temp";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Starts from a value the read has to replace; left untouched, it would fail the last check.
    ThermalState state = ThermalState::critical;
    EXPECT_TRUE(returnsWithoutWaitingOnFifo(fifo, [&] { state = readThermalState(m_root); }));
    EXPECT_EQ(state, ThermalState::nominal);
}

} // namespace
} // namespace tallyvane
