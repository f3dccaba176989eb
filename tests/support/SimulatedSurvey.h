#pragma once

#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <filesystem>
#include <string>

namespace orvex::test {

// Two lines of points 3, 5, 7, 9 and 11, one measurement each, written as a project; the
// simulator's message when it could not be written, else empty.
inline std::string WriteTwoLineSurvey(const std::filesystem::path& projectFile) {
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 5;
    o.firstPoint = 3;
    o.pointStep = 2;
    o.measurements = 1;
    SurveyStore simulated;
    SimulateSurvey(o, simulated);
    return WriteSimulatedProject(projectFile, simulated, o);
}

} // namespace orvex::test
