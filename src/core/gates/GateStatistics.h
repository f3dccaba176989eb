#pragma once

#include <cstdint>
#include <vector>

namespace orvex {

struct SurveyPoint;

// A point's measurements are repeated stacks of the same decay. Below this many, their spread at
// a gate says little about the noise (with two, the standard deviation rests on one degree of
// freedom and is off by a factor of three or more one time in ten), and a gate's error comes
// from the noise of the curve's late-time tail instead.
inline constexpr int32_t kFewestStacksForSpread = 3;

// How many times the tail's noise a value must stand above the tail's level to count as signal.
inline constexpr double kNoiseFloorSigmas = 3.0;

// The errors of a point's gate values, in the units of its normalised curve.
struct GateStatistics {
    // Per gate, the standard error of the gate's value: the standard deviation across the
    // measurements of the sample the gate takes, each measurement normalised by its own current
    // and with its late-time level removed as the curve removes it, divided by the square root
    // of their number; with fewer than kFewestStacksForSpread measurements, tailNoise x sqrt 2
    // (the sample's noise and that of the late-time level the curve subtracts).
    std::vector<double> standardErrors;
    bool errorsFromSpread = false;
    int32_t measurements = 0;
    // The noise of one sample of the curve, from the scatter of the differences of neighbouring
    // samples over the last tenth of the record (at least 20 samples), where the decay has
    // (nearly) died away; the differences leave out what remains of the slow decay.
    double tailNoise = 0.0;
    // The curve's level over that tail (its median) plus kNoiseFloorSigmas x tailNoise: a gate
    // value at or below it cannot be told from the noise.
    double noiseFloor = 0.0;
    // The value the curve gives its late-time level: the curve removes the level of its last
    // sample and then lifts itself so that its minimum is 1e-6 (to be drawn on logarithmic
    // axes); a curve value less this is the decay above the last sample's level.
    double curveZero = 0.0;
    // The curve divides by the point's whole-number current; this factor (peakCurrent over the
    // point's current as measured) turns its values into uV/A of the current really driven.
    double currentScale = 1.0;
};

// The statistics of the point's gates at gateTimes (the count + 1 times of the gate computation;
// errors are given for the first count). Computes the point's curve when it is not; empty
// standard errors for a point without a curve.
GateStatistics ComputeGateStatistics(SurveyPoint& point, const std::vector<int32_t>& gateTimes,
                                     int32_t sampleInterval);

// Whether a gate value is usable signal: positive and above the noise floor.
bool AboveNoiseFloor(const GateStatistics& statistics, double gateValue);

} // namespace orvex
