#pragma once

#include <cmath>
#include <limits>

#include "MeterCore/Date.h"

namespace tallyvane::Retention {

// 90 days only for exactly 90; every other setting keeps 30.
inline Date cutoff(int retentionDays, Date now)
{
    return now - Seconds(retentionDays == 90 ? 7'776'000.0 : 2'592'000.0);
}

// The number of the UTC hour (counted from 1970) that holds `date`.
inline double hourNumber(Date date)
{
    return std::floor(unixSeconds(date) / 3'600.0);
}

inline Date hourStart(double hour)
{
    return dateFromUnixSeconds(hour * 3'600.0);
}

// Adds without wrapping: a sum past the largest value stays there.
template <class Integer> Integer saturatingAdd(Integer a, Integer b)
{
    Integer sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
}

} // namespace tallyvane::Retention
