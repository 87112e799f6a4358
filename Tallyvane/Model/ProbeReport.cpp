#include "Tallyvane/Model/ProbeReport.h"

#include <cerrno>
#include <string_view>

#include <unistd.h>

#include "MeterCore/JsonGuard.h"
#include "Tallyvane/Model/WriteAll.h"

namespace tallyvane::ProbeReport {

bool write(const nlohmann::json& report, int fd)
{
    std::string text;
    try {
        requireFiniteNumbers(report);
        // nlohmann keeps object members in a sorted map, so every level comes out sorted.
        text = report.dump(2);
    } catch (const std::exception&) {
        return false;
    }
    return writeAll(fd, text) && writeAll(fd, "\n");
}

} // namespace tallyvane::ProbeReport
