#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex {

// The vertices (x, y) of the first polyline of a Surfer boundary file: a head "count[,flag]",
// then "x,y" per vertex, numbers as a script writes them, LF or CR LF. None when the bytes are
// not that, or the file cannot be read or is larger than a section data file may be.
using BoundaryLine = std::vector<std::array<double, 2>>;
std::optional<BoundaryLine> ParseBoundaryLine(std::string_view bytes);
std::optional<BoundaryLine> ReadBoundaryLine(const std::filesystem::path& file);

} // namespace orvex
