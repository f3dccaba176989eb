/*
 * Turns a survey line into the gates that the preprocessing dialog starts from. CollectLineCurves
 * lines up one curve and one zero index per point, ComputeLineGates checks the settings and
 * derives times and values, and the line's gate cache, when asked for, replaces values row by row.
 */
#include "gates/LineGates.h"

#include "services/Messages.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

namespace orvex {

LineCurves CollectLineCurves(const SurveyLine& line) {
    LineCurves out;
    out.curves.reserve(line.points.size());
    out.zeroIndices.reserve(line.points.size());
    for (const auto& point : line.points) {
        ComputePointCurve(*point);
        // A point without a usable curve keeps its slot with an empty one, so curves, zeroIndices
        // and line.points stay index for index, and ComputeLineGates skips empty ones.
        out.curves.push_back(point->curve && !point->measurements.empty() ? point->curve->values
                                                                          : std::vector<float>{});
        out.zeroIndices.push_back(point->zeroIndex);
    }
    return out;
}

GateProblem OpenLineGates(const SurveyLine& line, int32_t sampleInterval,
                          const GateSettings& wanted, const std::filesystem::path& dataFolder,
                          bool useCache, OpenedLineGates& out) {
    out = {};
    out.curves = CollectLineCurves(line);
    LineGates gates;
    const GateProblem problem =
        ComputeLineGates(out.curves.curves, out.curves.zeroIndices, sampleInterval, wanted, gates);
    if (problem != GateProblem::None) {
        return problem;
    }
    out.values = gates.values;
    if (useCache) {
        std::vector<int32_t> numbers;
        for (const auto& point : line.points) {
            numbers.push_back(point->pointNumber);
        }
        // The cache is looked up with gates.settings, whose end may have been cut to the curves,
        // so a file matches only when it holds those cut settings rather than `wanted`.
        const auto cached = LoadGateCacheForPoints(GateCachePath(dataFolder, line.lineNumber),
                                                   gates.settings, numbers);
        // A point without a curve has no gate values to take from the file, nor one the file
        // has no row for.
        for (size_t p = 0; cached && p < out.values.size(); ++p) {
            if (!out.values[p].empty() && !(*cached)[p].empty()) {
                out.values[p] = (*cached)[p];
            }
        }
    }
    out.computed = std::move(gates);
    return GateProblem::None;
}

const char* GateProblemText(GateProblem problem) {
    switch (problem) {
    case GateProblem::None:
        return "";
    case GateProblem::NoCurves:
        return text::kGateNoCurves;
    case GateProblem::CountOutOfRange:
        return text::kGateCountTooSmall;
    case GateProblem::StartNotPositive:
        return text::kGateStartNotPositive;
    case GateProblem::StartNotBelowEnd:
        return text::kGateStartNotBelowEnd;
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace orvex
