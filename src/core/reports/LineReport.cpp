/*
 * Builds the report of one line. InvertLineValues makes and inverts the soundings, ReportPoints
 * turns them into table rows and decay curves, and RunLineReport drives the job: it writes and
 * draws the relative section, inverts, writes and draws the inverted section, then hands the
 * LineReport to a ReportWriter. Progress is told at 0.1 after the relative image, from 0.1 to 0.85
 * during the inversion, at 0.95 after the inverted image and at 1.0 once written. Cancellation is
 * asked between the steps. All files are made in a WorkFolder that goes when RunLineReport
 * returns, whichever return it takes.
 */
#include "reports/LineReport.h"

#include "platform/Platform.h"
#include "sections/SectionFiles.h"
#include "services/Messages.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <cstdio>

namespace orvex {

LineInversion InvertLineValues(const SurveyLine& line, int32_t sampleInterval,
                               const std::vector<int32_t>& gateTimes,
                               const std::vector<std::vector<float>>& gateValues,
                               const SoundingSettings& sounding, InversionSettings settings,
                               std::vector<Sounding>& soundings,
                               const std::function<bool()>& cancelled,
                               const std::function<void(double)>& progress) {
    LineInversion result;
    // Point numbers come from every point of the line, so row p of the report is point p of the
    // line, even when there are fewer models or soundings.
    for (const auto& point : line.points) {
        result.pointNumbers.push_back(point->pointNumber);
    }
    const std::vector<InversionData> data =
        SoundingsOfValues(line, sampleInterval, gateTimes, gateValues, sounding, soundings);
    // The settings are a copy; the space and loops are replaced by those of the soundings, so the
    // inversion uses the same geometry whatever the caller passed.
    settings.space = sounding.space;
    settings.loops = sounding.loops;
    result.inverted = InvertSoundings(data, settings, cancelled, progress);
    return result;
}

std::vector<ReportPoint> ReportPoints(const LineInversion& inversion,
                                      const std::vector<Sounding>& soundings) {
    std::vector<ReportPoint> points;
    for (size_t p = 0; p < inversion.pointNumbers.size(); ++p) {
        ReportPoint point;
        point.number = inversion.pointNumbers[p];
        // A point past the end of the models keeps the defaults: not inverted, misfit and depth 0.
        if (p < inversion.inverted.points.size()) {
            const InvertedPoint& model = inversion.inverted.points[p];
            // A model counts only when it has layers; a point with no usable gate comes back with
            // none.
            point.inverted = !model.logResistivity.empty();
            point.misfit = model.misfit;
            point.doi = model.doi;
        }
        if (p < soundings.size()) {
            const Sounding& sounding = soundings[p];
            point.rampMicroseconds = sounding.rampMicroseconds;
            point.rampMeasured = sounding.rampMeasured;
            for (const SoundingGate& g : sounding.gates) {
                // What the inversion takes (InversionDataOf) is what counts as usable.
                const bool usable = g.flag == GateFlag::Ok && g.sampleTime > 0.0;
                point.usableGates += usable ? 1 : 0;
                // Every gate is drawn, usable or not; only the usable ones raise usableGates.
                point.gates.push_back({g.sampleTime, g.value, g.standardError, usable});
            }
        }
        points.push_back(std::move(point));
    }
    return points;
}

InversionSettings DefaultReportInversion() {
    InversionSettings settings;
    // Only the lateral tie is changed from a default-constructed InversionSettings.
    settings.lateral = 0.3;
    return settings;
}

std::string ReportDate() {
    const SystemTime t = LocalSystemTime();
    // 32 bytes hold "YYYY-MM-DD HH:MM" with room to spare; snprintf truncates rather than
    // overruns.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return text;
}

namespace {

// A folder of the job's own that goes with it, whatever way the job ends.
class WorkFolder {
public:
    // An empty path means no folder was made; RunLineReport refuses it, and the destructor then
    // removes nothing.
    WorkFolder() : path_(MakeTemporaryFolder("orvex-report-")) {}
    ~WorkFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            // The error_code overload keeps the destructor from throwing, and a folder that cannot
            // be removed is left behind.
            std::filesystem::remove_all(path_, ec);
        }
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes the script of a section beside its data and runs the renderer on it; the image it
// drew, or a failure (already told to the user when the detail is empty).
Result DrawSection(const std::filesystem::path& folder, const std::string& script,
                   const std::filesystem::path& dataFile, const std::string& surferPath,
                   UiServices& ui, std::string& programSurferPath, std::filesystem::path& image) {
    // Both sections use the same script name in the same folder, so the second draw overwrites the
    // first script.
    const std::filesystem::path scriptFile = folder / "__tempScript.bas";
    if (!WriteScript(scriptFile, script, ui) ||
        !RunScripter(surferPath, scriptFile, ui, programSurferPath)) {
        // The detail is empty because the script writer or the renderer has already told the user.
        return {ResultCode::Failed, ""};
    }
    // The renderer is expected to leave a PNG beside the data file: relative.dat gives
    // relative.png.
    image = std::filesystem::path(dataFile).replace_extension(".png");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(image, ec)) {
        // A contouring program that saves a plot file instead draws nothing the report can show.
        return {ResultCode::Failed, text::kReportNoImage + image.string()};
    }
    return {};
}

} // namespace

