#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallyvane {

namespace MetricNames {

// The one copy of `name` that every map holds, kept for the whole run: the gauges' names are a
// small fixed set repeated in every bucket of the history. Thread-safe.
const std::string& intern(std::string_view name);

} // namespace MetricNames

// Metric name to value, ordered by name, in one sorted array of an interned name and a value: the
// part of std::map's interface the gauge history uses. The history keeps thousands of buckets of
// a dozen or more metrics each for the whole run; a tree node per metric took about 80 bytes, an
// entry with its own name string 40 (and a heap block for a name beyond 15 characters), an entry
// of a name pointer and a value takes 16.
template <class T> class MetricMap {
    struct Entry {
        const std::string* name;
        T value;
        // Names are interned: the same name is the same pointer.
        bool operator==(const Entry&) const = default;
    };

    // Walks the entries as (name, value) pairs of references, as std::map's iterator would.
    template <class Stored, class Value> class Walker {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = std::pair<std::string, std::remove_const_t<Value>>;
        using reference = std::pair<const std::string&, Value&>;
        struct pointer {
            reference entry;
            const reference* operator->() const { return &entry; }
        };

        Walker() = default;
        explicit Walker(Stored* at)
            : m_at(at)
        {
        }
        // iterator to const_iterator.
        template <class Other, class OtherValue>
        requires(!std::is_same_v<Other, Stored> && std::is_convertible_v<Other*, Stored*>)
            Walker(const Walker<Other, OtherValue>& other)
            : m_at(other.stored())
        {
        }

        reference operator*() const { return { *m_at->name, m_at->value }; }
        pointer operator->() const { return { **this }; }
        Walker& operator++()
        {
            ++m_at;
            return *this;
        }
        Walker operator++(int)
        {
            auto was = *this;
            ++m_at;
            return was;
        }
        Walker& operator--()
        {
            --m_at;
            return *this;
        }
        Walker operator--(int)
        {
            auto was = *this;
            --m_at;
            return was;
        }
        bool operator==(const Walker&) const = default;
        Stored* stored() const { return m_at; }

    private:
        Stored* m_at = nullptr;
    };

public:
    using key_type = std::string;
    using mapped_type = T;
    using value_type = std::pair<std::string, T>;
    using iterator = Walker<Entry, T>;
    using const_iterator = Walker<const Entry, const T>;

    MetricMap() = default;
    // As std::map: of repeated names the first is kept.
    MetricMap(std::initializer_list<std::pair<std::string_view, T>> values)
    {
        for (const auto& [key, value] : values)
            try_emplace(key, value);
    }

    MetricMap(const std::map<std::string, T>& values)
    {
        m_values.reserve(values.size());
        for (const auto& [key, value] : values)
            m_values.push_back({ &MetricNames::intern(key), value });
    }

    iterator begin() { return iterator(m_values.data()); }
    iterator end() { return iterator(m_values.data() + m_values.size()); }
    const_iterator begin() const { return const_iterator(m_values.data()); }
    const_iterator end() const { return const_iterator(m_values.data() + m_values.size()); }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear() { m_values.clear(); }
    // Gives back the room a growing array keeps beyond its entries.
    void shrink_to_fit() { m_values.shrink_to_fit(); }

    iterator find(std::string_view key)
    {
        const auto at = lowerBound(key);
        return at != m_values.end() && *at->name == key ? iterator(&*at) : end();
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
    T& operator[](std::string_view key) { return try_emplace(key).first->second; }

    // The entry of `key`, made with `value` when there is none.
    std::pair<iterator, bool> try_emplace(std::string_view key, T value = T {})
    {
        // Names mostly arrive in order: then the end is the place, without a search.
        if (m_values.empty() || *m_values.back().name < key) {
            m_values.push_back({ &MetricNames::intern(key), std::move(value) });
            return { iterator(&m_values.back()), true };
        }
        const auto at = lowerBound(key);
        if (at != m_values.end() && *at->name == key)
            return { iterator(&*at), false };
        const auto made = m_values.insert(at, { &MetricNames::intern(key), std::move(value) });
        return { iterator(&*made), true };
    }

    bool operator==(const MetricMap&) const = default;
    bool operator==(const std::map<std::string, T>& other) const
    {
        return std::equal(m_values.begin(), m_values.end(), other.begin(), other.end(),
            [](const Entry& a, const auto& b) { return *a.name == b.first && a.value == b.second; });
    }

private:
    typename std::vector<Entry>::iterator lowerBound(std::string_view key)
    {
        return std::lower_bound(m_values.begin(), m_values.end(), key,
            [](const Entry& entry, std::string_view name) { return *entry.name < name; });
    }

    std::vector<Entry> m_values;
};

} // namespace tallyvane
