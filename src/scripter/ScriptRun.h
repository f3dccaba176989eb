#pragma once

#include <filesystem>
#include <ostream>

namespace orvex {

// Does what a section script asks of Surfer: grids its data file by kriging into
// BaseName.grd and draws the section as BaseName.png and BaseName.svg. Returns the exit status:
// 0, or 1 after a message on `err` for a script or data file it cannot use or a file it cannot
// write. Starts Qt (offscreen unless QT_QPA_PLATFORM says otherwise) only to draw, when no
// application runs yet.
int RunSectionScript(const std::filesystem::path& script, std::ostream& err);

} // namespace orvex
