#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MeterCore/OutsideHosts.h"

namespace tallyvane {
namespace {

// A document at the top of the repository (the data folder is <repository>/MeterCore/tests/data).
std::ifstream document(const char* name)
{
    return std::ifstream(std::filesystem::path(TALLYVANE_TEST_DATA).parent_path().parent_path().parent_path() / name);
}

// The hosts README.md lists under "### Hosts": every `quoted` word of that section's list items.
std::vector<std::string> readmeHosts()
{
    std::ifstream file = document("README.md");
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

// The hosts of PRIVACY.md's table of services: the first word of each comma-separated entry of the
// "Host" column that names a host (has a dot), not a tool's own servers.
std::set<std::string> privacyHosts()
{
    std::ifstream file = document("PRIVACY.md");
    std::set<std::string> hosts;
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with("| "))
            continue;
        const auto first = line.find(" | ");
        const auto second = line.find(" | ", first + 3);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        std::istringstream column(line.substr(first + 3, second - first - 3));
        for (std::string entry; std::getline(column, entry, ',');) {
            std::istringstream words(entry);
            std::string word;
            words >> word;
            if (word.find('.') != std::string::npos && word.find('`') == std::string::npos)
                hosts.insert(word);
        }
    }
    return hosts;
}

std::set<std::string> tableHosts()
{
    std::set<std::string> table;
    for (const auto host : OutsideHosts::all())
        EXPECT_TRUE(table.emplace(host).second) << host << " is twice in the table";
    return table;
}

TEST(OutsideHosts, TheReadmeListsExactlyTheTable)
{
    const auto listed = readmeHosts();
    ASSERT_FALSE(listed.empty()) << "README.md has no list under \"### Hosts\"";
    const std::set<std::string> readme(listed.begin(), listed.end());
    EXPECT_EQ(readme.size(), listed.size()) << "a host is listed twice in README.md";

    const auto table = tableHosts();
    for (const auto& host : table)
        EXPECT_TRUE(readme.contains(host)) << host << " is in the table but not in README.md";
    for (const auto& host : readme)
        EXPECT_TRUE(table.contains(host)) << host << " is in README.md but not in the table";
}

TEST(OutsideHosts, ThePrivacyStatementNamesEveryHostAskedAndNoOther)
{
    const auto privacy = privacyHosts();
    ASSERT_FALSE(privacy.empty()) << "PRIVACY.md has no table of hosts";
    auto asked = tableHosts();
    asked.erase(OutsideHosts::kGDPS); // parked: nothing is ever sent there
    EXPECT_EQ(privacy, asked);
}

} // namespace
} // namespace tallyvane
