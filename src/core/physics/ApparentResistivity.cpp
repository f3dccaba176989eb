#include "physics/ApparentResistivity.h"

#include <cmath>
#include <vector>

namespace orvex {

namespace {

constexpr double kLowest = 1e-3, kHighest = 1e6; // ohm-m
constexpr int kSamples = 240;                    // log-spaced probes of the response

double Response(Space space, const LoopGeometry& loops, double t, double rho, double ramp) {
    return ramp > 0 ? RampVoltage(space, loops, t, rho, ramp) : StepVoltage(space, loops, t, rho);
}

} // namespace

double LateTimeResistivity(Space space, const LoopGeometry& loops, double tMicroseconds,
                           double voltsPerAmpere) {
    // The dipole's voltage is K rho^(-3/2); K is its value at 1 ohm-m.
    const double k = DipoleVoltage(space, loops, tMicroseconds, 1.0);
    return std::pow(k / voltsPerAmpere, 2.0 / 3.0);
}

AllTimeResistivity AllTimeApparentResistivity(Space space, const LoopGeometry& loops,
                                              double tMicroseconds, double voltsPerAmpere,
                                              double rampMicroseconds) {
    AllTimeResistivity out;
    if (!(voltsPerAmpere > 0) || !(tMicroseconds > 0) || !std::isfinite(voltsPerAmpere)) {
        return out;
    }
    // Where the response crosses the observed value, from high resistivity (late branch) down.
    auto misfit = [&](double logRho) {
        return std::log(Response(space, loops, tMicroseconds, std::exp(logRho), rampMicroseconds) /
                        voltsPerAmpere);
    };
    const double lo = std::log(kLowest), hi = std::log(kHighest);
    std::vector<std::pair<double, double>> brackets;
    double previousLog = hi, previous = misfit(hi);
    for (int i = 1; i <= kSamples; ++i) {
        const double logRho = hi - (hi - lo) * i / kSamples;
        const double value = misfit(logRho);
        if (std::isfinite(value) && std::isfinite(previous) && (value >= 0) != (previous >= 0)) {
            brackets.emplace_back(logRho, previousLog);
        }
        previousLog = logRho;
        previous = value;
    }
    if (brackets.empty()) {
        return out;
    }
    // Bisection on log rho within the late-branch bracket: it halves the bracket whatever the
    // curvature, to the last digit in about sixty steps.
    auto [a, b] = brackets.front();
    const bool aAbove = misfit(a) >= 0;
    for (int step = 0; step < 200 && b - a > 1e-15 * std::fabs(b) + 1e-300; ++step) {
        const double mid = 0.5 * (a + b);
        if ((misfit(mid) >= 0) == aAbove) {
            a = mid;
        } else {
            b = mid;
        }
    }
    out.resistivity = std::exp(0.5 * (a + b));
    out.fit = brackets.size() == 1 ? ResistivityFit::Found : ResistivityFit::TwoSolutions;
    return out;
}

double DiffusionDepth(double tMicroseconds, double resistivity) {
    return std::sqrt(2.0 * tMicroseconds * 1e-6 * resistivity / kMu0);
}

} // namespace orvex
