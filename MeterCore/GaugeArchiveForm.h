#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "MeterCore/GaugeArchive.h"

// The stored form of the gauge archive, named in one place: the writer and the reader both walk
// these member lists. A member is required when read unless it is a std::optional, which is left
// out when absent.
namespace tallyvane::GaugeArchiveForm {

// Bounds on what is read. The archive needs four levels of nesting; the rest is room for members a
// later version may add.
inline constexpr std::size_t maxDepth = 32;
// A compacted archive holds a few thousand buckets; no file of the program holds more than a minute
// bucket for every minute of the longest retention.
inline constexpr std::size_t maxBuckets = 90 * 24 * 60;
// ±2^53 s around 2001. No clock gives a date beyond; and that far out the shift between the stored
// epoch and the in-memory one would change the date at every save.
inline constexpr double maxDateSeconds = 9'007'199'254'740'992.0;

template <class T> inline constexpr bool isOptional = false;
template <class T> inline constexpr bool isOptional<std::optional<T>> = true;

template <class Bucket, class Visit>
requires std::is_same_v<std::remove_const_t<Bucket>, GaugeBucket>
void members(Bucket& bucket, Visit&& visit)
{
    visit(std::string_view("start"), bucket.start);
    visit(std::string_view("seconds"), bucket.seconds);
    visit(std::string_view("sums"), bucket.sums);
    visit(std::string_view("counts"), bucket.counts);
}

template <class Archive, class Visit>
requires std::is_same_v<std::remove_const_t<Archive>, GaugeArchive>
void members(Archive& archive, Visit&& visit)
{
    visit(std::string_view("buckets"), archive.buckets);
    visit(std::string_view("lastRecorded"), archive.lastRecorded);
}

} // namespace tallyvane::GaugeArchiveForm
