#pragma once

namespace tallyvane {

// The step response of a damped spring pulled from 0 to 1, described as interface animations
// describe springs: `response` is the period of the undamped oscillation in seconds and
// `dampingFraction` the damping ratio, below 1 (under-damped: a slight overshoot, then settling).
class SpringCurve {
public:
    SpringCurve(double response, double dampingFraction);

    // The position `seconds` after the start: 0 at the start, tending to 1.
    double at(double seconds) const;
    // The time after which the position stays within `epsilon` of 1, from the decay envelope.
    double settleSeconds(double epsilon = 0.001) const;

private:
    double m_omega; // natural angular frequency
    double m_zeta;
};

} // namespace tallyvane
