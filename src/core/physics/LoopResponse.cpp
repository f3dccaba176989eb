#include "physics/LoopResponse.h"

#include <cmath>
#include <numbers>

namespace orvex {

namespace {

const double kSqrtPi = std::sqrt(std::numbers::pi);
// Below this x the closed forms of the half-space and of the whole-space field subtract
// nearly equal terms; their series (derived from those of erf and exp) keep every digit.
constexpr double kSeriesBelow = 0.5;

// x = theta a, theta = sqrt(mu0 sigma / 4t).
double X(double t, double resistivity, double radius) {
    return std::sqrt(kMu0 / resistivity / (4.0 * t)) * radius;
}

// Sum over n >= 1 of (-1)^(n+1) c(n) x^(2n+1) / n!, to the last term that matters.
template <typename Coefficient> double Series(double x, Coefficient c) {
    double sum = 0.0, power = x, factorial = 1.0;
    for (int n = 1; n < 60; ++n) {
        power *= x * x;
        factorial *= n;
        const double term = (n % 2 ? 1.0 : -1.0) * c(n) * power / factorial;
        sum += term;
        if (std::fabs(term) < 1e-18 * std::fabs(sum)) {
            break;
        }
    }
    return sum;
}

// erf x - (2x / sqrt pi) e^(-x^2)
double WholeBracket(double x) {
    if (x < kSeriesBelow) {
        return 2.0 / kSqrtPi * Series(x, [](int n) { return 2.0 * n / (2 * n + 1); });
    }
    return std::erf(x) - 2.0 * x / kSqrtPi * std::exp(-x * x);
}

// 3 e^(-x^2) / (sqrt pi x) + (1 - 3 / 2x^2) erf x
double HalfFieldBracket(double x) {
    if (x < kSeriesBelow) {
        return 1.0 / kSqrtPi *
               Series(x, [](int n) { return 8.0 * n / ((2.0 * n + 1) * (2.0 * n + 3)); });
    }
    return 3.0 * std::exp(-x * x) / (kSqrtPi * x) + (1.0 - 3.0 / (2.0 * x * x)) * std::erf(x);
}

} // namespace

double HalfSpaceRateBracket(double x) {
    const double twoOverRootPi = 2.0 / kSqrtPi;
    if (x >= kSeriesBelow) {
        return 3.0 * std::erf(x) - twoOverRootPi * x * (3.0 + 2.0 * x * x) * std::exp(-x * x);
    }
    // The terms of x^3 and below cancel: the sum over n >= 2 of
    // (-1)^n 4n(n-1) x^(2n+1) / (n! (2n+1)).
    double sum = 0.0;
    double power = x * x * x * x * x; // x^(2n+1) for n = 2
    double factorial = 2.0;
    for (int n = 2; n < 30; ++n) {
        const double term = 4.0 * n * (n - 1) * power / (factorial * (2 * n + 1));
        sum += (n % 2 == 0) ? term : -term;
        power *= x * x;
        factorial *= n + 1;
    }
    return twoOverRootPi * sum;
}

double LoopGeometry::Radius() const {
    return transmitterSide / kSqrtPi;
}
double LoopGeometry::Area() const {
    return transmitterSide * transmitterSide;
}
double LoopGeometry::AreaTurns() const {
    return receiverTurns * receiverSide * receiverSide;
}

double StepField(Space space, double t, double resistivity, double radius) {
    const double x = X(t, resistivity, radius);
    return (space == Space::Whole ? WholeBracket(x) : HalfFieldBracket(x)) / (2.0 * radius);
}

double StepFieldRate(Space space, double t, double resistivity, double radius) {
    const double x = X(t, resistivity, radius);
    if (space == Space::Whole) {
        return -x * x * x * std::exp(-x * x) / (radius * kSqrtPi * t);
    }
    const double sigma = 1.0 / resistivity;
    return -HalfSpaceRateBracket(x) / (kMu0 * sigma * radius * radius * radius);
}

double DipoleFieldRate(Space space, double t, double resistivity, double area) {
    const double musigma = kMu0 / resistivity;
    const double denominator = space == Space::Whole ? 8.0 : 20.0;
    return -area * std::pow(musigma, 1.5) /
           (denominator * std::pow(std::numbers::pi, 1.5) * std::pow(t, 2.5));
}

double NormalisedVoltage(const LoopGeometry& loops, double fieldRate) {
    return 1e6 * kMu0 * loops.AreaTurns() * loops.transmitterTurns * std::fabs(fieldRate);
}

double StepVoltage(Space space, const LoopGeometry& loops, double tMicroseconds,
                   double resistivity) {
    return NormalisedVoltage(
        loops, StepFieldRate(space, tMicroseconds * 1e-6, resistivity, loops.Radius()));
}

double DipoleVoltage(Space space, const LoopGeometry& loops, double tMicroseconds,
                     double resistivity) {
    return NormalisedVoltage(
        loops, DipoleFieldRate(space, tMicroseconds * 1e-6, resistivity, loops.Area()));
}

double RampVoltage(Space space, const LoopGeometry& loops, double tMicroseconds, double resistivity,
                   double rampMicroseconds) {
    const double t = tMicroseconds * 1e-6, tau = rampMicroseconds * 1e-6, a = loops.Radius();
    const double drop =
        StepField(space, t, resistivity, a) - StepField(space, t + tau, resistivity, a);
    return 1e6 * kMu0 * loops.AreaTurns() * loops.transmitterTurns * drop / tau;
}

} // namespace orvex
