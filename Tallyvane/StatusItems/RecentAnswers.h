#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tallyvane {

// The last few answers of a costly function, by its arguments (`Key`, compared with ==), the
// oldest given up first: for faces drawn again and again from the same few figures, whose text
// shaping or symbol rendering would otherwise be done afresh each time. Not thread-safe.
template <class Key, class Value, std::size_t Size> class RecentAnswers {
public:
    // The answer kept for `key`, else `make()`'s, then kept.
    template <class Make> const Value& answer(const Key& key, Make&& make)
    {
        for (const auto& [known, value] : m_kept)
            if (known == key)
                return value;
        if (m_kept.size() == Size)
            m_kept.erase(m_kept.begin());
        auto value = make();
        return m_kept.emplace_back(key, std::move(value)).second;
    }

private:
    std::vector<std::pair<Key, Value>> m_kept;
};

} // namespace tallyvane
