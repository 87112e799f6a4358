#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace tallyvane {

// Folds the hash of each value into `seed`, in order. Both zeros of a double hash alike (they
// compare equal); an optional adds a presence flag before its value.
class HashCombine {
public:
    template <class T> HashCombine& add(const T& value)
    {
        mix(std::hash<T> {}(value));
        return *this;
    }
    HashCombine& add(double value) { return add<double>(value == 0 ? 0.0 : value); }
    template <class T> HashCombine& add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }
    std::size_t value() const { return m_seed; }

private:
    void mix(std::size_t hash) { m_seed ^= hash + 0x9e3779b97f4a7c15ull + (m_seed << 6) + (m_seed >> 2); }
    std::size_t m_seed = 0;
};

} // namespace tallyvane
