#include "MeterCore/ProcessReading.h"

#include <fmt/format.h>

#include "MeterCore/JsonGuard.h"

namespace tallyvane {

std::string ProcessReading::identity() const
{
    return identityOf(pid, start);
}

std::string ProcessReading::identityOf(std::int32_t pid, Date start)
{
    const auto key = keyOf(pid, start);
    return fmt::format("{}:{}", key.pid, key.start);
}

ProcessKey ProcessReading::keyOf(std::int32_t pid, Date start)
{
    // Cut toward zero; a start that is not a number (never from the reader) reads as 0.
    return { pid, checkedInteger(unixSeconds(start)).value_or(0) };
}

} // namespace tallyvane
