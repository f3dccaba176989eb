#pragma once

#include "gates/GateStatistics.h"
#include "gates/TimeGates.h"
#include "physics/LoopResponse.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvex {

struct SurveyLine;
struct SurveyPoint;

// Why a gate's resistivity is not to be used; Ok for a usable one.
enum class GateFlag { Ok, NotPositive, BelowNoiseFloor, NoSolution, TwoSolutions };

// The flag as the sounding's CSV writes it: "ok", "not_positive", "below_noise_floor",
// "no_solution", "two_solutions".
const char* GateFlagName(GateFlag flag);

struct SoundingSettings {
    Space space = Space::Whole;
    LoopGeometry loops;
    // The turn-off ramp in us; none: measured from the point's current record.
    std::optional<double> rampMicroseconds;
};

// One gate of a sounding. The value is the gate value of the preprocessing, rescaled from the
// curve's whole-number current to the current really driven, so that it is the normalised
// voltage in uV/A the physics expects; its error likewise. The resistivities are those of the
// time of the curve sample the gate's value was taken from (the gate time to the nearest
// sample); without an all-time solution allResistivity is NaN, and the depth is the diffusion
// depth at the all-time resistivity (at the late-time one when there is none).
struct SoundingGate {
    int32_t time = 0;        // the gate time, us
    double sampleTime = 0.0; // us
    double value = 0.0;      // uV/A
    double standardError = 0.0;
    double lateResistivity = 0.0; // ohm-m
    double allResistivity = 0.0;  // ohm-m
    double depth = 0.0;           // m
    // The standard error of ln(allResistivity), from the value's through the slope of the
    // response against the resistivity there.
    double allResistivityLogError = 0.0;
    GateFlag flag = GateFlag::Ok;
};

struct Sounding {
    std::vector<SoundingGate> gates;
    double rampMicroseconds = 0.0;
    bool rampMeasured = false;
    // The time of the curve's last sample: the curve has the level there taken off, and with it
    // what is left of the decay at that time.
    double referenceMicroseconds = 0.0;
    GateStatistics statistics;
};

// The turn-off ramp of the point's current in us, from the mean of its measurements' current
// records (at the voltage's sample interval); none when the record shows no turn-off.
std::optional<double> MeasuredRampMicroseconds(const SurveyPoint& point, int32_t sampleInterval);

enum class SoundingProblem { None, NoCurve, NoRamp };

// The sounding of one point from its gates (gateTimes: the count + 1 times of the gate
// computation; gateValues: the count values of the point, as the preprocessing has them).
SoundingProblem ComputeSounding(SurveyPoint& point, const std::vector<int32_t>& gateTimes,
                                const std::vector<float>& gateValues, int32_t sampleInterval,
                                const SoundingSettings& settings, Sounding& out);

// The sounding of one point of a line at the gates the preprocessing computes for the line (no
// gate cache). A point without a curve gives SoundingProblem::NoCurve, as do gate settings the
// computation refuses.
SoundingProblem ComputePointSounding(const SurveyLine& line, SurveyPoint& point,
                                     int32_t sampleInterval, const GateSettings& gates,
                                     const SoundingSettings& settings, Sounding& out);

// The soundings of every point of a line at the gates the preprocessing computes for it (no
// gate cache); a point without a curve or whose ramp cannot be measured gets an empty sounding.
// A problem with the gate settings leaves the result empty.
GateProblem ComputeLineSoundings(const SurveyLine& line, int32_t sampleInterval,
                                 const GateSettings& gates, const SoundingSettings& settings,
                                 std::vector<Sounding>& out);

} // namespace orvex
