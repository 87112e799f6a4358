#include "Tallyvane/Kit/SpringCurve.h"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

struct SpringCase {
    double response;
    double damping;
};

// x'' = -omega^2 (x - 1) - 2 zeta omega x', from rest at 0, integrated with RK4.
double integrated(const SpringCase& spring, double seconds)
{
    const double omega = 2 * std::numbers::pi / spring.response;
    const auto acceleration
        = [&](double x, double v) { return -omega * omega * (x - 1) - 2 * spring.damping * omega * v; };
    double x = 0;
    double v = 0;
    constexpr double step = 1e-5;
    for (double t = 0; t < seconds - step / 2; t += step) {
        const double k1x = v;
        const double k1v = acceleration(x, v);
        const double k2x = v + step / 2 * k1v;
        const double k2v = acceleration(x + step / 2 * k1x, v + step / 2 * k1v);
        const double k3x = v + step / 2 * k2v;
        const double k3v = acceleration(x + step / 2 * k2x, v + step / 2 * k2v);
        const double k4x = v + step * k3v;
        const double k4v = acceleration(x + step * k3x, v + step * k3v);
        x += step / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += step / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

class SpringCurveCases : public ::testing::TestWithParam<SpringCase> { };

TEST_P(SpringCurveCases, FollowsTheIntegratedSpringAndSettlesInItsTime)
{
    const SpringCase spring = GetParam();
    const SpringCurve curve(spring.response, spring.damping);
    EXPECT_EQ(curve.at(0), 0);
    EXPECT_EQ(curve.at(-1), 0);
    for (const double fraction : { 0.05, 0.1, 0.25, 0.5, 0.75, 1.0, 1.5 }) {
        const double t = fraction * spring.response;
        EXPECT_NEAR(curve.at(t), integrated(spring, t), 1e-6) << "at " << t << " s";
    }

    const double settle = curve.settleSeconds(0.001);
    EXPECT_GT(settle, 0);
    for (double t = settle; t < settle + 2 * spring.response; t += spring.response / 200)
        EXPECT_LE(std::abs(curve.at(t) - 1), 0.001) << "at " << t << " s";
    EXPECT_NEAR(curve.at(10 * settle), 1, 1e-9);
}

// The response the overview's edit mode uses, a bouncier and a slower one.
INSTANTIATE_TEST_SUITE_P(Springs, SpringCurveCases,
    ::testing::Values(SpringCase { 0.2, 0.85 }, SpringCase { 0.5, 0.3 }, SpringCase { 1.0, 0.6 }),
    [](const ::testing::TestParamInfo<SpringCase>& caseInfo) {
        return "response" + std::to_string(int(caseInfo.param.response * 1000)) + "msDamping"
            + std::to_string(int(caseInfo.param.damping * 100));
    });

TEST(SpringCurve, OvershootsAsTheDampingRatioGives)
{
    // Peak overshoot of an under-damped second-order step: exp(-pi zeta / sqrt(1 - zeta^2)),
    // 0.63 % for zeta 0.85, reached at pi / omega_d.
    const SpringCurve curve(0.2, 0.85);
    double peak = 0;
    for (double t = 0; t < 1; t += 1e-4)
        peak = std::max(peak, curve.at(t));
    EXPECT_NEAR(peak - 1, 0.006290, 2e-5);
    // The whole animation is over in about 0.28 s: short enough not to hold up the user.
    EXPECT_NEAR(curve.settleSeconds(0.001), 0.2826, 0.001);
}

} // namespace
} // namespace tallyvane
