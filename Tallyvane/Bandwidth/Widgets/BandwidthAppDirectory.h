#pragma once

#include <QIcon>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MeterCore/DesktopApplication.h"
#include "Tallyvane/Bandwidth/Widgets/BandwidthMenuNames.h"

namespace tallyvane {

// The installed desktop applications by every name a traffic row may carry (the entry's id, its
// Name, window class and executable's base name, compared without letter case), and the icons of
// the application list: the desktop's own roles ("System" shows the file manager,
// "Command-line tools" the terminal), else the matching entry's icon, else the theme icon of that
// name. The catalogue is read once, on first use; icons are kept. Main thread only.
class BandwidthAppDirectory {
public:
    using Catalogue = std::function<std::vector<DesktopApplication>()>;

    explicit BandwidthAppDirectory(Catalogue catalogue);

    // A null icon when there is none.
    QIcon icon(const std::string& owner) const;

private:
    const DesktopApplication* find(std::string_view name) const;
    QIcon lookUp(const std::string& owner) const;

    Catalogue m_catalogue;
    mutable std::optional<std::vector<DesktopApplication>> m_applications;
    mutable std::unordered_map<std::string, std::size_t> m_byName;
    mutable std::map<std::string, QIcon, std::less<>> m_icons;
};

} // namespace tallyvane
