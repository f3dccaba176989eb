#pragma once

#include "gates/TimeGates.h"
#include "inversion/LineInversion.h"
#include "physics/Sounding.h"
#include "platform/Result.h"
#include "sections/SectionComputation.h"
#include "surfer/SurferScripts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class UiServices;
struct SurveyLine;

// One gate of a point as the report draws it: the value in uV/A of the current really driven
// and its standard error, at the time the value stands for.
struct ReportGate {
    double time = 0.0; // us
    double value = 0.0;
    double error = 0.0;
    bool usable = false; // what the inversion took
};

// One row of the report's table, and one curve of its decay chart.
struct ReportPoint {
    int32_t number = 0;
    bool inverted = false; // false: no usable gate, so no model, misfit or depth
    double misfit = 0.0;   // the final normalised misfit
    double doi = 0.0;      // depth of investigation, m
    int usableGates = 0;
    double rampMicroseconds = 0.0;
    bool rampMeasured = false;
    std::vector<ReportGate> gates;
};

// Everything the report of one line shows; the report writer only lays it out.
struct LineReport {
    std::string projectName;
    int32_t lineNumber = 0;
    std::string date; // "2026-12-13 04:12", local time
    // The section images the renderer drew, each with its colour bar.
    std::filesystem::path relativeImage, invertedImage;
    GateSettings gates;             // the settings in force
    std::vector<int32_t> gateTimes; // the count gate times, us
    SoundingSettings sounding;      // the rock behind the loop, the loops, a ramp given by hand
    InversionSettings inversion;
    std::vector<ReportPoint> points; // in the order of the line
};

// The soundings of a line's points from the gate values given (one row per point, as the
// preprocessing has them, hand-edited or not; gateTimes holds count + 1 times), and their
// inversion as InvertLine does it. A point without values or whose sounding cannot be made
// gets an empty sounding and no model.
LineInversion InvertLineValues(const SurveyLine& line, int32_t sampleInterval,
                               const std::vector<int32_t>& gateTimes,
                               const std::vector<std::vector<float>>& gateValues,
                               const SoundingSettings& sounding, InversionSettings settings,
                               std::vector<Sounding>& soundings,
                               const std::function<bool()>& cancelled = {},
                               const std::function<void(double)>& progress = {});

// The table and the curves of the report from the soundings and their inversion.
std::vector<ReportPoint> ReportPoints(const LineInversion& inversion,
                                      const std::vector<Sounding>& soundings);

// The inversion a report runs unless it is given other settings: that of orvex-cli invert
// without options (25 layers, neighbours tied by 0.3).
InversionSettings DefaultReportInversion();

// "2026-12-13 04:12" of the local time now.
std::string ReportDate();

// Lays a report out into a file (the PDF writer of the desktop program and orvex-cli).
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual Result Write(const LineReport& report, const std::filesystem::path& file) = 0;
};

// What the report of one line is made from: the line's gates as the preprocessing has them,
// the loops and rock of the soundings, the inversion's settings, and the spacing and depth
// coefficient of the relative section (whose loops are the soundings').
struct LineReportJob {
    SurveyLine* line = nullptr;
    int32_t sampleInterval = 0;
    std::string projectName;
    GateSettings gates;                         // in force
    std::vector<int32_t> gateTimes;             // count + 1
    std::vector<std::vector<float>> gateValues; // one row per point of the line
    SoundingSettings sounding;
    InversionSettings inversion;
    double pointSpacing = 5.0; // m
    double depthCoefficient = 2.0;
    // The inverted section's colour scale in ohm-m; none: from its own resistivities.
    std::optional<ColourLimits> colourLimits;
    std::string date; // ReportDate() when empty
};

// Writes the report of a line into `file`: the relative section (as the roof/floor export) and
// the inverted one with its depth-of-investigation line (as orvex-cli invert --render) are
// written and drawn by the renderer (Scripter beside surferPath) in a temporary folder that is
// removed again, the line is inverted, and `writer` lays the report out. `cancelled` is asked
// between the steps and inside the inversion; `progress` hears the fraction done. Cancelled or
// failed, the file is left as it was. A failure the renderer or the script writer already told
// the user about through `ui` comes back with an empty detail.
Result RunLineReport(const LineReportJob& job, const std::filesystem::path& file,
                     const std::string& surferPath, ReportWriter& writer, UiServices& ui,
                     std::string& programSurferPath, const std::function<bool()>& cancelled = {},
                     const std::function<void(double)>& progress = {});

} // namespace orvex
