// Prints this machine's processes as the program names them, one tab-separated line each: pid,
// parent, the kernel's name, the whole name traffic is credited under, the innermost unit of its
// cgroup, the traffic family and the bandwidth row's name (a daemon told by its unit), whether that
// row has an icon, the system meter's group, its shown name and whether
// the group has an icon. The desktop entries are those of XDG_DATA_DIRS and XDG_DATA_HOME, the
// icons those of the running Qt's icon theme, or of the theme `--theme=<name>` names (as a desktop's
// platform theme would set it). Other arguments: process names to show (all when none).

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <fmt/format.h>

#include "BandwidthCore/AppGrouper.h"
#include "MeterCore/Clock.h"
#include "MeterCore/ProcessAttribution.h"
#include "Platform/Linux/DesktopApplications.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Linux/ProcessOriginReader.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "SystemCore/ProcessReader.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthAppDirectory.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"
#include "Tallyvane/System/Widgets/SystemAppIcons.h"

using namespace tallyvane;

namespace {

std::string innermostUnit(const std::optional<std::string>& cgroup)
{
    if (!cgroup)
        return "-";
    const auto slash = cgroup->rfind('/');
    const auto unit = slash == std::string::npos ? *cgroup : cgroup->substr(slash + 1);
    return unit.empty() ? "/" : unit;
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::set<std::string> shown;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--theme="))
            QIcon::setThemeName(QString::fromStdString(argument.substr(8)));
        else
            shown.insert(argument);
    }
    std::fputs(fmt::format("# icon theme: {}\n", QIcon::themeName().toStdString()).c_str(), stdout);

    ProcTableSource table;
    ProcessReader reader(table, Clock::system());
    auto readings = reader.read();
    std::sort(readings.begin(), readings.end(),
        [](const ProcessReading& a, const ProcessReading& b) { return a.pid < b.pid; });
    ProcessAttribution::ReadingsByPid byPid;
    for (const auto& reading : readings)
        byPid.emplace(reading.pid, reading);

    auto applications = std::make_shared<DesktopApplications>();
    SystemAppIcons icons(applications);
    // The first answer starts the walk of the running applications; wait for it.
    icons.icon(std::string());
    icons.settle();
    BandwidthAppDirectory directory([applications] { return applications->catalogue(); });

    std::fputs(
        "pid\tppid\tkernel name\tprocess\tunit\tfamily\ttraffic row\trow icon\tgroup\tshown as\tgroup icon\n", stdout);
    for (const auto& reading : readings) {
        if (!shown.empty() && !shown.contains(reading.name) && !shown.contains(SocketOwnerMap::kernelName(reading.pid)))
            continue;
        const auto group = ProcessAttribution::groupName(reading.pid, byPid);
        // As the traffic source names and places the process.
        const auto credited = SocketOwnerMap::creditedName(reading.pid);
        const auto place = ProcessOriginReader::read(reading.pid).place();
        const auto family = AppGrouper::family(credited);
        const auto row = BandwidthMenu::friendlyName(AppGrouper::displayName(credited), place);
        std::fputs(fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", reading.pid, reading.ppid,
                       SocketOwnerMap::kernelName(reading.pid), credited, innermostUnit(reading.cgroup), family,
                       row.name, yesNo(!directory.icon(row.iconOwner).isNull()), group, icons.displayName(group),
                       yesNo(!icons.icon(group).isNull()))
                       .c_str(),
            stdout);
    }
    return 0;
}
