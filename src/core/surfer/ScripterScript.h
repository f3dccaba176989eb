#pragma once

#include "surfer/SurferScripts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

enum class SectionKind { RoofFloor, Advance };

// What a section script asks of Surfer: the data file to grid, the kind of section and the
// titles of the map. Texts are UTF-8 (the script itself is GBK).
struct ScripterScript {
    SectionKind kind = SectionKind::RoofFloor;
    std::string dataFile;                    // InFile
    std::string baseName;                    // InFile up to its last ".", as the script computes it
    double startAngle = 0.0, endAngle = 0.0; // sAngle, eAngle of the advance fan, degrees
    std::string xTitle;                      // Axes(1)
    std::string title;                       // Axes(2): the image title
    std::string yTitle;                      // Axes(3)
    // An inverted section's: the colours span the limits (cMin, cMax), on a logarithmic scale
    // with LogScale; the colour bar's title; the depth-of-investigation line (DoiFile, a Surfer
    // boundary file; none when empty).
    std::optional<ColourLimits> colourLimits;
    bool logScale = false;
    std::string colourTitle;
    std::string doiFile;

    bool Inverted() const { return colourLimits.has_value(); }

    std::filesystem::path GridFile() const { return baseName + ".grd"; }
    std::filesystem::path PngFile() const { return baseName + ".png"; }
    std::filesystem::path SvgFile() const { return baseName + ".svg"; }
};

struct ScripterScriptRead {
    std::optional<ScripterScript> script;
    std::string error; // why the script cannot be used, when there is none
};

// A number as a script or a boundary file writes it: blanks (and a line's CR) around it, a
// leading '+' allowed; none unless the rest is one finite number.
std::optional<double> ScriptNumber(std::string_view text);

// Larger than any script the program writes can be, whatever the length of its path.
inline constexpr size_t kMaxScriptBytes = 1 << 20;

// Reads a script from its bytes (GBK, CR LF or LF). It needs the data file; the advance kind is
// recognised by its angle lines, which must then hold numbers; an inverted section by its
// colour limits, which must both be there and fit a logarithmic scale (0 < cMin < cMax). Any
// bytes give a result.
ScripterScriptRead ParseScripterScript(std::string_view bytes);
ScripterScriptRead ReadScripterScript(const std::filesystem::path& file);

} // namespace orvex
