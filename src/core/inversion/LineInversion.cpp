/*
 * Inverts a survey line's soundings into layered resistivity models and exports them. InvertLine
 * computes the soundings, keeps the usable gates through InversionDataOf and runs InvertSoundings.
 * The writers place the result either along the line or as a fan of directions, each with a
 * matching depth-of-investigation polyline. WriteInvertedSectionFiles drives the export in order:
 * it checks paths and colour limits, writes the section, then the depth-of-investigation file, and
 * builds the script last. The script needs the fan angles that the section write stores in the
 * settings.
 */
#include "inversion/LineInversion.h"

#include "platform/FileBytes.h"
#include "sections/SectionFiles.h"
#include "services/Messages.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvex {

// Keeps only gates flagged Ok with a positive sample time. The times, values and errors stay
// parallel, and a sounding with no such gate gives empty data.
InversionData InversionDataOf(const Sounding& sounding) {
    InversionData data;
    data.rampMicroseconds = sounding.rampMicroseconds;
    data.referenceMicroseconds = sounding.referenceMicroseconds;
    for (const SoundingGate& g : sounding.gates) {
        if (g.flag == GateFlag::Ok && g.sampleTime > 0.0) {
            data.times.push_back(g.sampleTime);
            data.values.push_back(g.value);
            data.errors.push_back(g.standardError);
        }
    }
    return data;
}

std::vector<InversionData> SoundingsOfValues(const SurveyLine& line, int32_t sampleInterval,
                                             const std::vector<int32_t>& gateTimes,
                                             const std::vector<std::vector<float>>& gateValues,
                                             const SoundingSettings& sounding,
                                             std::vector<Sounding>& soundings) {
    // There is exactly one Sounding and one InversionData per line point, so index p means the
    // same point everywhere. A point without values, or whose ComputeSounding fails, contributes
    // empty data.
    soundings.assign(line.points.size(), Sounding{});
    std::vector<InversionData> data;
    for (size_t p = 0; p < line.points.size(); ++p) {
        if (p < gateValues.size() && !gateValues[p].empty() &&
            ComputeSounding(*line.points[p], gateTimes, gateValues[p], sampleInterval, sounding,
                            soundings[p]) != SoundingProblem::None) {
            // After a failed computation the point gets a default Sounding instead of whatever the
            // call wrote.
            soundings[p] = {};
        }
        data.push_back(InversionDataOf(soundings[p]));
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
    // On a gate problem the result has no point numbers and no inverted model.
    if (result.problem != GateProblem::None) {
        return result;
    }
    std::vector<InversionData> data;
    // pointNumbers[p] and data[p] both describe line point p.
    for (size_t p = 0; p < line.points.size(); ++p) {
        result.pointNumbers.push_back(line.points[p]->pointNumber);
        data.push_back(InversionDataOf(soundings[p]));
    }
    // settings is a copy, so taking space and loops from the sounding settings leaves the caller's
    // settings unchanged.
    settings.space = sounding.space;
    settings.loops = sounding.loops;
    result.inverted = InvertSoundings(data, settings, cancelled, progress);
    return result;
}

namespace {

// The depth of a layer's middle; the last, unbounded one at its top plus the thickness above.
double LayerMiddle(const LayerDepths& depths, size_t j) {
    // Expects j < tops.size(). For example, with tops {0, 10, 25} the middles are 5, 17.5 and 40,
    // since the last layer gets 2*25-10. A single layer gets 1.
    const auto& tops = depths.tops;
    if (j + 1 < tops.size()) {
        return 0.5 * (tops[j] + tops[j + 1]);
    }
    return j > 0 ? 2.0 * tops[j] - tops[j - 1] : 1.0;
}

std::string Format(double v) {
    char text[40];
    // Nine significant digits.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

} // namespace

// Writes one row per layer per point, with an optional leading line column. The bottom is left
// empty for the last layer. Expects tops to have an entry for every layer a point has.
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
            // The last layer is judged at its top rather than at its extrapolated middle. With
            // tops {0, 10, 25} and doi 20, the layers are judged at 5, 17.5 and 25, which gives
            // above_doi 1, 1, 0.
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

namespace {

// Where a point lies along the line: its number times the spacing, as in the relative section.
double AlongTheLine(const LineInversion& inversion, size_t p, double spacing) {
    // Falls back to the index p when pointNumbers is shorter. For example, point number 12 with
    // spacing 5 lies at 60.
    return static_cast<double>(p < inversion.pointNumbers.size() ? inversion.pointNumbers[p]
                                                                 : static_cast<int>(p)) *
           spacing;
}

} // namespace

Result WriteInvertedSection(const std::string& file, const LineInversion& inversion,
                            double spacing) {
    SectionRows rows;
    for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
        const InvertedPoint& point = inversion.inverted.points[p];
        for (size_t j = 0; j < point.logResistivity.size(); ++j) {
            // x is the distance along the line, y is minus the layer's middle depth, and the value
            // is the resistivity recovered from its logarithm.
            rows.push_back({AlongTheLine(inversion, p, spacing),
                            -LayerMiddle(inversion.inverted.depths, j),
                            std::exp(point.logResistivity[j])});
        }
    }
    return WriteSectionRows(file, rows, "%.4f %.4f %.6g\r\n");
}

namespace {

// "count,0" then "x,y" per vertex: one open polyline of a Surfer boundary file.
Result WriteBoundaryLine(const std::string& file, const std::vector<std::array<double, 2>>& line) {
    // An empty line or a non-finite coordinate is refused before the file is touched.
    if (line.empty()) {
        return {ResultCode::Refused, text::kNoInvertedModel};
    }
    for (const auto& [x, y] : line) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return {ResultCode::Refused, text::kSectionNotFinite};
        }
    }
    // fprintf is evaluated before "&& written", so every vertex is still attempted after a failed
    // write. Any failure still makes the callback return false.
    const bool ok = ReplaceFileWith(file, [&](std::FILE* f) {
        bool written = std::fprintf(f, "%zu,0\r\n", line.size()) > 0;
        for (const auto& [x, y] : line) {
            written = std::fprintf(f, "%.4f,%.4f\r\n", x, y) > 0 && written;
        }
        return written;
    });
    // On failure the message is the file name.
    return ok ? Result{} : Result{ResultCode::Failed, file};
}

