#include "MeterCore/MetricMap.h"

#include <mutex>
#include <set>

namespace tallyvane::MetricNames {

const std::string& intern(std::string_view name)
{
    static std::mutex guard;
    // Never emptied: a set's elements keep their place, and every map points into it.
    static std::set<std::string, std::less<>> names;
    const std::lock_guard lock(guard);
    const auto found = names.find(name);
    if (found != names.end())
        return *found;
    return *names.emplace(name).first;
}

} // namespace tallyvane::MetricNames
