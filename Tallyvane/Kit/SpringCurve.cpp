#include "Tallyvane/Kit/SpringCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tallyvane {

namespace {

// Critical damping has another closed form; the curve stays just below it.
constexpr double kLargestDamping = 0.999;
constexpr double kSmallestDamping = 0.01;
constexpr double kShortestResponse = 1e-3;

} // namespace

SpringCurve::SpringCurve(double response, double dampingFraction)
    : m_omega(2 * std::numbers::pi / std::max(response, kShortestResponse))
    , m_zeta(std::clamp(dampingFraction, kSmallestDamping, kLargestDamping))
{
}

double SpringCurve::at(double seconds) const
{
    if (!(seconds > 0))
        return 0;
    const double root = std::sqrt(1 - m_zeta * m_zeta);
    const double damped = m_omega * root;
    const double decay = std::exp(-m_zeta * m_omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) + m_zeta / root * std::sin(damped * seconds));
}

double SpringCurve::settleSeconds(double epsilon) const
{
    // |x - 1| <= exp(-zeta omega t) / sqrt(1 - zeta^2) for every t.
    const double root = std::sqrt(1 - m_zeta * m_zeta);
    return std::max(0.0, -std::log(epsilon * root) / (m_zeta * m_omega));
}

} // namespace tallyvane
