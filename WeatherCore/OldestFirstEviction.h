#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tallyvane {

// A stored entry, held by value or shared.
template <class Value> const Value& storedEntry(const Value& value)
{
    return value;
}
template <class Value> const Value& storedEntry(const std::shared_ptr<const Value>& value)
{
    return *value;
}

// The bytes an entry counts for: its body unless the caller counts more.
struct BodyBytes {
    template <class Value> std::size_t operator()(const Value& value) const { return storedEntry(value).data.size(); }
};

// Bounds a map of stored bodies (values with `data` and `receivedAt`, or shared pointers to them):
// drops the entries with the oldest receive time first while their bytes exceed maxBytes or the
// entries maxEntries.
template <class Map, class Bytes = BodyBytes>
void evictOldestFirst(Map& entries, std::size_t maxBytes, std::size_t maxEntries, Bytes bytes = {})
{
    std::size_t total = 0;
    std::vector<typename Map::iterator> byAge;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        total += bytes(it->second);
        byAge.push_back(it);
    }
    std::sort(byAge.begin(), byAge.end(),
        [](auto a, auto b) { return storedEntry(a->second).receivedAt < storedEntry(b->second).receivedAt; });
    for (const auto it : byAge) {
        if (total <= maxBytes && entries.size() <= maxEntries)
            break;
        total -= bytes(it->second);
        entries.erase(it);
    }
}

} // namespace tallyvane
