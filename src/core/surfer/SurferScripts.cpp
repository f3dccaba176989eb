/*
 * Builds the Basic scripts that Scripter runs to grid and draw sections, writes them in GBK, and
 * runs Scripter from beside a located Surfer. Each script is put together from fixed line tables,
 * and only lines holding a printf conversion go through snprintf, so a '%' on any other line stays
 * literal. Paths go into the text as they are, which is why ScriptPathProblem refuses any that
 * would break a Basic string.
 */
#include "surfer/SurferScripts.h"

#include "platform/ContouringProgramPlaces.h"
#include "platform/FileBytes.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "surfer/SurferScriptLines.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace orvex {

namespace {

std::string Filled(const char* format, const std::string& text) {
    // With one %s and nothing else to convert, the output is the format less those two characters
    // plus the text, so this size leaves room for the NUL.
    std::vector<char> out(std::strlen(format) + text.size() + 1);
    std::snprintf(out.data(), out.size(), format, text.c_str());
    return out.data();
}

std::string Filled(const char* format, double value) {
    char out[128];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// A file that opens for reading; a folder opens too on this system, but is no program or script.
bool Readable(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        return false;
    }
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

} // namespace

fs::path TempScriptPath(const fs::path& dataFolder) {
    return dataFolder.parent_path() / "__tempScript.bas";
}

std::string RoofFloorScript(const std::string& sectionFile) {
    std::string text;
    for (const char* line : scripts::kRoofFloor) {
        text +=
            std::string(line).find("%s") != std::string::npos ? Filled(line, sectionFile) : line;
    }
    return text;
}

std::string AdvanceScript(const std::string& sectionFile, float fanStartAngle, float fanEndAngle) {
    std::string text;
    // The advance script uses the roof-floor script's first 16 lines as its head and then the
    // advance tail.
    for (size_t i = 0; i < 16; ++i) {
        const char* line = scripts::kRoofFloor[i];
        text +=
            std::string(line).find("%s") != std::string::npos ? Filled(line, sectionFile) : line;
    }
    int angle = 0;
    for (const char* line : scripts::kAdvanceTail) {
        if (std::string(line).find("%.0f") != std::string::npos) {
            // The first %.0f line in the tail takes the start angle and every later one the end
            // angle; %.0f rounds to whole degrees, so 30.6 is written as 31.
            text += Filled(line, static_cast<double>(angle++ == 0 ? fanStartAngle : fanEndAngle));
        } else {
            text += line;
        }
    }
    return text;
}

std::string ColourLimitsProblem(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return text::kColourLimitsNotNumbers;
    }
    // Example: (0, 10) is reported as not positive and (5, 5) as out of order; the tests are
    // ordered so that the first rule broken is the one named.
    if (!(min > 0.0) || !(max > 0.0)) {
        return text::kColourLimitsNotPositive;
    }
    if (!(min < max)) {
        return text::kColourLimitsOrder;
    }
    return {};
}

std::string InvertedSectionScript(const std::string& sectionFile, const std::string& doiFile,
                                  ColourLimits limits, std::optional<FanAngles> fan) {
    std::string text;
    int strings = 0, numbers = 0;
    for (const char* line : scripts::kInvertedHead) {
        const std::string l(line);
        if (l.find("%s") != std::string::npos) {
            // In the head the first %s line takes the section file and later ones the DOI file;
            // the first %.9g line takes the lower limit and later ones the upper, to nine
            // significant digits.
            text += Filled(line, strings++ == 0 ? sectionFile : doiFile);
        } else if (l.find("%.9g") != std::string::npos) {
            text += Filled(line, numbers++ == 0 ? limits.min : limits.max);
        } else {
            text += l;
        }
    }
    if (fan) {
        // The advance script's masks of the fan's rim, up to where it colours the map.
        bool masking = false;
        int angle = 0;
        for (const char* line : scripts::kAdvanceTail) {
            const std::string l(line);
            // rfind(x, 0) == 0 tests for a prefix. Lines are copied from the first one starting
            // Dim xmax, and copying stops before ContourMap.ShowColorScale, so the angles are
            // counted only among the copied lines.
            masking = masking || l.rfind("Dim xmax", 0) == 0;
            if (l.rfind("ContourMap.ShowColorScale", 0) == 0) {
                break;
            }
            if (!masking) {
                continue;
            }
            text += l.find("%.0f") != std::string::npos
                        ? Filled(line, static_cast<double>(angle++ == 0 ? fan->start : fan->end))
                        : l;
        }
    }
    for (const char* line : scripts::kInvertedTail) {
        // Each %s line of the tail takes the depth axis title, one text for an advance fan and
        // another for a vertical section.
        text += std::string(line).find("%s") != std::string::npos
                    ? Filled(line, std::string(fan ? "超前深度/m" : "垂直深度/m"))
                    : line;
    }
    return text;
}

