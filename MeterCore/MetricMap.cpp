#include "MeterCore/MetricMap.h"

#include <mutex>
#include <set>

namespace tallyvane::MetricNames {

const std::string& intern(std::string_view name)
{
    static std::mutex guard;
    // Never emptied nor destroyed: a set's elements keep their place, and every map points into
    // it, also a map that a static object still holds while the program exits.
    static auto* const names = new std::set<std::string, std::less<>>;
    const std::lock_guard lock(guard);
    const auto found = names->find(name);
    if (found != names->end())
        return *found;
    return *names->emplace(name).first;
}

} // namespace tallyvane::MetricNames
