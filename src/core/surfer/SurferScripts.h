#pragma once

#include "platform/ContouringProgramPlaces.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class UiServices;

// "__tempScript.bas" in the folder of the project file (the data folder's parent).
std::filesystem::path TempScriptPath(const std::filesystem::path& dataFolder);

// The script texts, UTF-8, CR LF after every line.
std::string RoofFloorScript(const std::string& sectionFile);
std::string AdvanceScript(const std::string& sectionFile, float fanStartAngle, float fanEndAngle);

// The resistivities the colours of an inverted section span, ohm-m.
struct ColourLimits {
    double min = 0.0;
    double max = 0.0;
};

// Why limits cannot colour a logarithmic scale (not numbers, 0 or below, the lower not below
// the upper), or empty when they can.
std::string ColourLimitsProblem(double min, double max);

// The fan's start and end angles, degrees, as the advance script takes them.
struct FanAngles {
    float start = 0.0f;
    float end = 0.0f;
};

// The inverted section's script: the data in ohm-m gridded and drawn on a logarithmic colour
// scale between the limits, the depth-of-investigation line (a Surfer boundary file; none when
// empty) laid over it; with fan angles, masked to the advance fan as the advance script does.
std::string InvertedSectionScript(const std::string& sectionFile, const std::string& doiFile,
                                  ColourLimits limits, std::optional<FanAngles> fan = std::nullopt);

// Why a file path cannot go into a script (a double quote or a line end would end its string,
// a character GBK cannot encode would name another file), or empty when it can.
std::string ScriptPathProblem(const std::string& path);

// Writes a script in GBK; shows "生成脚本文件错误" and returns false when it cannot.
[[nodiscard]] bool WriteScript(const std::filesystem::path& file, const std::string& text,
                               UiServices& ui);

// Where Surfer may be installed on this platform: for each place, the file to look for and
// the program path it stands for.
using SurferProbe = InstallPlace;
std::vector<SurferProbe> SurferProbes();

// Keeps a surferPath that names a file, or takes the first standard place that holds Surfer.
bool FindSurfer(std::string& surferPath, const std::vector<SurferProbe>& probes = SurferProbes());

// The Scripter beside Surfer: "<Surfer's folder>/Scripter/Scripter(.exe)".
std::filesystem::path ScripterPath(const std::string& surferPath);

// Runs Scripter on the script from Scripter's folder and waits; reports a missing Scripter or
// script, and a run that did not end with status 0 with what Scripter said on its standard
// error. Once Scripter is found, the program-wide Surfer path takes the one used.
[[nodiscard]] bool RunScripter(const std::string& surferPath, const std::filesystem::path& script,
                               UiServices& ui, std::string& programSurferPath);

// Asks for Surfer's program; none when the user cancelled.
std::optional<std::string> BrowseSurfer(UiServices& ui);

void DeleteTempScript(const std::filesystem::path& script);

} // namespace orvex
