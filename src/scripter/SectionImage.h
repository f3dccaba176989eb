#pragma once

#include "gridding/KrigingGrid.h"
#include "surfer/ScripterScript.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvex {

// The contour levels of a section: evenly spaced at a round step (1, 2, 2.5 or 5 times a power
// of ten), from at or below the lowest value to at or above the highest, at most 20 bands.
std::vector<double> ContourLevels(double zlo, double zhi);

// Draws the grid as a resistivity section: filled contour bands on a rainbow scale (blue low,
// red high) with their contour lines, the colour bar with its values, the script's title and
// axis titles, the same scale on both axes, white outside the data's hull (counter-clockwise
// corners in data units). Needs a QApplication. False with a message when a file cannot be
// written.
bool DrawSectionImage(const Grid& grid, const std::vector<PlanePoint>& hull,
                      const ScripterScript& script, const std::filesystem::path& png,
                      const std::filesystem::path& svg, std::string& error);

} // namespace orvex
