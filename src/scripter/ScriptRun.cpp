/*
 * Runs a section script from start to finish: reads the script and its data file, grids the data
 * by kriging, writes the grid file, then draws the PNG and SVG images. For an inverted section on
 * a log scale, the values are gridded as log10. An optional depth-of-investigation line is read
 * before gridding. Each failure writes a single "Scripter: " message to err and returns 1, so no
 * later step runs.
 */
#include "ScriptRun.h"

#include "OffscreenQt.h"
#include "SectionImage.h"
#include "formats/SectionData.h"
#include "gridding/KrigingGrid.h"
#include "gridding/SurferGrid.h"
#include "platform/FileBytes.h"
#include "services/Messages.h"
#include "surfer/BoundaryLine.h"
#include "surfer/ScripterScript.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

namespace orvex {

namespace {

// Returns null when an application already exists, so the caller owns only an application it
// created here. argc and argv are static because QApplication keeps referring to them while it
// lives.
std::unique_ptr<QApplication> StartQt() {
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    PrepareOffscreenQt();
    static int argc = 1;
    static char name[] = "Scripter";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    QLocale::setDefault(QLocale::c()); // numbers on the axes as "1250.5" everywhere
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    return app;
}

} // namespace

int RunSectionScript(const std::filesystem::path& scriptFile, std::ostream& err) {
    const ScripterScriptRead read = ReadScripterScript(scriptFile);
    if (!read.script) {
        err << "Scripter: " << read.error << "\n";
        return 1;
    }
    const ScripterScript& script = *read.script;
    SectionDataRead data = ReadSectionData(script.dataFile);
    if (!data.error.empty()) {
        err << "Scripter: " << data.error << " (" << script.dataFile << ")\n";
        return 1;
    }
    // An inverted section is gridded on the scale it is coloured on: log10 of the resistivity.
    if (script.Inverted() && script.logScale) {
        for (DataPoint& p : data.points) {
            // The negated test also rejects NaN, not only zero and negatives, since none of these
            // has a finite log10.
            if (!(p.z > 0.0)) {
                err << "Scripter: " << text::kLogValueNotPositive << " (" << script.dataFile
                    << ")\n";
                return 1;
            }
            p.z = std::log10(p.z);
        }
    }
    std::vector<PlanePoint> doiLine;
    if (script.Inverted() && !script.doiFile.empty()) {
        auto read = ReadBoundaryLine(script.doiFile);
        if (!read) {
            std::error_code ec;
            err << "Scripter: "
                << (std::filesystem::is_regular_file(script.doiFile, ec) ? text::kDoiFileInvalid
                                                                         : text::kDoiFileUnreadable)
                << script.doiFile << "\n";
            return 1;
        }
        for (const auto& [x, y] : *read) {
            doiLine.push_back({x, y});
        }
    }
    const GridResult gridded = KrigingGrid(data.points);
    if (!gridded.grid) {
        err << "Scripter: " << gridded.message << " (" << script.dataFile << ")\n";
        return 1;
    }
    if (!WriteDsaaFile(script.GridFile(), *gridded.grid)) {
        err << "Scripter: 无法写入网格文件: " << script.GridFile().string() << "\n";
        return 1;
    }
    // Coincident points are merged before the hull is taken, and that hull is the outline the
    // drawing is clipped to.
    const std::vector<PlanePoint> hull = ConvexHull(MergeCoincident(data.points));
    // Held until return, so the application outlives every drawing call.
    const std::unique_ptr<QApplication> app = StartQt();
    std::string error;
    if (!DrawSectionImage(*gridded.grid, hull, script, script.PngFile(), script.SvgFile(), error,
                          doiLine)) {
        err << "Scripter: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace orvex
