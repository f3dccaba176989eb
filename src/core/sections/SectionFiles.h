#pragma once

#include "platform/Result.h"
#include "sections/SectionComputation.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

struct SurveyLine;

// The gate values of one line as the preprocessing left them.
struct SectionInput {
    const SurveyLine* line = nullptr;
    std::vector<std::vector<float>> gateValues; // one row per point of the line
    std::vector<int32_t> gateTimes;
    int32_t gateCount = 0;
};

// "<project>_线%04d_顶底板_<start>_<end>.dat" and "..._超前探_..."
std::string RoofFloorFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                              int32_t end);
std::string AdvanceFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                            int32_t end);
// "<project>_线%04d_反演_<start>_<end>.dat" and "..._超前探反演_...": the inverted section
// along the line and in the advance fan.
std::string InvertedFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                             int32_t end);
std::string InvertedFanFileName(const std::string& projectName, int32_t lineNumber, int32_t start,
                                int32_t end);
// The data file's name with ".bln" in place of its extension.
std::string BoundaryFileName(const std::string& dataFile);
// The depth-of-investigation line beside an inverted section's data file: its name with
// "_doi.bln" in place of its extension (after the name's last "/"), or added to it.
std::string DepthOfInvestigationFileName(const std::string& dataFile);

// Writes "x y z" rows with the format given, each value a finite number (refused otherwise).
using SectionRows = std::vector<std::array<double, 3>>;
Result WriteSectionRows(const std::string& file, const SectionRows& rows, const char* format);

// The roof/floor section: distance along the line (point number x spacing), minus the depth,
// and the relative resistivity of every point and gate.
Result WriteRoofFloorSection(const SectionInput& input, SectionSettings& settings);

// The advance fan: the points laid out on the selected directions from the face, lateral and
// ahead distances and the relative resistivity; sets the fan's start and end angles.
Result WriteAdvanceSection(const SectionInput& input, SectionSettings& settings);

} // namespace orvex
