#pragma once

#include "gates/GateTimes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvex {

class SurveyStore;

// The gate settings of the preprocessing dialog.
struct GateSettings {
    int32_t start = 1000; // us
    int32_t end = 10000;  // us
    int32_t count = 24;
};

// Gate times for the curves of a line whose last sample inside every curve lies at
// lastSampleTime: count + 1 times, the last one only a neighbour for the smoothing. The end
// is lowered to lastSampleTime when it lies beyond, and the extra time kept inside the curves.
std::vector<int32_t> ComputeGateTimes(GateSettings& settings, int32_t sampleInterval,
                                      int64_t lastSampleTime);

// The index of the curve sample that a gate at gateTime takes: the sample nearest the time,
// kept inside a curve whose last index is `last`.
int64_t GateSampleIndex(int32_t gateTime, int32_t zeroIndex, int32_t sampleInterval, int64_t last);

// The gate values of one curve: the sample nearest each gate time, made to decay, with values
// below 20 smoothed. gateTimes holds count + 1 times; the result has count values. Indices
// outside the curve are never read. With valueTimes, also the time in us that each value stands
// for: that of the sample taken, and where values were averaged on logarithmic scales, the
// geometric mean of their times in the same way (exact for a decay that is a power of time); a
// sample at or before time zero counts as half a sample interval after it.
std::vector<float> ComputeGateValues(const std::vector<float>& curve, int32_t zeroIndex,
                                     const std::vector<int32_t>& gateTimes, int32_t sampleInterval,
                                     std::vector<double>* valueTimes = nullptr);

enum class GateProblem {
    None,
    NoCurves,         // no point of the line has a curve to take gates from
    CountOutOfRange,  // fewer than 2 gates, or more than the program draws
    StartNotPositive, // the first gate at 0 us or before
    StartNotBelowEnd, // the first gate not before the (cut) last one
};

// The gates of a line as the preprocessing computes them: times for the settings (the end cut
// to the last sample inside every curve), and each curve's gate values. Points without a curve
// (an empty one) get no values.
struct LineGates {
    GateSettings settings;
    std::vector<int32_t> times;
    std::vector<std::vector<float>> values;
};
GateProblem ComputeLineGates(const std::vector<std::vector<float>>& curves,
                             const std::vector<int32_t>& zeroIndices, int32_t sampleInterval,
                             const GateSettings& wanted, LineGates& out);

// The gate cache file of a line: "_L%04d.ht" in the data folder.
std::filesystem::path GateCachePath(const std::filesystem::path& dataFolder, int32_t lineNumber);

// Writes the settings and the values (point by point, gate by gate); false when it could not.
// With the points' numbers (one per row) they follow the rows, then their count and "PTNO", so
// that the rows can be given back to their points after the line has lost one; a reader that
// takes the rows by order alone reads the same rows.
[[nodiscard]] bool SaveGateCache(const std::filesystem::path& file, const GateSettings& settings,
                                 const std::vector<std::vector<float>>& gateValues,
                                 const std::vector<int32_t>& pointNumbers = {});

// The values of the file when it holds exactly these settings and enough values for
// pointCount points; none otherwise.
std::optional<std::vector<std::vector<float>>>
LoadGateCache(const std::filesystem::path& file, const GateSettings& settings, int32_t pointCount);

// The values of the file for these points: by the points' numbers when the file holds them (a
// point the file has no row for gets an empty row), by order otherwise, as LoadGateCache.
std::optional<std::vector<std::vector<float>>>
LoadGateCacheForPoints(const std::filesystem::path& file, const GateSettings& settings,
                       const std::vector<int32_t>& pointNumbers);

// Deletes the gate cache files of every line of the store.
void DeleteGateCaches(const std::filesystem::path& dataFolder, const SurveyStore& store);

} // namespace orvex
