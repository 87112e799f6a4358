#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/MetricMap.h"

namespace tallyvane {
namespace {

std::vector<std::string> names(const MetricMap<std::int64_t>& map)
{
    std::vector<std::string> result;
    for (const auto& [name, value] : map)
        result.push_back(name);
    return result;
}

TEST(MetricMap, KeepsNamesInOrderWhateverOrderTheyCameIn)
{
    // The stored archive lists each bucket's metrics in this order, as the map it replaced did.
    MetricMap<std::int64_t> counts;
    for (const char* name : { "memory.used", "cpu.user", "swap", "cpu.system", "memory.pressureLevel", "a" })
        counts[name] += 1;
    EXPECT_EQ(names(counts),
        (std::vector<std::string> { "a", "cpu.system", "cpu.user", "memory.pressureLevel", "memory.used", "swap" }));

    counts["cpu.user"] += 2;
    EXPECT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts.at("cpu.user"), 3);
    EXPECT_EQ(counts,
        (std::map<std::string, std::int64_t> { { "a", 1 }, { "cpu.system", 1 }, { "cpu.user", 3 },
            { "memory.pressureLevel", 1 }, { "memory.used", 1 }, { "swap", 1 } }));
}

TEST(MetricMap, FindsOnlyWhatItHolds)
{
    MetricMap<double> sums { { "cpu.user", 2.5 }, { "battery", 80 }, { "cpu.user", 9 } };
    EXPECT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums.at("cpu.user"), 2.5); // of repeated names the first is kept
    EXPECT_TRUE(sums.contains("battery"));
    EXPECT_FALSE(sums.contains("cpu"));
    EXPECT_FALSE(sums.contains("cpu.user.x"));
    EXPECT_EQ(sums.find("zzz"), sums.end());
    EXPECT_THROW(sums.at("memory"), std::out_of_range);

    const auto [entry, made] = sums.try_emplace("battery", 10);
    EXPECT_FALSE(made);
    EXPECT_EQ(entry->second, 80);
    EXPECT_NE(sums, (MetricMap<double> { { "battery", 80 } }));
    sums.clear();
    EXPECT_TRUE(sums.empty());
}

} // namespace
} // namespace tallyvane
