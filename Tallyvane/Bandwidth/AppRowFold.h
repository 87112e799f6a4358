#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "BandwidthCore/ActivityBucket.h"
#include "BandwidthCore/AppBandwidth.h"

namespace tallyvane {

// Buckets summed into one row per bucket id (bytes saturating), rows in the order their ids first
// came, each named by its first bucket. Ids are found by open addressing over their hashes with each row's id
// kept beside it, so a bucket costs one hash of its id and, nearly always, one comparison.
// Any thread; one at a time.
class AppRowFold {
public:
    AppRowFold();

    void add(const ActivityBucket& bucket);
    // Adds the row's bytes to the row of its id, or appends a copy of it.
    void add(const AppBandwidth& row);
    // Takes a bucket added before off its row again: exact while no sum was clamped.
    void subtract(const ActivityBucket& bucket);

    const std::vector<AppBandwidth>& rows() const { return m_rows; }
    std::vector<AppBandwidth> take();
    bool empty() const { return m_rows.empty(); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t row = kEmpty;
    };
    static constexpr std::size_t kEmpty = std::size_t(-1);
    // A power of two; room for the few dozen applications of a usual period before it grows.
    static constexpr std::size_t kFirstSlots = 128;

    // The row of `id`, or a new one from `first` (a bucket or a row).
    template <class First> AppBandwidth& row(std::string_view id, const First& first);
    void grow();

    std::vector<AppBandwidth> m_rows;
    std::vector<Slot> m_slots;
};

} // namespace tallyvane
