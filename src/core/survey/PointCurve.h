#pragma once

#include <cstdint>

namespace orvex {

struct Measurement;
struct SurveyPoint;

// Computes peakCurrent and the normalised curve of a point when curveValid is false.
void ComputePointCurve(SurveyPoint& point);

// Normalised voltage in uV/A of sample i of a single measurement.
float MeasurementNormalisedVoltage(const Measurement& m, int32_t i);

} // namespace orvex
