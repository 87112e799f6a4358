#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "MeterCore/OutsideHosts.h"

namespace tallyvane {
namespace {

// The hosts README.md lists under "### Hosts": every `quoted` word of that section's list items.
std::vector<std::string> readmeHosts()
{
    // The data folder is <repository>/MeterCore/tests/data.
    const auto root = std::filesystem::path(TALLYVANE_TEST_DATA).parent_path().parent_path().parent_path();
    std::ifstream file(root / "README.md");
    std::vector<std::string> hosts;
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with('#')) {
            inSection = line == "### Hosts";
            continue;
        }
        if (!inSection || !(line.starts_with("- ") || line.starts_with("  ")))
            continue;
        for (auto open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
            const auto close = line.find('`', open + 1);
            if (close == std::string::npos)
                break;
            hosts.push_back(line.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    return hosts;
}

TEST(OutsideHosts, TheReadmeListsExactlyTheTable)
{
    const auto listed = readmeHosts();
    ASSERT_FALSE(listed.empty()) << "README.md has no list under \"### Hosts\"";
    const std::set<std::string> readme(listed.begin(), listed.end());
    EXPECT_EQ(readme.size(), listed.size()) << "a host is listed twice in README.md";

    std::set<std::string> table;
    for (const auto host : OutsideHosts::all())
        EXPECT_TRUE(table.emplace(host).second) << host << " is twice in the table";

    for (const auto& host : table)
        EXPECT_TRUE(readme.contains(host)) << host << " is in the table but not in README.md";
    for (const auto& host : readme)
        EXPECT_TRUE(table.contains(host)) << host << " is in README.md but not in the table";
}

} // namespace
} // namespace tallyvane
