/*
 * Builds the filter request from a run, a valid time and the quarter-degree cell that contains the
 * place.
 */
#include "WeatherCore/GFSParser.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/Calendar.h"
#include "MeterCore/Text.h"

namespace tallyvane::GFSParser {

std::string requestURL(Date run, Date validTime, const Place& place, std::string_view host)
{
    // Whole hours from run to valid time, cut toward zero: 06:00 to 15:00 gives 9, written as
    // f009.
    const auto forecastHour = static_cast<long long>(std::trunc((validTime - run).count() / 3600));
    const LocalDateTime runTime = Calendar::utc().local(run);
    const std::string hourText = fmt::format("{:02d}", runTime.hour);
    const std::string date = fmt::format("{:04d}{:02d}{:02d}", runTime.year, runTime.month, runTime.day);

    // Rounds down to a quarter degree: 13.4 gives 13.25 to 13.5, and -74.1 gives -74.25 to -74.
    // Longitude 180 is moved to the same meridian at -180, since its box would otherwise have no
    // width.
    const double left = place.longitude == 180 ? -180 : std::floor(place.longitude * 4) * 0.25;
    const double right = std::min(left + 0.25, 180.0);
    // The upper limit does the same for the north pole: latitude 90 gets the box from 89.75 to 90.
    const double bottom = std::clamp(std::floor(place.latitude * 4) * 0.25, -90.0, 89.75);
    const double top = std::min(bottom + 0.25, 90.0);

    using Text::shortestDecimal;
    // Already in byte order of the item names.
    return fmt::format("https://{}/cgi-bin/filter_gfs_0p25.pl?bottomlat={}&dir=/gfs.{}/{}/atmos"
                       "&file=gfs.t{}z.pgrb2.0p25.f{:03d}&leftlon={}&lev_10_m_above_ground=on"
                       "&lev_2_m_above_ground=on&lev_entire_atmosphere=on&lev_mean_sea_level=on&rightlon={}"
                       "&subregion=&toplat={}&var_DPT=on&var_PRMSL=on&var_RH=on&var_TCDC=on&var_TMP=on"
                       "&var_UGRD=on&var_VGRD=on",
        host, shortestDecimal(bottom), date, hourText, hourText, forecastHour, shortestDecimal(left),
        shortestDecimal(right), shortestDecimal(top));
}

} // namespace tallyvane::GFSParser
