#include "physics/ApparentResistivity.h"

#include <cmath>
#include <vector>

namespace orvex {

namespace {

constexpr double kLowest = 1e-3, kHighest = 1e6; // ohm-m
// Log-spaced probes of the response over the nine decades, 0.15 decade apart: two roots closer
// than that (a value within a few per cent of the response's peak) look like none.
constexpr int kSamples = 60;

} // namespace

double HomogeneousResponse(Space space, const LoopGeometry& loops, double tMicroseconds,
                           double resistivity, double rampMicroseconds,
                           double referenceMicroseconds) {
    auto at = [&](double t) {
        return rampMicroseconds > 0 ? RampVoltage(space, loops, t, resistivity, rampMicroseconds)
                                    : StepVoltage(space, loops, t, resistivity);
    };
    return at(tMicroseconds) -
           (referenceMicroseconds > tMicroseconds ? at(referenceMicroseconds) : 0.0);
}

double LateTimeResistivity(Space space, const LoopGeometry& loops, double tMicroseconds,
                           double voltsPerAmpere) {
    // The dipole's voltage is K rho^(-3/2); K is its value at 1 ohm-m.
    const double k = DipoleVoltage(space, loops, tMicroseconds, 1.0);
    return std::pow(k / voltsPerAmpere, 2.0 / 3.0);
}

AllTimeResistivity AllTimeApparentResistivity(Space space, const LoopGeometry& loops,
                                              double tMicroseconds, double voltsPerAmpere,
                                              double rampMicroseconds,
                                              double referenceMicroseconds) {
    AllTimeResistivity out;
    if (!(voltsPerAmpere > 0) || !(tMicroseconds > 0) || !std::isfinite(voltsPerAmpere)) {
        return out;
    }
    // log(response / observed): above 0 where the rock gives more than observed; -inf where the
    // response less the reference's is not positive.
    auto misfit = [&](double logRho) {
        const double rho = std::exp(logRho);
        const double v = HomogeneousResponse(space, loops, tMicroseconds, rho, rampMicroseconds,
                                             referenceMicroseconds);
        return v > 0 ? std::log(v / voltsPerAmpere) : -HUGE_VAL;
    };
    // Where the response crosses the observed value, from high resistivity (late branch) down.
    const double lo = std::log(kLowest), hi = std::log(kHighest);
    struct Bracket {
        double a, fa, b, fb;
    };
    std::vector<Bracket> brackets;
    double previousLog = hi, previous = misfit(hi);
    for (int i = 1; i <= kSamples; ++i) {
        const double logRho = hi - (hi - lo) * i / kSamples;
        const double value = misfit(logRho);
        if (!std::isnan(value) && !std::isnan(previous) && (value >= 0) != (previous >= 0)) {
            brackets.push_back({logRho, value, previousLog, previous});
        }
        previousLog = logRho;
        previous = value;
    }
    if (brackets.empty()) {
        return out;
    }
    // The late branch's root by regula falsi with the Illinois step on log rho, where the
    // misfit is nearly straight (slope -3/2 at late time), falling back on bisection wherever
    // the misfit is not finite; a few steps reach the last digits.
    auto [a, fa, b, fb] = brackets.front();
    int side = 0;
    for (int step = 0; step < 200 && std::fabs(b - a) > 1e-14 * (1.0 + std::fabs(b)); ++step) {
        double mid =
            std::isfinite(fa) && std::isfinite(fb) ? (a * fb - b * fa) / (fb - fa) : 0.5 * (a + b);
        if (!(mid > std::min(a, b) && mid < std::max(a, b))) {
            mid = 0.5 * (a + b);
        }
        const double fm = misfit(mid);
        if (std::fabs(fm) < 1e-15) {
            a = b = mid;
            break;
        }
        if ((fm >= 0) == (fa >= 0)) {
            a = mid, fa = fm;
            if (side == -1) {
                fb *= 0.5;
            }
            side = -1;
        } else {
            b = mid, fb = fm;
            if (side == 1) {
                fa *= 0.5;
            }
            side = 1;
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
