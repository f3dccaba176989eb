#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// One value of a section data file: position and relative resistivity.
struct DataPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct SectionDataRead {
    std::vector<DataPoint> points;
    std::string error;   // empty when the whole file was read
    int64_t badLine = 0; // 1-based number of the line that is not "x y z", or 0
};

// Larger section files are refused rather than gridded: half a million values, far beyond any line
// of any survey.
inline constexpr int64_t kMaxSectionDataBytes = 16LL << 20;

// "x y z" lines separated by any blanks, LF or CR LF line ends; blank lines are skipped. A line
// whose first three fields are not finite numbers stops the reading with its number.
SectionDataRead ParseSectionData(std::string_view text);
SectionDataRead ReadSectionData(const std::filesystem::path& file);

} // namespace orvex
