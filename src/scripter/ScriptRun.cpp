#include "ScriptRun.h"

#include "SectionImage.h"
#include "formats/SectionData.h"
#include "gridding/KrigingGrid.h"
#include "gridding/SurferGrid.h"
#include "surfer/ScripterScript.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <memory>

namespace orvex {

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt's notes about the session it runs in (no runtime folder and the like) are no concern of
// whoever reads this program's messages.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith("QStandardPaths:")) {
        return;
    }
    if (qtHandler) {
        qtHandler(type, context, message);
    }
}

std::unique_ptr<QApplication> StartQt() {
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    // It never shows a window: drawing offscreen needs no display and comes out the same on
    // every machine.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qtHandler = qInstallMessageHandler(QuietHandler);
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
    const SectionDataRead data = ReadSectionData(script.dataFile);
    if (!data.error.empty()) {
        err << "Scripter: " << data.error << " (" << script.dataFile << ")\n";
        return 1;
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
    const std::vector<PlanePoint> hull = ConvexHull(MergeCoincident(data.points));
    const std::unique_ptr<QApplication> app = StartQt();
    std::string error;
    if (!DrawSectionImage(*gridded.grid, hull, script, script.PngFile(), script.SvgFile(), error)) {
        err << "Scripter: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace orvex
