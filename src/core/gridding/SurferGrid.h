#pragma once

#include "gridding/KrigingGrid.h"

#include <filesystem>
#include <string>

namespace orvex {

// The grid as a Surfer ASCII grid (DSAA), as Surfer, GMT and GDAL read it:
//   DSAA
//   nx ny
//   xlo xhi
//   ylo yhi
//   zlo zhi          (over the nodes that are not blank)
// then one line per row from ylo upwards, the values separated by single blanks, blank nodes
// as 1.70141e+38. Numbers have up to ten significant digits ("%.10g" in the C locale, whatever
// the process's locale); lines end with LF.
std::string DsaaText(const Grid& grid);

// False when the file cannot be written.
bool WriteDsaaFile(const std::filesystem::path& file, const Grid& grid);

} // namespace orvex
