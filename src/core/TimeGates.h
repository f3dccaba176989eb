#pragma once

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

// The gate values of one curve: the sample nearest each gate time, made to decay, with values
// below 20 smoothed. gateTimes holds count + 1 times; the result has count values. Indices
// outside the curve are never read.
std::vector<float> ComputeGateValues(const std::vector<float>& curve, int32_t zeroIndex,
                                     const std::vector<int32_t>& gateTimes, int32_t sampleInterval);

// The gate cache file of a line: "_L%04d.ht" in the data folder.
std::filesystem::path GateCachePath(const std::filesystem::path& dataFolder, int32_t lineNumber);

// Writes the settings and the values (point by point, gate by gate); false when it could not.
bool SaveGateCache(const std::filesystem::path& file, const GateSettings& settings,
                   const std::vector<std::vector<float>>& gateValues);

// The values of the file when it holds exactly these settings and enough values for
// pointCount points; none otherwise.
std::optional<std::vector<std::vector<float>>>
LoadGateCache(const std::filesystem::path& file, const GateSettings& settings, int32_t pointCount);

// Deletes the gate cache files of every line of the store.
void DeleteGateCaches(const std::filesystem::path& dataFolder, const SurveyStore& store);

} // namespace orvex
