// The closed-form responses of the central loop against the reference values of the loop in
// rock (4 turns of 1 m transmitting, 40 of 1 m receiving), and their limits.
#include "physics/LoopResponse.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(LoopResponse, MatchesTheReferenceValues) {
    const LoopGeometry loops;
    const struct {
        const char* what;
        double volts, expected;
    } cases[] = {
        {"whole space, finite loop, 100 us, 100 ohm-m", StepVoltage(Space::Whole, loops, 100, 100),
         0.0635807},
        {"whole space, dipole", DipoleVoltage(Space::Whole, loops, 100, 100), 0.0635814},
        {"half-space, finite loop", StepVoltage(Space::Half, loops, 100, 100), 0.0254323},
        {"half-space, dipole", DipoleVoltage(Space::Half, loops, 100, 100), 0.0254325},
        {"whole space, 1 us, 10 ohm-m", StepVoltage(Space::Whole, loops, 1, 10), 199061},
        {"half-space, 1000 us, 1 ohm-m", StepVoltage(Space::Half, loops, 1000, 1), 0.080419},
        {"whole space, 40 us ramp, 20 ohm-m", RampVoltage(Space::Whole, loops, 100, 20, 40),
         0.469525},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.volts / c.expected, 1.0, 6e-6) << c.what << ": " << c.volts;
    }
}

TEST(LoopResponse, LateTimeIsTheDipoleAndTheWholeSpaceTwoAndAHalfTimesTheHalfSpace) {
    const LoopGeometry loops;
    for (const double rho : {0.1, 10.0, 10000.0}) {
        for (const Space space : {Space::Whole, Space::Half}) {
            const double t = 1e6 / rho; // x far below 0.01
            EXPECT_NEAR(StepVoltage(space, loops, t, rho) / DipoleVoltage(space, loops, t, rho),
                        1.0, 1e-4)
                << rho;
        }
        EXPECT_NEAR(DipoleVoltage(Space::Whole, loops, 50, rho) /
                        DipoleVoltage(Space::Half, loops, 50, rho),
                    2.5, 1e-12);
    }
}

// Where the series take over from the closed forms (x = 0.5) the two agree, so no response
// jumps there; the ramp of a very short ramp tends to the step.
TEST(LoopResponse, TheSeriesJoinTheClosedFormsAndAShortRampIsAStep) {
    const double radius = LoopGeometry{}.Radius();
    const double mu0 = 4e-7 * M_PI;
    const double rho = 10.0;
    const double tAt = mu0 / rho * radius * radius / (4 * 0.25); // x = 0.5
    for (const Space space : {Space::Whole, Space::Half}) {
        const double below = StepFieldRate(space, tAt * 1.0000001, rho, radius);
        const double above = StepFieldRate(space, tAt * 0.9999999, rho, radius);
        EXPECT_NEAR(below / above, 1.0, 1e-6);
        const double fieldBelow = StepField(space, tAt * 1.0000001, rho, radius);
        const double fieldAbove = StepField(space, tAt * 0.9999999, rho, radius);
        EXPECT_NEAR(fieldBelow / fieldAbove, 1.0, 1e-6);
        const LoopGeometry loops;
        EXPECT_NEAR(RampVoltage(space, loops, 200, rho, 0.01) / StepVoltage(space, loops, 200, rho),
                    1.0, 1e-4);
    }
    // At late time the half-space rate has no digits left in its closed form; the series keeps
    // it positive and on the dipole.
    const LoopGeometry loops;
    EXPECT_GT(StepVoltage(Space::Half, loops, 1e7, 1.0), 0.0);
}

} // namespace
} // namespace orvex
