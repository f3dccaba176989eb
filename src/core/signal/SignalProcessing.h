#pragma once

#include <cstdint>
#include <optional>

namespace orvex {

// How far off zero aligned records and normalised curves are lifted.
inline constexpr float kOffsetMargin = 1e-6f;

// Finds which voltage record is the positive half-period (by the sample 500 after time zero)
// and shifts both so that the late-time minimum of the positive one and the late-time maximum
// of the negative one lie 1e-6 off zero. Records without a usable probe stay as they are.
void AlignVoltages(float* voltage1, float* voltage2, int32_t count, int32_t zeroIndex);

// Mean of the five samples up to the maximum of a half-difference record. Gives 0 when the
// record has fewer than two samples or no sample beyond the start value.
float EstimateCurrent(const float* halfDifference, int32_t count);

void SmoothAfterSpike(float* values, int32_t count);
void SmoothFir21(float* values, int32_t count);

// The current of one measurement in amperes, from its two current records.
float CurrentAmplitude(const float* current1, const float* current2, int32_t count);

// The length of the current's linear turn-off ramp, in samples, from a half-difference current
// record whose on-time level is `level`: the time the current takes to fall from 90 % to 10 % of
// the level at its last fall, divided by 0.8, with the crossings interpolated between samples.
// None when the record does not fall through both levels after it reaches the upper one, or the
// level is not positive.
std::optional<double> TurnOffRampSamples(const float* current, int32_t count, float level);

} // namespace orvex
