#pragma once

#include "gates/TimeGates.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvex {

struct SurveyLine;

// The curves of a line's points as the gates are taken from them: each point's normalised
// curve (computed when it is not), empty for a point without measurements, and its zero index.
struct LineCurves {
    std::vector<std::vector<float>> curves;
    std::vector<int32_t> zeroIndices;
};
LineCurves CollectLineCurves(const SurveyLine& line);

// The gates of a line as the preprocessing dialog opens it.
struct OpenedLineGates {
    LineCurves curves;  // filled also when the gates cannot be computed
    LineGates computed; // the settings in force (the end cut to the curves), times and values
    // The values the dialog starts from: the computed ones, or where the line's gate cache
    // holds these very settings, the cache's for every point that has a curve.
    std::vector<std::vector<float>> values;
};

// The curves of the line's points, the gates for `wanted` with the end cut to the curves, and
// with useCache the line's gate cache in dataFolder taken when its settings match. A problem
// leaves computed and values empty.
GateProblem OpenLineGates(const SurveyLine& line, int32_t sampleInterval,
                          const GateSettings& wanted, const std::filesystem::path& dataFolder,
                          bool useCache, OpenedLineGates& out);

// What the user is told about a problem with the gate settings (empty for none).
const char* GateProblemText(GateProblem problem);

} // namespace orvex
