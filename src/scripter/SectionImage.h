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

// The levels of an inverted section's bands: `bands` even steps from lo to hi (on the scale the
// grid holds, log10 of the resistivity on a logarithmic one), 8 to 20 of them, 8 per decade.
std::vector<double> InvertedLevels(double lo, double hi);

// Where the colour bar of an inverted section puts its values, in ohm-m: 1, 2 and 5 times the
// powers of ten between the limits; 1 to 9 times them when fewer than two of those fall inside,
// the powers of ten alone when more than twelve do; the limits themselves when nothing round
// lies between them.
std::vector<double> RoundResistivities(double min, double max);

// Draws the grid as a resistivity section: filled contour bands on a rainbow scale (blue low,
// red high) with their contour lines, the colour bar with its values, the script's title and
// axis titles, the same scale on both axes, white outside the data's hull (counter-clockwise
// corners in data units). An inverted section's grid holds log10 of the resistivity: its bands
// span the script's colour limits on that scale (values beyond them take the end colours), its
// colour bar is labelled in ohm-m at round values under the colour title, and the
// depth-of-investigation line (data units) is drawn dashed with everything beyond it (below it,
// or farther from the face in the fan) paled. Needs a QApplication. False with a message when a
// file cannot be written.
bool DrawSectionImage(const Grid& grid, const std::vector<PlanePoint>& hull,
                      const ScripterScript& script, const std::filesystem::path& png,
                      const std::filesystem::path& svg, std::string& error,
                      const std::vector<PlanePoint>& doiLine = {});

} // namespace orvex