// The directions of the fan in order, each with the point of the line it takes (none past the
// line's end).
struct FanRay {
    // Radians, from FanDirectionRadians.
    double theta;
    // Index into inversion.inverted.points.
    size_t point;
};

// Pairs the selected directions in order with points 0, 1, 2 and so on. For example, with
// directions 0, 2 and 5 selected and two points, the rays are (0, point 0) and (2, point 1), and
// direction 5 is dropped.
std::vector<FanRay> FanRays(const LineInversion& inversion, const SectionSettings& settings) {
    std::vector<FanRay> rays;
    size_t j = 0;
    for (int k = 0; k < kFanDirections; ++k) {
        if (settings.angleSelected[static_cast<size_t>(k)] &&
            j < inversion.inverted.points.size()) {
            rays.push_back({FanDirectionRadians(k), j++});
        }
    }
    return rays;
}

} // namespace

Result WriteDepthOfInvestigationLine(const std::string& file, const LineInversion& inversion,
                                     double spacing) {
    std::vector<std::array<double, 2>> line;
    // Only points that have a model add a vertex, at depth -doi below their place along the line.
    for (size_t p = 0; p < inversion.inverted.points.size(); ++p) {
        const InvertedPoint& point = inversion.inverted.points[p];
        if (!point.logResistivity.empty()) {
            line.push_back({AlongTheLine(inversion, p, spacing), -point.doi});
        }
    }
    return WriteBoundaryLine(file, line);
}

