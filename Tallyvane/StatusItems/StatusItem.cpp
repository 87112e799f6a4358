/*
 * Tells drawing contexts apart, as text or field by field; both ways must cover the same fields,
 * and both leave out the time.
 */
#include "Tallyvane/StatusItems/StatusItem.h"

#include <fmt/format.h>

#include <iterator>

namespace tallyvane {

std::string StatusItemContext::key() const
{
    std::string key;
    // An invalid colour's rgba() is opaque black, so the dash keeps no plate (ff000000-) apart
    // from a black one (ff000000).
    fmt::format_to(std::back_inserter(key), "|{}|{:x}|{:x}{}|{}x{}", pixelRatio, foreground.rgba(), plate.rgba(),
        plate.isValid() ? "" : "-", slot.width(), slot.height());
    return key;
}

bool StatusItemContext::drawsAlike(const StatusItemContext& other) const
{
    return pixelRatio == other.pixelRatio && foreground.rgba() == other.foreground.rgba()
        && plate.isValid() == other.plate.isValid() && plate.rgba() == other.plate.rgba()
        && slot.width() == other.slot.width() && slot.height() == other.slot.height();
}

} // namespace tallyvane
