/*
 * Writes the section data files of a line. Compute builds and checks the tables.
 * WriteRoofFloorSection lays them out along the line at x = point number times spacing and y =
 * minus the depth. WriteAdvanceSection gives each selected fan direction the next point of the
 * line and lays its gates out along that direction's ray. WriteSectionRows refuses any value that
 * is not finite before ReplaceFileWith is called. The name helpers fill a format with the line
 * number, start and end, and put the project name in front.
 */
#include "sections/SectionFiles.h"

#include "platform/FileBytes.h"
#include "services/Messages.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace orvex {

namespace {

std::string SectionName(const char* format, const std::string& projectName, int32_t lineNumber,
                        int32_t start, int32_t end) {
    char name[128];
    // The format is given the line number, the start and the end in that order; a name beyond 127
    // characters is cut.
    std::snprintf(name, sizeof name, format, lineNumber, start, end);
    return projectName + name;
}

// The tables of the line, or the reason they cannot go into a file.
std::string Compute(const SectionInput& in, const SectionSettings& s, SectionTable& resistivity,
                    SectionTable& depth, bool equaliseFan) {
    // Each missing piece gets the same kNoGateData reason: no line, no rows, no gate, or too few
    // gate times.
    if (!in.line || in.gateValues.empty() || in.gateCount < 1 ||
        in.gateTimes.size() < static_cast<size_t>(in.gateCount)) {
        return text::kNoGateData;
    }
    for (const auto& row : in.gateValues) {
        if (row.size() < static_cast<size_t>(in.gateCount)) {
            return text::kNoGateData;
        }
    }
    resistivity = ComputeResistivity(in.gateValues, in.gateTimes, in.gateCount, s);
    depth = ComputeDepth(resistivity, in.gateTimes, s.depthCoefficient);
    // Only the advance fan equalises its end rows; the roof/floor section keeps the depths as
    // computed.
    if (equaliseFan) {
        EqualiseFanEnds(depth);
    }
    // The check comes after the depth but before NormaliseResistivity, which would divide by zero
    // on a flat table.
    const std::string problem = SectionProblem(in.gateValues, in.gateCount, resistivity);
    if (!problem.empty()) {
        return problem;
    }
    NormaliseResistivity(resistivity);
    return {};
}

} // namespace

// Every value written is a number: settings so large that a coordinate overflows are refused.
Result WriteSectionRows(const std::string& file, const SectionRows& rows, const char* format) {
    // Checked before ReplaceFileWith is called, so a refused table never reaches the file.
    for (const auto& row : rows) {
        for (double v : row) {
            if (!std::isfinite(v)) {
                return {ResultCode::Refused, text::kSectionNotFinite};
            }
        }
    }
    const bool ok = ReplaceFileWith(file, [&](std::FILE* f) {
        bool written = true;
        for (const auto& [x, y, z] : rows) {
            // Every row is still attempted after a failed fprintf; once false, written stays
            // false.
            written = std::fprintf(f, format, x, y, z) > 0 && written;
        }
        return written;
    });
    // The detail of a failure is the file's name.
    return ok ? Result{} : Result{ResultCode::Failed, file};
}

std::string RoofFloorFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                              int32_t end) {
    return SectionName(text::kRoofFloorName, projectName, lineNumber, start, end);
}

std::string AdvanceFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                            int32_t end) {
    return SectionName(text::kAdvanceName, projectName, lineNumber, start, end);
}

std::string InvertedFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                             int32_t end) {
    return SectionName(text::kInvertedName, projectName, lineNumber, start, end);
}

std::string InvertedFanFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                                int32_t end) {
    return SectionName(text::kInvertedFanName, projectName, lineNumber, start, end);
}

std::string DepthOfInvestigationFileName(const std::string& dataFile) {
    const auto dot = dataFile.rfind('.');
    const auto slash = dataFile.rfind('/');
    // The dot must follow the last slash by at least one character: "a/b.dat" gives "a/b_doi.bln",
    // "a/.x" gives "a/.x_doi.bln" and "x.y/z" gives "x.y/z_doi.bln".
    const bool extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    return (extension ? dataFile.substr(0, dot) : dataFile) + "_doi.bln";
}

std::string BoundaryFileName(const std::string& dataFile) {
    const auto dot = dataFile.rfind('.');
    // The last dot anywhere in the path is replaced: "a.dat" gives "a.bln".
    return (dot == std::string::npos ? std::string() : dataFile.substr(0, dot)) + ".bln";
}

Result WriteRoofFloorSection(const SectionInput& in, SectionSettings& s) {
    // The path is checked before anything is computed, so a bad name is refused without work.
    if (std::string problem = ScriptPathProblem(s.sectionFile); !problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    SectionTable resistivity, depth;
    const std::string problem = Compute(in, s, resistivity, depth, false);
    if (!problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    SectionRows rows;
    // Only points that have both a line point and a table row are written.
    const size_t points = std::min(in.line->points.size(), resistivity.size());
    for (size_t i = 0; i < points; ++i) {
        const double x = static_cast<double>(in.line->points[i]->pointNumber) * s.pointSpacing;
        for (size_t j = 0; j < static_cast<size_t>(in.gateCount); ++j) {
            rows.push_back({x, -depth[i][j], resistivity[i][j]});
        }
    }
    // The format is given all three values of each row, with CRLF line ends.
    return WriteSectionRows(s.sectionFile, rows, "%.4lf %.4lf %.4lf\r\n");
}

Result WriteAdvanceSection(const SectionInput& in, SectionSettings& s) {
    // The direction check comes first, so too few directions are reported even when the path or
    // the data are also wrong.
    if (std::string problem = DirectionProblem(s); !problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    if (std::string problem = ScriptPathProblem(s.sectionFile); !problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    SectionTable resistivity, depth;
    const std::string problem = Compute(in, s, resistivity, depth, true);
    if (!problem.empty()) {
        return {ResultCode::Refused, problem};
    }
    // Each selected direction takes the next point of the line; one ray alone spans no area.
    const size_t points = std::min(in.line->points.size(), resistivity.size());
    // With fewer than two points there can be only one ray, so the same reason as a single
    // direction is given.
    if (points < 2) {
        return {ResultCode::Refused, text::kOneDirection};
    }
    std::optional<float> start;
    float end = 0.0f;
    SectionRows rows;
    size_t j = 0;
    for (int k = 0; k < kFanDirections; ++k) {
        if (!s.angleSelected[static_cast<size_t>(k)]) {
            continue;
        }
        const auto angle = static_cast<float>(FanDirectionDegrees(k));
        // start is the first selected direction's angle and end the last's: k 2, 5 and 9 give 150
        // and 45.
        start = start.value_or(angle);
        end = angle;
        // Directions beyond the available points still set the fan's angles but draw no ray.
        if (j == points) {
            continue;
        }
        const double theta = FanDirectionRadians(k);
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        for (size_t l = 0; l < static_cast<size_t>(in.gateCount); ++l) {
            // The depth's absolute value is taken, so every gate lies outward along the ray.
            const double h = std::fabs(depth[j][l]);
            rows.push_back({c * h, sn * h, resistivity[j][l]});
        }
        ++j;
    }
    Result outcome = WriteSectionRows(s.sectionFile, rows, "%.4f %.4f %.4f\r\n");
    // The angles are kept on success and on a write failure, but not on a refusal; start has a
    // value because DirectionProblem has passed only with two or more directions.
    if (outcome.code != ResultCode::Refused) {
        s.fanStartAngle = *start;
        s.fanEndAngle = end;
    }
    return outcome;
}

} // namespace orvex
