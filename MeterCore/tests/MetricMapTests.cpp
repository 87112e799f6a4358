#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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

// The entries are walked as std::map's are: in order both ways, a value written through an
// iterator or a binding stays written, and an iterator compares with a const one.
TEST(MetricMap, WalksAndWritesLikeAMap)
{
    MetricMap<double> sums { { "memory.pressureLevel", 1 }, { "cpu", 2 }, { "load.0", 3 } };
    for (auto&& [name, value] : sums)
        value *= 10;
    sums.find("cpu")->second += 1;
    std::vector<std::pair<std::string, double>> walked;
    for (auto it = sums.end(); it != sums.begin();) {
        --it;
        walked.emplace_back(it->first, (*it).second);
    }
    EXPECT_EQ(walked,
        (std::vector<std::pair<std::string, double>> {
            { "memory.pressureLevel", 10 }, { "load.0", 30 }, { "cpu", 21 } }));
    const auto& constant = sums;
    EXPECT_TRUE(sums.find("load.0") == constant.find("load.0"));
    EXPECT_EQ(std::distance(constant.begin(), constant.end()), 3);

    // Copies are equal by name and value, whichever map a name was first written by.
    MetricMap<double> copy = sums;
    EXPECT_EQ(copy, sums);
    copy["cpu"] = 0;
    EXPECT_NE(copy, sums);
    EXPECT_EQ(sums.at("cpu"), 21);
}

// Archives are read and recorded on several threads at once; each name is still one entry.
TEST(MetricNames, ThreadsInterningAtOnceShareOneCopyOfEachName)
{
    std::vector<std::string> wanted;
    for (int i = 0; i < 200; ++i)
        wanted.push_back("metric.name.long.enough." + std::to_string(i));
    std::vector<std::vector<const std::string*>> seen(4);
    std::vector<std::thread> threads;
    for (auto& mine : seen)
        threads.emplace_back([&wanted, &mine] {
            for (const auto& name : wanted)
                mine.push_back(&MetricNames::intern(name));
        });
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(*seen[0][i], wanted[i]);
        for (const auto& other : seen)
            EXPECT_EQ(other[i], seen[0][i]) << wanted[i];
    }
}

} // namespace
} // namespace tallyvane
