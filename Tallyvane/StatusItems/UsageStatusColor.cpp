#include "Tallyvane/StatusItems/UsageStatusColor.h"

#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane {

namespace {

// The label a tenth of the way towards the other tone. Desktops dim secondary text by making it
// translucent, which on a panel face would let the plate under it show through until it no longer
// reads; a solid, slightly faded tone keeps the plate's contrast.
QColor secondaryTone(const QColor& label)
{
    constexpr double kFade = 0.1;
    const double towards = label.lightnessF() < 0.5 ? 1.0 : 0.0;
    const auto fade = [&](double channel) { return channel + (towards - channel) * kFade; };
    return QColor::fromRgbF(float(fade(label.redF())), float(fade(label.greenF())), float(fade(label.blueF())));
}

} // namespace

QColor usageStatusMenuBarColor(UsageStatus status, const QColor& label)
{
    switch (status) {
    case UsageStatus::normal:
        return systemColor(SystemColor::green);
    case UsageStatus::busy:
        return systemColor(SystemColor::yellow);
    case UsageStatus::high:
        return systemColor(SystemColor::orange);
    case UsageStatus::capped:
        return systemColor(SystemColor::red);
    case UsageStatus::unknown:
        break;
    }
    return secondaryTone(label);
}

} // namespace tallyvane
