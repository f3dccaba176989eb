/*
 * Writes section tables of a survey line as text files of x, y and resistivity triples. One file
 * places each point's gate column at depth under its position along the line; the other lays one
 * point's column along each chosen direction of a fan. Both first check the gate input and compute
 * resistivity and depth tables. A problem found becomes a Refused outcome carrying its message,
 * and a file that cannot be opened or written becomes a FileFailed outcome naming it.
 */
#include "SectionFiles.h"

#include "SurveyStore.h"

#include <cmath>
#include <cstdio>

namespace orvex {

namespace {

constexpr double kPi = 3.141592653589793;
// Directions run every 15 degrees from 180 down to 0: k = 0 is 180 and k = 12 is 0.
constexpr int kDirections = 13;

std::string SectionName(const char* format, const std::string& projectName, int32_t lineNumber,
                        int32_t start, int32_t end) {
    char name[128];
    std::snprintf(name, sizeof name, format, lineNumber, start, end);
    return projectName + name;
}

// The tables of the line, or the reason they cannot go into a file.
std::string Compute(const SectionInput& in, const SectionSettings& s, SectionTable& resistivity,
                    SectionTable& depth, bool equaliseFan) {
    // Every row must hold gateCount values, and gateTimes must hold at least that many times;
    // otherwise the same refusal is returned.
    if (!in.line || in.gateValues.empty() || in.gateCount < 1 ||
        in.gateTimes.size() < static_cast<size_t>(in.gateCount)) {
        return "没有可导出的时间道数据";
    }
    for (const auto& row : in.gateValues) {
        if (row.size() < static_cast<size_t>(in.gateCount)) {
            return "没有可导出的时间道数据";
        }
    }
    resistivity = ComputeResistivity(in.gateValues, in.gateTimes, in.gateCount, s);
    depth = ComputeDepth(resistivity, in.gateTimes, s.depthCoefficient);
    if (equaliseFan) {
        EqualiseFanEnds(depth);
    }
    // The problem check sees the resistivity before normalisation, and normalisation runs only
    // when no problem was found.
    const std::string problem = SectionProblem(in.gateValues, in.gateCount, resistivity);
    if (!problem.empty()) {
        return problem;
    }
    NormaliseResistivity(resistivity);
    return {};
}

} // namespace

std::string RoofFloorFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                              int32_t end) {
    return SectionName("_线%04d_顶底板_%d_%d.dat", projectName, lineNumber, start, end);
}

std::string AdvanceFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                            int32_t end) {
    return SectionName("_线%04d_超前探_%d_%d.dat", projectName, lineNumber, start, end);
}

std::string BoundaryFileName(const std::string& dataFile) {
    const auto dot = dataFile.rfind('.');
    // "dir/a.dat" gives "dir/a.bln"; a name with no dot gives just ".bln".
    return (dot == std::string::npos ? std::string() : dataFile.substr(0, dot)) + ".bln";
}

SectionOutcome WriteRoofFloorSection(const SectionInput& in, SectionSettings& s) {
    SectionTable resistivity, depth;
    const std::string problem = Compute(in, s, resistivity, depth, false);
    if (!problem.empty()) {
        return {SectionResult::Refused, problem};
    }
    std::FILE* f = std::fopen(s.sectionFile.c_str(), "wb");
    if (!f) {
        return {SectionResult::FileFailed, s.sectionFile};
    }
    bool ok = true;
    // Rows stop at the shorter of the line's points and the table's rows.
    const size_t points = std::min(in.line->points.size(), resistivity.size());
    for (size_t i = 0; i < points; ++i) {
        // x is the point number times the spacing, e.g. point 12 at spacing 5 gives 60. Depth is
        // written negative so the section lies below zero.
        const double x = static_cast<double>(in.line->points[i]->pointNumber) * s.pointSpacing;
        for (int32_t j = 0; j < in.gateCount; ++j) {
            // ok remembers any failed print, while the loop and fclose still run to the end.
            ok = std::fprintf(f, "%.4lf %.4lf %.4lf\r\n", x, -depth[i][j], resistivity[i][j]) > 0 &&
                 ok;
        }
    }
    ok = std::fclose(f) == 0 && ok;
    return ok ? SectionOutcome{} : SectionOutcome{SectionResult::FileFailed, s.sectionFile};
}

SectionOutcome WriteAdvanceSection(const SectionInput& in, SectionSettings& s) {
    bool any = false;
    for (bool selected : s.angleSelected) {
        any = any || selected;
    }
    if (!any) {
        return {SectionResult::Refused, "请至少选择一个方向"};
    }
    SectionTable resistivity, depth;
    const std::string problem = Compute(in, s, resistivity, depth, true);
    if (!problem.empty()) {
        return {SectionResult::Refused, problem};
    }
    bool first = true;
    // fanStartAngle becomes the first selected angle, which is the largest, and fanEndAngle the
    // last; e.g. k = 0 and 6 give 180 and 90. Both are set before the file is opened, so they
    // change even when the write fails.
    for (int k = 0; k < kDirections; ++k) {
        if (s.angleSelected[static_cast<size_t>(k)]) {
            const auto angle = static_cast<float>(180 - 15 * k);
            if (first) {
                s.fanStartAngle = angle;
                first = false;
            }
            s.fanEndAngle = angle;
        }
    }
    std::FILE* f = std::fopen(s.sectionFile.c_str(), "wb");
    if (!f) {
        return {SectionResult::FileFailed, s.sectionFile};
    }
    bool ok = true;
    size_t j = 0;
    const size_t points = std::min(in.line->points.size(), resistivity.size());
    // Each selected direction takes the next point's column in turn: the first selected direction
    // gets point 0, the second gets point 1, and so on. Directions beyond the last point are left
    // out.
    for (int k = 0; k < kDirections && j < points; ++k) {
        if (!s.angleSelected[static_cast<size_t>(k)]) {
            continue;
        }
        // (12 - k) * 15 degrees equals 180 - 15k. k = 0 gives cos -1 and sin 0, so that column
        // lies along negative x; k = 6 lies along positive y.
        const double theta = ((12 - k) * 15 / 180.0) * kPi;
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        for (int32_t l = 0; l < in.gateCount; ++l) {
            // The size of the depth is the distance from the origin along the direction.
            const double h = std::fabs(depth[j][l]);
            ok = std::fprintf(f, "%.4f %.4f %.4f\r\n", c * h, sn * h, resistivity[j][l]) > 0 && ok;
        }
        ++j;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok ? SectionOutcome{} : SectionOutcome{SectionResult::FileFailed, s.sectionFile};
}

} // namespace orvex
