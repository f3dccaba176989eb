#include "physics/LayeredResponse.h"

#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace orvex {
namespace {

LoopGeometry Loops(double side) {
    LoopGeometry loops;
    loops.transmitterSide = side;
    loops.receiverSide = side;
    return loops;
}

// Times from 1 us, four per decade, to where the response falls below 1e-7 uV/A.
std::vector<double> TimesDownTo(Space space, const LoopGeometry& loops, double rho) {
    std::vector<double> times;
    for (double t = 1.0; StepVoltage(space, loops, t, rho) > 1e-7 && t < 1e7;
         t *= std::pow(10.0, 0.25)) {
        times.push_back(t);
    }
    return times;
}

TEST(LayeredResponse, EqualsTheClosedFormsOfTheHomogeneousCases) {
    for (double rho : {0.1, 3.0, 100.0, 10000.0}) {
        for (double side : {0.5, 1.0, 10.0, 100.0}) {
            const LoopGeometry loops = Loops(side);
            struct {
                Space space;
                LayeredEarth earth;
                double ramp;
            } cases[] = {
                {Space::Half, LayeredEarth::HalfSpace(rho), 0.0},
                {Space::Half, LayeredEarth{{rho, kAir}, {0.0}}, 0.0},
                {Space::Whole, LayeredEarth{{rho, rho, rho}, {-2.0, 3.0}}, 0.0},
                {Space::Half, LayeredEarth::HalfSpace(rho), 40.0},
                {Space::Whole, LayeredEarth::Homogeneous(rho), 500.0},
            };
            for (const auto& c : cases) {
                const auto times = TimesDownTo(c.space, loops, rho);
                const auto response = ComputeLayeredResponse(c.earth, loops, times, c.ramp, false);
                for (size_t i = 0; i < times.size(); ++i) {
                    const double expected = c.ramp > 0.0
                                                ? RampVoltage(c.space, loops, times[i], rho, c.ramp)
                                                : StepVoltage(c.space, loops, times[i], rho);
                    EXPECT_NEAR(response.values[i] / expected, 1.0, 1e-3)
                        << "rho " << rho << " side " << side << " t " << times[i] << " ramp "
                        << c.ramp;
                }
            }
        }
    }
}

// The test's own computation of a layered response, in long double and by other means than
// the program's: the reflection coefficients from the transfer of the up- and down-going
// waves across each boundary, the wavenumber integral by adaptive bisection of 16-point
// Gauss-Legendre panels, and the inverse Laplace transform by Talbot's contour, one per time.
using Real = long double;
using LComplex = std::complex<Real>;

struct Rule16 {
    Real x[16], w[16];
    Rule16() {
        for (int i = 0; i < 16; ++i) {
            Real x0 = std::cos(std::numbers::pi_v<Real> * (i + 0.75L) / 16.5L), d = 1;
            for (int it = 0; it < 100; ++it) {
                Real p0 = 1, p1 = x0;
                for (int k = 2; k <= 16; ++k) {
                    const Real p2 = ((2 * k - 1) * x0 * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                d = 16 * (x0 * p1 - p0) / (x0 * x0 - 1);
                x0 -= p1 / d;
            }
            x[i] = x0;
            w[i] = 2 / ((1 - x0 * x0) * d * d);
        }
    }
};

LComplex Panel(const std::function<LComplex(Real)>& f, Real lo, Real hi) {
    static const Rule16 rule;
    LComplex sum = 0;
    for (int i = 0; i < 16; ++i) {
        sum += rule.w[i] * f((lo + hi) / 2 + (hi - lo) / 2 * rule.x[i]);
    }
    return sum * (hi - lo) / Real(2);
}

LComplex Adaptive(const std::function<LComplex(Real)>& f, Real lo, Real hi, LComplex whole,
                  Real tolerance, int depth = 0) {
    const Real mid = (lo + hi) / 2;
    const LComplex left = Panel(f, lo, mid), right = Panel(f, mid, hi);
    if (depth > 16 || std::abs(left + right - whole) <= tolerance) {
        return left + right;
    }
    return Adaptive(f, lo, mid, left, tolerance / 2, depth + 1) +
           Adaptive(f, mid, hi, right, tolerance / 2, depth + 1);
}

struct ReferenceModel {
    std::vector<Real> sigma; // S/m, 0 for air
    std::vector<Real> z;     // boundaries, increasing; the loop at 0 strictly inside a region
};

// The field F = A e^(-u (z - b)) + B e^(u (z - b)) of the TE mode is carried from the far
// half-space (only the outgoing wave) to the loop's region through the continuity of F and
// dF/dz at each boundary; a+ = (B / A at the first boundary) e^(-2 u_s d+).
LComplex ReturnRatio(const ReferenceModel& m, const std::vector<LComplex>& u, int s, int step) {
    const int n = static_cast<int>(m.sigma.size());
    const int last = step > 0 ? n - 1 : 0;
    // (F, dF/dz') at the outermost boundary, z' pointing away from the loop.
    LComplex f = 1, df = -u[last];
    for (int j = last - step; j != s - step; j -= step) {
        const int boundaryInner = step > 0 ? j : j - 1; // index of the boundary on j's loop side
        const LComplex a = (f - df / u[j]) / 2.0L, b = (f + df / u[j]) / 2.0L;
        if (j == s) {
            const Real d = step > 0 ? m.z[s] : -m.z[s - 1];
            return b / a * std::exp(-2.0L * u[s] * d);
        }
        const Real h = m.z[j] - m.z[j - 1];
        (void)boundaryInner;
        const LComplex grow = std::exp(u[j] * h), shrink = std::exp(-u[j] * h);
        f = a * grow + b * shrink;
        df = -u[j] * a * grow + u[j] * b * shrink;
        df /= f;
        f = 1;
    }
    return 0;
}

LComplex ReferenceKernel(const ReferenceModel& m, Real lambda, LComplex p) {
    const int n = static_cast<int>(m.sigma.size());
    std::vector<LComplex> u(n);
    for (int j = 0; j < n; ++j) {
        u[j] = std::sqrt(LComplex(lambda * lambda) + p * (Real(kMu0) * m.sigma[j]));
    }
    int s = 0;
    while (s < n - 1 && m.z[s] < 0) {
        ++s;
    }
    const LComplex ap = s < n - 1 ? ReturnRatio(m, u, s, +1) : 0;
    const LComplex am = s > 0 ? ReturnRatio(m, u, s, -1) : 0;
    const LComplex g = (1.0L + ap) * (1.0L + am) / (1.0L - ap * am);
    return lambda * lambda / u[s] * (g - 1.0L);
}

// dh_z/dt of the reflected field at t, by Talbot's contour (Abate and Valko's fixed form).
Real ReferenceReflectedRate(const ReferenceModel& m, Real a, Real closest, Real t) {
    auto transform = [&](LComplex p) {
        auto integrand = [&](Real lambda) {
            return ReferenceKernel(m, lambda, p) * Real(std::cyl_bessel_j(1.0, double(lambda * a)));
        };
        const Real period = std::numbers::pi_v<Real> / a, end = 23.0L / closest;
        std::vector<LComplex> panels;
        Real scale = 0;
        for (Real lo = 0; lo < end; lo += period) {
            panels.push_back(Panel(integrand, lo, lo + period));
            scale = std::max(scale, std::abs(panels.back()));
        }
        LComplex sum = 0;
        Real lo = 0;
        for (const LComplex& whole : panels) {
            sum += Adaptive(integrand, lo, lo + period, whole, 1e-13L * scale);
            lo += period;
        }
        return -a / 2 * sum;
    };
    const int M = 16;
    const Real r = 2.0L * M / (5.0L * t);
    Real f = (transform(LComplex(r)) * std::exp(r * t)).real() / 2;
    for (int k = 1; k < M; ++k) {
        const Real theta = k * std::numbers::pi_v<Real> / M,
                   cot = std::cos(theta) / std::sin(theta);
        const LComplex point(r * theta * cot, r * theta);
        const Real sigma = theta + (theta * cot - 1) * cot;
        f += (std::exp(point * t) * transform(point) * LComplex(1, sigma)).real();
    }
    return r / M * f;
}

TEST(LayeredResponse, EqualsAnIndependentIntegrationInLayeredRock) {
    struct {
        LayeredEarth earth;
        double side;
    } cases[] = {
        // Underground: a conductive bed ahead of the loop, resistive rock behind it.
        {{{200.0, 30.0, 3.0, 100.0}, {-2.0, 5.0, 15.0}}, 1.0},
        // A metre below the surface, a conductor under the first layer.
        {{{kAir, 50.0, 5.0}, {-1.0, 10.0}}, 10.0},
    };
    for (const auto& c : cases) {
        const LoopGeometry loops = Loops(c.side);
        ReferenceModel m;
        for (double rho : c.earth.resistivities) {
            m.sigma.push_back(rho == kAir ? 0.0L : 1.0L / rho);
        }
        m.z.assign(c.earth.interfaces.begin(), c.earth.interfaces.end());
        Real closest = 1e9L;
        for (Real z : m.z) {
            closest = std::min(closest, std::fabs(z));
        }
        const std::vector<double> times = {10.0, 100.0, 1000.0};
        const auto response = ComputeLayeredResponse(c.earth, loops, times, 0.0, false);
        int s = 0;
        while (s < int(m.z.size()) && m.z[s] < 0) {
            ++s;
        }
        for (size_t i = 0; i < times.size(); ++i) {
            const Real t = times[i] * 1e-6L;
            Real rate = ReferenceReflectedRate(m, loops.Radius(), closest, t);
            rate +=
                StepFieldRate(Space::Whole, double(t), c.earth.resistivities[s], loops.Radius());
            const double expected = NormalisedVoltage(loops, double(rate));
            EXPECT_NEAR(response.values[i] / expected, 1.0, 1e-5) << "t " << times[i];
        }
    }
}

// The earth with one parameter moved by delta, as EarthParameters defines them.
LayeredEarth Moved(LayeredEarth earth, int loopRegion, EarthParameter parameter, double delta) {
    const int j = parameter.region;
    if (parameter.kind == EarthParameter::LogResistivity) {
        earth.resistivities[j] *= std::exp(delta);
        return earth;
    }
    auto& z = earth.interfaces;
    const double grow = (z[j] - z[j - 1]) * std::expm1(delta);
    for (int k = 0; k < static_cast<int>(z.size()); ++k) {
        if (j >= loopRegion && k >= j) {
            z[k] += grow;
        } else if (j < loopRegion && k <= j - 1) {
            z[k] -= grow;
        }
    }
    return earth;
}

TEST(LayeredResponse, DerivativesEqualFiniteDifferences) {
    struct {
        LayeredEarth earth;
        int loopRegion;
        double ramp;
    } cases[] = {
        {{{200.0, 30.0, 3.0, 100.0}, {-2.0, 5.0, 15.0}}, 1, 40.0},
        {{{kAir, 50.0, 5.0, 200.0}, {0.0, 20.0, 40.0}}, 1, 0.0},
        {{{300.0, 10.0, 80.0, kAir, 1000.0}, {-30.0, -4.0, 6.0, 9.0}}, 2, 0.0},
    };
    const std::vector<double> times = {5.0, 30.0, 200.0, 1500.0, 8000.0};
    const LoopGeometry loops;
    for (const auto& c : cases) {
        const auto response = ComputeLayeredResponse(c.earth, loops, times, c.ramp, true);
        const auto parameters = EarthParameters(c.earth);
        ASSERT_EQ(response.derivatives.size(), times.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            // A wide fourth-order difference: the late-time values carry rounding of about
            // 1e-7 of themselves, which a narrow one would magnify.
            const double h = 1e-2;
            auto at = [&](double step) {
                return ComputeLayeredResponse(Moved(c.earth, c.loopRegion, parameters[i], step),
                                              loops, times, c.ramp, false)
                    .values;
            };
            const auto up = at(h), down = at(-h), up2 = at(2 * h), down2 = at(-2 * h);
            for (size_t n = 0; n < times.size(); ++n) {
                const double difference = (8 * (up[n] - down[n]) - (up2[n] - down2[n])) / (12 * h);
                EXPECT_NEAR(response.derivatives[n][i], difference,
                            2e-4 * response.values[n] + 1e-3 * std::fabs(difference))
                    << "parameter " << i << " t " << times[n];
            }
        }
    }
}

TEST(LayeredResponse, ModelsThatCannotBeComputedAreNamed) {
    struct {
        LayeredEarth earth;
        bool valid;
    } cases[] = {
        {{{10.0}, {}}, true},
        {{{kAir, 10.0}, {0.0}}, true},
        {{{10.0, 20.0}, {}}, false},
        {{{10.0, 0.0}, {1.0}}, false},
        {{{10.0, -5.0}, {1.0}}, false},
        {{{10.0, 5.0, 3.0}, {2.0, 2.0}}, false},
        {{{10.0, 5.0, 3.0}, {2.0, 1.0}}, false},
        {{{}, {}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EarthProblem(c.earth).empty(), c.valid);
    }
}

} // namespace
} // namespace orvex
