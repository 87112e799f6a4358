/*
 * Runs a chunked list and a standard deque through the same random operations and compares them
 * after each step, by size, by iteration and at one random index. Copies are stored in pairs with
 * the deque's content at that moment and compared only after the last change, so later writes that
 * leaked into a copy would show.
 */
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Models/ChunkedList.h"

namespace tallyvane {
namespace {

// Random changes at both ends, across chunk borders, to a list and to a plain deque; copies taken
// on the way must keep what they held while the list goes on changing.
TEST(ChunkedList, ChangesMatchADequeAndCopiesKeepTheirContent)
{
    // The fixed seed makes a failure repeat at the same step.
    std::mt19937 random(5);
    ChunkedList<std::string> list;
    std::deque<std::string> plain;
    std::vector<std::pair<ChunkedList<std::string>, std::deque<std::string>>> copies;
    int next = 0;
    for (int step = 0; step < 3'000; ++step) {
        const auto roll = random() % 100;
        if (roll < 55) {
            for (auto n = random() % 300; n > 0; --n) {
                auto text = "element " + std::to_string(next++);
                list.push_back(text);
                plain.push_back(std::move(text));
            }
        } else if (roll < 80) {
            // The + 1 makes the full size a possible count, so emptying the list is covered too.
            const auto count = plain.empty() ? 0 : random() % (plain.size() + 1);
            list.eraseFront(count);
            plain.erase(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(count));
        } else if (roll < 95) {
            const auto count = plain.empty() ? 0 : random() % (plain.size() + 1);
            list.truncate(count);
            plain.resize(count);
        } else {
            copies.emplace_back(list, plain);
        }
        ASSERT_EQ(list.size(), plain.size()) << "step " << step;
        ASSERT_TRUE(std::equal(list.begin(), list.end(), plain.begin(), plain.end())) << "step " << step;
        if (!plain.empty()) {
            const auto at = random() % plain.size();
            ASSERT_EQ(list[at], plain[at]);
            ASSERT_EQ(*(list.end() - 1), plain.back());
        }
    }
    // Guards against a run that took too few copies to prove anything; about 5% of 3,000 steps,
    // some 150, are expected.
    ASSERT_GT(copies.size(), 50u);
    for (const auto& [copy, content] : copies)
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), content.begin(), content.end()));
}

} // namespace
} // namespace tallyvane
