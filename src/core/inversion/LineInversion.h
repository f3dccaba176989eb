#pragma once

#include "gates/TimeGates.h"
#include "inversion/SoundingInversion.h"
#include "physics/Sounding.h"
#include "platform/Result.h"
#include "sections/SectionComputation.h"
#include "surfer/SurferScripts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

struct SurveyLine;

// What an inversion takes of a sounding: its usable gates at the times of the curve samples
// their values come from, with their standard errors, and the ramp.
InversionData InversionDataOf(const Sounding& sounding);

// The soundings of a line's points from the gate values given (one row per point, as the
// preprocessing has them, hand-edited or not; gateTimes holds count + 1 times), and what the
// inversion takes of each. A point without values or whose sounding cannot be made gets an
// empty sounding and no data.
std::vector<InversionData> SoundingsOfValues(const SurveyLine& line, int32_t sampleInterval,
                                             const std::vector<int32_t>& gateTimes,
                                             const std::vector<std::vector<float>>& gateValues,
                                             const SoundingSettings& sounding,
                                             std::vector<Sounding>& soundings);

struct LineInversion {
    GateProblem problem = GateProblem::None;
    std::vector<int> pointNumbers; // of the line, in its order
    InvertedLine inverted;         // one point per point of the line
};

// The line's soundings at the gates the preprocessing computes for it, inverted as the
// settings say (their space and loops are the sounding settings').
LineInversion InvertLine(const SurveyLine& line, int32_t sampleInterval, const GateSettings& gates,
                         const SoundingSettings& sounding, InversionSettings settings,
                         const std::function<bool()>& cancelled = {},
                         const std::function<void(double)>& progress = {});

// The model CSV "point,top_m,bottom_m,rho_ohmm,above_doi", one row per layer of each inverted
// point (bottom empty for the last layer; above_doi 1 where the layer's middle, or the last
// layer's top, lies above the point's depth of investigation); with `line`, a first column
// "line" for tables of several lines.
std::string InvertedModelCsv(const LineInversion& inversion, bool withHeader,
                             const int* line = nullptr);

// The section data file of an inversion: x along the line (the point's number times the
// spacing, as in the relative section), y the depth of each layer's middle negated (the last
// layer at its top plus the layer above's thickness), z the resistivity in ohm-m; points
// without a model are left out.
Result WriteInvertedSection(const std::string& file, const LineInversion& inversion,
                            double spacing);

// The depth of investigation as a Surfer boundary file (one open polyline): (x, -doi) of every
// point with a model, x as WriteInvertedSection places it.
Result WriteDepthOfInvestigationLine(const std::string& file, const LineInversion& inversion,
                                     double spacing);

// The inverted section in the advance fan: each selected direction of the settings takes the
// next point of the line, as the relative fan does, its layers at cos(theta) depth,
// sin(theta) depth (the depth of each layer's middle as WriteInvertedSection takes it), the
// resistivity in ohm-m. Sets the fan's start and end angles. Refuses directions that make no
// fan and fewer than two directions with a model.
Result WriteInvertedFanSection(const std::string& file, const LineInversion& inversion,
                               SectionSettings& settings);

// The depth of investigation in the fan: the point at that depth on each direction that has a
// model, in the directions' order.
Result WriteFanDepthOfInvestigationLine(const std::string& file, const LineInversion& inversion,
                                        const SectionSettings& settings);

// The colour limits an inverted section is drawn with unless the user fixes them: the 3rd and
// 97th percentiles of the resistivities its section file holds (linear between the sorted
// values), spread to a factor of 2 around them when they are equal; none without a model.
std::optional<ColourLimits> InvertedColourLimits(const LineInversion& inversion);

// The files an inverted line is drawn from, and the script that draws them.
struct InvertedSectionFiles {
    Result result;          // Refused (with the reason) or Failed (with the file) stops here
    std::string doiFile;    // the depth-of-investigation line beside the section file
    std::string scriptText; // for WriteScript, then RunScripter
};

// Writes the section file (along the line, `spacing` metres between points, or in the fan of
// `fan`, whose angles it sets) and its depth-of-investigation line, and makes the script that
// draws them between `limits` (the data's own, InvertedColourLimits, when none). Refuses paths
// the script cannot hold and limits that cannot colour a logarithmic scale before writing
// anything.
InvertedSectionFiles WriteInvertedSectionFiles(const std::string& sectionFile,
                                               const LineInversion& inversion, double spacing,
                                               SectionSettings* fan,
                                               std::optional<ColourLimits> limits = std::nullopt);

} // namespace orvex
