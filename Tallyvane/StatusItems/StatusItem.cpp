#include "Tallyvane/StatusItems/StatusItem.h"

#include <fmt/format.h>

#include <iterator>

namespace tallyvane {

std::string StatusItemContext::key() const
{
    std::string key;
    fmt::format_to(std::back_inserter(key), "|{}|{:x}|{:x}{}|{}x{}", pixelRatio, foreground.rgba(), halo.rgba(),
        halo.isValid() ? "" : "-", slot.width(), slot.height());
    return key;
}

bool StatusItemContext::drawsAlike(const StatusItemContext& other) const
{
    return pixelRatio == other.pixelRatio && foreground.rgba() == other.foreground.rgba()
        && halo.isValid() == other.halo.isValid() && halo.rgba() == other.halo.rgba()
        && slot.width() == other.slot.width() && slot.height() == other.slot.height();
}

} // namespace tallyvane
