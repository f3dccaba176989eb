#include "inversion/LineInversion.h"

#include "sections/SectionFiles.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <cstdio>

namespace orvex {

InversionData InversionDataOf(const Sounding& sounding) {
    InversionData data;
    data.rampMicroseconds = sounding.rampMicroseconds;
    for (const SoundingGate& g : sounding.gates) {
        if (g.flag == GateFlag::Ok && g.sampleTime > 0.0) {
            data.times.push_back(g.sampleTime);
            data.values.push_back(g.value);
            data.errors.push_back(g.standardError);
        }
    }
    return data;
}

LineInversion InvertLine(const SurveyLine& line, int32_t sampleInterval, const GateSettings& gates,
                         const SoundingSettings& sounding, InversionSettings settings,
                         const std::function<bool()>& cancelled,
                         const std::function<void(double)>& progress) {
    LineInversion result;
    std::vector<Sounding> soundings;
    result.problem = ComputeLineSoundings(line, sampleInterval, gates, sounding, soundings);
    if (result.problem != GateProblem::None) {
        return result;
    }
    std::vector<InversionData> data;
    for (size_t p = 0; p < line.points.size(); ++p) {
        result.pointNumbers.push_back(line.points[p]->pointNumber);
        data.push_back(InversionDataOf(soundings[p]));
    }
    settings.space = sounding.space;
    settings.loops = sounding.loops;
    result.inverted = InvertSoundings(data, settings, cancelled, progress);
    return result;
}

namespace {

// The depth of a layer's middle; the last, unbounded one at its top plus the thickness above.
double LayerMiddle(const LayerDepths& depths, size_t j) {
    const auto& tops = depths.tops;
    if (j + 1 < tops.size()) {
        return 0.5 * (tops[j] + tops[j + 1]);
    }
    return j > 0 ? 2.0 * tops[j] - tops[j - 1] : 1.0;
}

std::string Format(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

} // namespace

std::string InvertedModelCsv(const LineInversion& inversion, bool withHeader, const int* line) {
    std::string csv;
    if (withHeader) {
        csv += line ? "line," : "";
        csv += "point,top_m,bottom_m,rho_ohmm,above_doi\n";
    }
    const auto& tops = inversion.inverted.depths.tops;
    for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
        const InvertedPoint& point = inversion.inverted.points[p];
        for (size_t j = 0; j < point.logResistivity.size(); ++j) {
            const bool last = j + 1 == tops.size();
            const double judged = last ? tops[j] : LayerMiddle(inversion.inverted.depths, j);
            if (line) {
                csv += std::to_string(*line) + ",";
            }
            csv += std::to_string(inversion.pointNumbers[p]) + "," + Format(tops[j]) + "," +
                   (last ? "" : Format(tops[j + 1])) + "," +
                   Format(std::exp(point.logResistivity[j])) + "," +
                   (judged < point.doi ? "1" : "0") + "\n";
        }
    }
    return csv;
}

Result WriteInvertedSection(const std::string& file, const LineInversion& inversion,
                            double spacing) {
    SectionRows rows;
    for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
        const InvertedPoint& point = inversion.inverted.points[p];
        for (size_t j = 0; j < point.logResistivity.size(); ++j) {
            rows.push_back({static_cast<double>(p) * spacing,
                            -LayerMiddle(inversion.inverted.depths, j),
                            std::exp(point.logResistivity[j])});
        }
    }
    return WriteSectionRows(file, rows, "%.4f %.4f %.6g\r\n");
}

} // namespace orvex