// settings is not const because a write that is not refused stores the fan's start and end angles
// in it.
Result WriteInvertedFanSection(const std::string& file, const LineInversion& inversion,
                               SectionSettings& settings) {
    if (std::string problem = DirectionProblem(settings); !problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    SectionRows rows;
    int modelled = 0;
    for (const FanRay& ray : FanRays(inversion, settings)) {
        const InvertedPoint& point = inversion.inverted.points[ray.point];
        // Counts the rays whose point has a model. Rows are built first, but nothing is written
        // unless at least two rays have one.
        modelled += !point.logResistivity.empty();
        // Each layer lies at its middle depth along its ray, at (cos, sin) times that depth.
        const double c = std::cos(ray.theta), sn = std::sin(ray.theta);
        for (size_t j = 0; j < point.logResistivity.size(); ++j) {
            const double h = LayerMiddle(inversion.inverted.depths, j);
            rows.push_back({c * h, sn * h, std::exp(point.logResistivity[j])});
        }
    }
    if (modelled < 2) {
        return {ResultCode::Refused, text::kOneDirection};
    }
    Result outcome = WriteSectionRows(file, rows, "%.4f %.4f %.6g\r\n");
    // The angles change whenever the write was not refused, including after a failure. Start takes
    // the first selected direction and end the last, over every selected direction.
    if (outcome.code != ResultCode::Refused) {
        bool first = true;
        for (int k = 0; k < kFanDirections; ++k) {
            if (settings.angleSelected[static_cast<size_t>(k)]) {
                const auto angle = static_cast<float>(FanDirectionDegrees(k));
                settings.fanStartAngle = first ? angle : settings.fanStartAngle;
                settings.fanEndAngle = angle;
                first = false;
            }
        }
    }
    return outcome;
}

Result WriteFanDepthOfInvestigationLine(const std::string& file, const LineInversion& inversion,
                                        const SectionSettings& settings) {
    std::vector<std::array<double, 2>> line;
    for (const FanRay& ray : FanRays(inversion, settings)) {
        const InvertedPoint& point = inversion.inverted.points[ray.point];
        if (!point.logResistivity.empty()) {
            line.push_back({std::cos(ray.theta) * point.doi, std::sin(ray.theta) * point.doi});
        }
    }
    return WriteBoundaryLine(file, line);
}

// Takes the 3rd and 97th percentiles of the resistivities, interpolating linearly between sorted
// values. For example, with five values, q = 0.03 gives at = 0.12, which is values[0] +
// 0.12*(values[1]-values[0]).
std::optional<ColourLimits> InvertedColourLimits(const LineInversion& inversion) {
    std::vector<double> values;
    for (const InvertedPoint& point : inversion.inverted.points) {
        for (double m : point.logResistivity) {
            values.push_back(std::exp(m));
        }
    }
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const auto percentile = [&values](double q) {
        const double at = q * static_cast<double>(values.size() - 1);
        const auto below = static_cast<size_t>(std::floor(at));
        const size_t above = std::min(below + 1, values.size() - 1);
        return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
    };
    ColourLimits limits{percentile(0.03), percentile(0.97)};
    // Catches equal limits, for instance when every layer has the same value. A value of 100
    // widens to 50 and 200.
    if (!(limits.min < limits.max)) {
        limits = {limits.min / 2.0, limits.max * 2.0};
    }
    return limits;
}

InvertedSectionFiles WriteInvertedSectionFiles(const std::string& sectionFile,
                                               const LineInversion& inversion, double spacing,
                                               SectionSettings* fan,
                                               std::optional<ColourLimits> limits) {
    InvertedSectionFiles files;
    files.doiFile = DepthOfInvestigationFileName(sectionFile);
    // Both paths are checked before anything is written.
    for (const std::string& file : {sectionFile, files.doiFile}) {
        if (std::string problem = ScriptPathProblem(file); !problem.empty()) {
            files.result = {ResultCode::Refused, problem};
            return files;
        }
    }
    // Limits given by the caller are validated. Otherwise they are derived, and they stay empty
    // when no point has a layer.
    if (limits) {
        if (std::string problem = ColourLimitsProblem(limits->min, limits->max); !problem.empty()) {
            files.result = {ResultCode::Refused, problem};
            return files;
        }
    } else {
        limits = InvertedColourLimits(inversion);
    }
    if (!limits) {
        files.result = {ResultCode::Refused, text::kNoInvertedModel};
        return files;
    }
    // The section comes first, because in fan mode it sets the angles read below.
    files.result = fan ? WriteInvertedFanSection(sectionFile, inversion, *fan)
                       : WriteInvertedSection(sectionFile, inversion, spacing);
    if (files.result.code != ResultCode::Done) {
        return files;
    }
    files.result = fan ? WriteFanDepthOfInvestigationLine(files.doiFile, inversion, *fan)
                       : WriteDepthOfInvestigationLine(files.doiFile, inversion, spacing);
    if (files.result.code != ResultCode::Done) {
        return files;
    }
    const std::optional<FanAngles> angles =
        fan ? std::optional<FanAngles>(FanAngles{fan->fanStartAngle, fan->fanEndAngle})
            : std::nullopt;
    // The script text is built only after both files succeed; otherwise it stays empty.
    files.scriptText = InvertedSectionScript(sectionFile, files.doiFile, *limits, angles);
    return files;
}

} // namespace orvex
