/*
 * Checks that LocalizedOrder works as a less-than for sorting names the way a reader of the given
 * locale expects. Names are sorted with it and compared with the expected list, then single pairs
 * are compared directly.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/LocalizedOrder.h"

using namespace tallyvane;

namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const LocalizedOrder& order)
{
    std::stable_sort(names.begin(), names.end(), [&order](const auto& a, const auto& b) { return order(a, b); });
    return names;
}

} // namespace

// The rules come with ICU, whatever locales the system has installed.
TEST(LocalizedOrder, SortsAsTheLocaleDoesIgnoringCaseWithDigitRunsByValue)
{
    struct Case {
        const char* locale;
        std::vector<std::string> expected;
    };
    // By plain bytes "Account 10" would come before "account 2" and the accented names last. The
    // empty locale has to give the same order as en_US here.
    const std::vector<std::string> names { "Zed", "\u00c9va", "account 2", "Account 10", "\u00c4rlig", "eve" };
    const std::vector<Case> cases {
        { "en_US", { "account 2", "Account 10", "\u00c4rlig", "\u00c9va", "eve", "Zed" } },
        { "", { "account 2", "Account 10", "\u00c4rlig", "\u00c9va", "eve", "Zed" } },
        // Swedish letters of their own follow Z.
        { "sv_SE", { "account 2", "Account 10", "\u00c9va", "eve", "Zed", "\u00c4rlig" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(names, LocalizedOrder(c.locale)), c.expected) << "locale \"" << c.locale << "\"";
}

TEST(LocalizedOrder, NamesEqualButForCaseAreNeitherLess)
{
    const LocalizedOrder order("en_US");
    // Sorting needs equal names to answer false both ways; a true in either direction would break
    // std::stable_sort's requirements.
    EXPECT_FALSE(order("Work", "work"));
    EXPECT_FALSE(order("work", "Work"));
    EXPECT_TRUE(order("work 9", "Work 10"));
    EXPECT_FALSE(order("", ""));
    EXPECT_TRUE(order("", "a"));
}
