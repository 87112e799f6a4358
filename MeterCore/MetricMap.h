#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyvane {

// Metric name to value, ordered by name, in one sorted array: the part of std::map's interface the
// gauge history uses. The history keeps thousands of buckets of a dozen or more metrics each for
// the whole run; a tree node per metric took about 80 bytes where an array entry takes 40.
template <class T> class MetricMap {
public:
    using key_type = std::string;
    using mapped_type = T;
    using value_type = std::pair<std::string, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    MetricMap() = default;
    // As std::map: of repeated names the first is kept.
    MetricMap(std::initializer_list<value_type> values)
    {
        for (const auto& [key, value] : values)
            try_emplace(key, value);
    }

    MetricMap(const std::map<std::string, T>& values)
        : m_values(values.begin(), values.end())
    {
    }

    iterator begin() { return m_values.begin(); }
    iterator end() { return m_values.end(); }
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear() { m_values.clear(); }

    iterator find(std::string_view key)
    {
        const auto at = lowerBound(key);
        return at != end() && at->first == key ? at : end();
    }
    const_iterator find(std::string_view key) const { return const_cast<MetricMap&>(*this).find(key); }
    bool contains(std::string_view key) const { return find(key) != end(); }
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }

    T& at(std::string_view key)
    {
        const auto found = find(key);
        if (found == end())
            throw std::out_of_range("no such metric");
        return found->second;
    }
    const T& at(std::string_view key) const { return const_cast<MetricMap&>(*this).at(key); }
    T& operator[](std::string_view key) { return try_emplace(std::string(key)).first->second; }

    // The entry of `key`, made with `value` when there is none.
    std::pair<iterator, bool> try_emplace(std::string key, T value = T {})
    {
        // Names mostly arrive in order: then the end is the place, without a search.
        if (m_values.empty() || m_values.back().first < key) {
            m_values.emplace_back(std::move(key), std::move(value));
            return { std::prev(m_values.end()), true };
        }
        const auto at = lowerBound(key);
        if (at != end() && at->first == key)
            return { at, false };
        return { m_values.emplace(at, std::move(key), std::move(value)), true };
    }

    bool operator==(const MetricMap&) const = default;
    bool operator==(const std::map<std::string, T>& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end(),
            [](const value_type& a, const auto& b) { return a.first == b.first && a.second == b.second; });
    }

private:
    iterator lowerBound(std::string_view key)
    {
        return std::lower_bound(m_values.begin(), m_values.end(), key,
            [](const value_type& entry, std::string_view name) { return entry.first < name; });
    }

    std::vector<value_type> m_values;
};

} // namespace tallyvane
