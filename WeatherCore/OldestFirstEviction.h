#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tallyvane {

// Bounds a map of stored bodies (values with `data` and `receivedAt`): drops the entries with the
// oldest receive time first while the bodies exceed maxBytes or the entries maxEntries.
template <class Map> void evictOldestFirst(Map& entries, std::size_t maxBytes, std::size_t maxEntries)
{
    std::size_t total = 0;
    std::vector<typename Map::iterator> byAge;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        total += it->second.data.size();
        byAge.push_back(it);
    }
    std::sort(byAge.begin(), byAge.end(), [](auto a, auto b) { return a->second.receivedAt < b->second.receivedAt; });
    for (const auto it : byAge) {
        if (total <= maxBytes && entries.size() <= maxEntries)
            break;
        total -= it->second.data.size();
        entries.erase(it);
    }
}

} // namespace tallyvane