Result RunLineReport(const LineReportJob& job, const std::filesystem::path& file,
                     const std::string& surferPath, ReportWriter& writer, UiServices& ui,
                     std::string& programSurferPath, const std::function<bool()>& cancelled,
                     const std::function<void(double)>& progress) {
    // A missing callback counts as never cancelled.
    const auto stopped = [&] { return cancelled && cancelled(); };
    const auto tell = [&](double fraction) {
        if (progress) {
            progress(fraction);
        }
    };
    // gateTimes holds count + 1 times, so fewer than two means not one gate.
    if (!job.line || job.gateTimes.size() < 2) {
        return {ResultCode::Refused, text::kNoGateData};
    }
    // Made before any step, so every return below removes the folder and what the renderer wrote
    // in it.
    const WorkFolder work;
    if (work.path().empty()) {
        return {ResultCode::Failed, text::kReportNoWorkFolder};
    }
    LineReport report;
    report.projectName = job.projectName;
    report.lineNumber = job.line->lineNumber;
    report.date = job.date.empty() ? ReportDate() : job.date;
    report.gates = job.gates;
    // The report keeps only the count gate start times and drops the last of the count + 1: 11
    // times give 10.
    report.gateTimes.assign(job.gateTimes.begin(), job.gateTimes.end() - 1);
    report.sounding = job.sounding;
    report.inversion = job.inversion;

    // The relative section, as the roof/floor export writes and draws it.
    TypedSectionFields typed;
    typed.transmitterSide = job.sounding.loops.transmitterSide;
    typed.transmitterTurns = job.sounding.loops.transmitterTurns;
    typed.receiverSide = job.sounding.loops.receiverSide;
    typed.receiverTurns = job.sounding.loops.receiverTurns;
    typed.pointSpacing = job.pointSpacing;
    typed.depthCoefficient = job.depthCoefficient;
    SectionSettings relative;
    // Going through ApplyTypedFields makes the areas, spacing and coefficient round exactly as if
    // they had been typed into the roof/floor dialog.
    ApplyTypedFields(typed, relative);
    relative.sectionFile = (work.path() / "relative.dat").string();
    const SectionInput input{job.line, job.gateValues, job.gateTimes, job.gates.count};
    // A refusal or failure of the section file is returned unchanged, with its own detail.
    if (Result written = WriteRoofFloorSection(input, relative); written.code != ResultCode::Done) {
        return written;
    }
    if (stopped()) {
        return {ResultCode::Cancelled, ""};
    }
    if (Result drawn =
            DrawSection(work.path(), RoofFloorScript(relative.sectionFile), relative.sectionFile,
                        surferPath, ui, programSurferPath, report.relativeImage);
        drawn.code != ResultCode::Done) {
        return drawn;
    }
    tell(0.1);
    if (stopped()) {
        return {ResultCode::Cancelled, ""};
    }

    // The inversion of the same gate values.
    std::vector<Sounding> soundings;
    // The inversion's own fraction is mapped onto 0.1 to 0.85: halfway, 0.5, is told as 0.475.
    const LineInversion inversion = InvertLineValues(
        *job.line, job.sampleInterval, job.gateTimes, job.gateValues, job.sounding, job.inversion,
        soundings, cancelled, [&](double f) { tell(0.1 + 0.75 * f); });
    // The inversion's cancelled flag covers a cancel inside it; stopped() covers one that came
    // just after.
    if (inversion.inverted.cancelled || stopped()) {
        return {ResultCode::Cancelled, ""};
    }
    report.points = ReportPoints(inversion, soundings);
    tell(0.85);
    if (stopped()) {
        return {ResultCode::Cancelled, ""};
    }

    // The inverted section as orvex-cli invert --render draws it: the section in ohm-m along the
    // line, its depth-of-investigation line, between the colour limits given or its own.
    const std::string inverted = (work.path() / "inverted.dat").string();
    const InvertedSectionFiles files =
        WriteInvertedSectionFiles(inverted, inversion, job.pointSpacing, nullptr, job.colourLimits);
    if (files.result.code != ResultCode::Done) {
        return files.result;
    }
    if (Result drawn = DrawSection(work.path(), files.scriptText, inverted, surferPath, ui,
                                   programSurferPath, report.invertedImage);
        drawn.code != ResultCode::Done) {
        return drawn;
    }
    tell(0.95);
    if (stopped()) {
        return {ResultCode::Cancelled, ""};
    }
    // 1.0 is told only when the writer succeeds; any other result goes back as it is.
    Result written = writer.Write(report, file);
    if (written.code == ResultCode::Done) {
        tell(1.0);
    }
    return written;
}

} // namespace orvex
