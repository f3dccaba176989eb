/*
 * Turns the bytes of a Surfer boundary file into the vertices of its first polyline.
 * ReadBoundaryLine reads the file under the section-data size cap and hands the bytes to
 * ParseBoundaryLine, which checks the head's count against the lines present before it reads any
 * vertex.
 */
#include "surfer/BoundaryLine.h"

#include "formats/SectionData.h"
#include "platform/FileBytes.h"
#include "surfer/ScripterScript.h"

#include <cmath>

namespace orvex {

std::optional<BoundaryLine> ParseBoundaryLine(std::string_view text) {
    std::vector<std::string_view> lines;
    // A trailing LF adds no empty last line, and a line's CR stays on it for ScriptNumber to trim;
    // empty bytes give an empty line, not none.
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        lines.push_back(text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    if (lines.empty()) {
        return BoundaryLine{};
    }
    // Example: "2,0\n1,2\n3,4" gives count 2 and vertices (1,2), (3,4); a count of 3 or 1.5 fails,
    // and any lines past the count are ignored.
    const auto count = ScriptNumber(lines[0].substr(0, lines[0].find(',')));
    if (!count || *count < 0 || *count != std::floor(*count) ||
        *count > static_cast<double>(lines.size() - 1)) {
        return std::nullopt;
    }
    BoundaryLine line;
    for (size_t i = 1; i <= static_cast<size_t>(*count); ++i) {
        const size_t comma = lines[i].find(',');
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        const auto x = ScriptNumber(lines[i].substr(0, comma));
        const auto y = ScriptNumber(lines[i].substr(comma + 1));
        if (!x || !y) {
            return std::nullopt;
        }
        line.push_back({*x, *y});
    }
    return line;
}

std::optional<BoundaryLine> ReadBoundaryLine(const std::filesystem::path& file) {
    const auto bytes = ReadWholeFile(file, kMaxSectionDataBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return ParseBoundaryLine(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace orvex