std::string ScriptPathProblem(const std::string& path) {
    if (path.find_first_of("\"\r\n") == std::string::npos && GbkCanHold(path)) {
        return {};
    }
    return text::kScriptPathRefused + path;
}

bool WriteScript(const fs::path& file, const std::string& text, UiServices& ui) {
    const std::string gbk = Utf8ToGbk(text);
    // The failure is shown to the user here, so a caller only has to act on the false.
    if (!WriteFileDurably(file, std::vector<uint8_t>(gbk.begin(), gbk.end()))) {
        ui.ShowMessage(text::kScriptWriteFailed, text::kAppName, MessageButtons::Ok);
        return false;
    }
    return true;
}

std::vector<SurferProbe> SurferProbes() {
    return ContouringProgramPlaces();
}

bool FindSurfer(std::string& surferPath, const std::vector<SurferProbe>& probes) {
    // A path already set is kept when it opens. Otherwise the first probe whose probe file opens
    // sets surferPath to that place's program path, which need not be the probe file.
    if (!surferPath.empty() && Readable(surferPath)) {
        return true;
    }
    for (const SurferProbe& p : probes) {
        if (Readable(p.probe)) {
            surferPath = p.program.string();
            return true;
        }
    }
    return false;
}

fs::path ScripterPath(const std::string& surferPath) {
    return fs::path(surferPath).parent_path() / "Scripter" / ScripterFileName();
}

bool RunScripter(const std::string& surferPath, const fs::path& script, UiServices& ui,
                 std::string& programSurferPath) {
    const fs::path scripter = ScripterPath(surferPath);
    // An empty surferPath would give a relative Scripter path looked up from the current folder,
    // so it is refused outright.
    if (surferPath.empty() || !Readable(scripter)) {
        ui.ShowMessage(text::kSurferPathBroken, text::kAppName, MessageButtons::Ok);
        return false;
    }
    if (!Readable(script)) {
        ui.ShowMessage(text::kScriptMissing, text::kAppName, MessageButtons::Ok);
        return false;
    }
    // This is set before the run, so it keeps the path even when the script then fails.
    programSurferPath = surferPath;
    // Started directly with its arguments, never through a shell, from its own folder.
    std::string reason;
    const int status =
        RunAndWait(scripter, {"-x", script.string()}, scripter.parent_path(), &reason);
    if (status != 0) {
        // Trailing line ends are cut from Scripter's message before it follows the status number
        // in the dialog.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
            reason.pop_back();
        }
        char code[64];
        std::snprintf(code, sizeof code, "%d", status);
        ui.ShowMessage(text::kScripterFailed + std::string(code) + "）：\n" + reason,
                       text::kAppName, MessageButtons::Ok);
        return false;
    }
    return true;
}

std::optional<std::string> BrowseSurfer(UiServices& ui) {
    const ProgramChooser chooser = ContouringProgramChooser();
    return ui.ChooseOpenFile({"", chooser.filter, chooser.name, ""});
}

void DeleteTempScript(const fs::path& script) {
    std::error_code ec;
    // The error_code overload keeps a missing or undeletable file from throwing, and its failure
    // is ignored.
    fs::remove(script, ec);
}

} // namespace orvex
