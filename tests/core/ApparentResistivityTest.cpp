// Apparent resistivity in ohm-m from the closed-form responses: the late-time formula's
// constants, the all-time resistivity of homogeneous rock, ramp included, and the depth.
#include "physics/ApparentResistivity.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvex {
namespace {

// C of rho_a = C (N_tx L_tx^2)^(2/3) (N_rx L_rx^2)^(2/3) V^(-2/3) t^(-5/3), V in uV/A, t in us.
double LateTimeConstant(Space space, double t, double v) {
    // The 4 and 40 in the divisor stand for the two N L^2 products of a default LoopGeometry, so
    // the quotient leaves C alone.
    const LoopGeometry loops;
    const double rho = LateTimeResistivity(space, loops, t, v);
    return rho / (std::pow(4.0, 2.0 / 3) * std::pow(40.0, 2.0 / 3) * std::pow(v, -2.0 / 3) *
                  std::pow(t, -5.0 / 3));
}

TEST(ApparentResistivity, LateTimeConstantsAndTheWholeSpaceReadAsAHalfSpace) {
    // Two times two decades apart: a true constant C must come out the same at both.
    for (const double t : {10.0, 1000.0}) {
        EXPECT_NEAR(LateTimeConstant(Space::Half, t, 0.5) / 632.19, 1.0, 2e-5) << t;
        EXPECT_NEAR(LateTimeConstant(Space::Whole, t, 0.5) / 1164.50, 1.0, 2e-5) << t;
    }
    const LoopGeometry loops;
    // The step response of a 50 ohm-m whole space at 300 us reads back as 50 with the whole-space
    // constant. Since rho is proportional to C, the half-space constant gives 632.19 / 1164.50 =
    // 0.543 of that.
    const double v = DipoleVoltage(Space::Whole, loops, 300, 50);
    EXPECT_NEAR(LateTimeResistivity(Space::Whole, loops, 300, v), 50.0, 1e-9);
    EXPECT_NEAR(LateTimeResistivity(Space::Half, loops, 300, v) / 50.0, 0.543, 5e-4);
}

TEST(ApparentResistivity, AllTimeReturnsTheRockOfAHomogeneousModelAtEveryGate) {
    const LoopGeometry loops;
    for (const Space space : {Space::Whole, Space::Half}) {
        for (const double rho : {1.0, 20.0, 500.0}) {
            for (const double ramp : {0.0, 40.0}) {
                // Gates at 10, 19, 36.1 and so on, each 1.9 times the one before, up to the last
                // below 10000 us.
                for (double t = 10; t <= 10000; t *= 1.9) {
                    const double v = ramp > 0 ? RampVoltage(space, loops, t, rho, ramp)
                                              : StepVoltage(space, loops, t, rho);
                    const AllTimeResistivity fit =
                        AllTimeApparentResistivity(space, loops, t, v, ramp);
                    // Early gates may end with a fit other than Found, but never with NoSolution.
                    // From 100 us on, the fit must be Found.
                    ASSERT_NE(fit.fit, ResistivityFit::NoSolution)
                        << rho << " ohm-m at " << t << " us";
                    EXPECT_NEAR(fit.resistivity / rho, 1.0, 1e-9) << rho << " ohm-m at " << t;
                    if (t >= 100) {
                        EXPECT_EQ(fit.fit, ResistivityFit::Found) << rho << " at " << t;
                    }
                }
            }
        }
    }
}

TEST(ApparentResistivity, AllTimeOfAValueWhoseLateLevelWasTakenAway) {
    // The curves take away the level of their last sample; the rock's response there with it.
    const LoopGeometry loops;
    for (const Space space : {Space::Whole, Space::Half}) {
        for (const double rho : {4.0, 20.0, 300.0}) {
            for (const double ramp : {0.0, 40.0}) {
                for (const double t : {30.0, 300.0, 3000.0, 12000.0}) {
                    // The reference time, 19000 us, lies past every tested gate, as a curve's last
                    // sample would.
                    const double reference = 19000.0;
                    auto response = [&](double at) {
                        return ramp > 0 ? RampVoltage(space, loops, at, rho, ramp)
                                        : StepVoltage(space, loops, at, rho);
                    };
                    // The value is the response at t minus the response at the reference time, the
                    // same thing the curves remove.
                    const double v = response(t) - response(reference);
                    const AllTimeResistivity fit =
                        AllTimeApparentResistivity(space, loops, t, v, ramp, reference);
                    ASSERT_EQ(fit.fit, ResistivityFit::Found) << rho << " ohm-m at " << t;
                    EXPECT_NEAR(fit.resistivity / rho, 1.0, 1e-9) << rho << " ohm-m at " << t;
                    // Without the reference the same value reads as more resistive rock.
                    if (t >= 12000) {
                        // At 12000 us, reading the reduced value without the reference gives more
                        // than 1.01 times the true resistivity.
                        EXPECT_GT(AllTimeApparentResistivity(space, loops, t, v, ramp).resistivity,
                                  rho * 1.01);
                    }
                }
            }
        }
    }
}

TEST(ApparentResistivity, AValueNoRockGivesHasNoSolution) {
    const LoopGeometry loops;
    // A value too large for any rock, zero, a negative value and NaN must all give NoSolution.
    for (const double v : {1e15, 0.0, -3.0, std::nan("")}) {
        EXPECT_EQ(AllTimeApparentResistivity(Space::Whole, loops, 100, v).fit,
                  ResistivityFit::NoSolution)
            << v;
    }
}

TEST(ApparentResistivity, DiffusionDepth) {
    // The two cases fit a depth proportional to the square root of the product of the arguments: a
    // product of 10^4 gives 100 times the depth of a product of 1.
    EXPECT_NEAR(DiffusionDepth(100, 100), 1.2616 * 100, 0.01);
    EXPECT_NEAR(DiffusionDepth(1, 1), 1.2616, 1e-4);
}

} // namespace
} // namespace orvex
