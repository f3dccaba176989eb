#pragma once

#include <cstdint>
#include <vector>

namespace orvex {

struct Measurement;
struct SurveyPoint;

// The mean over a point's measurements of their half-difference current records |c2 - c1| / 2,
// in amperes, as the curve computation forms it; empty without measurements.
std::vector<float> PointCurrentRecord(const SurveyPoint& point);

// The point's current in amperes as estimated from that record, before the curve computation
// truncates it to peakCurrent; 0 without measurements.
float PointCurrent(const SurveyPoint& point);

// Computes peakCurrent and the normalised curve of a point when curveValid is false.
void ComputePointCurve(SurveyPoint& point);

// Normalised voltage in uV/A of sample i of a single measurement.
float MeasurementNormalisedVoltage(const Measurement& m, int32_t i);

} // namespace orvex
