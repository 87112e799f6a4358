#pragma once

#include <QColor>

#include <cstdlib>

namespace tallyvane {

// How far apart two colours lie: their red, green and blue differences summed (0 to 765).
inline int channelDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace tallyvane
