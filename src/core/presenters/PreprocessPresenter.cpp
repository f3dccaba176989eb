/*
 * Drives the preprocessing dialog. It loads a line's curves and gate values, lets the user change
 * the gate settings or drag gate values on two charts, keeps undo steps of those edits, and passes
 * the values on to section exports, an inversion run and a report. loadedCurves_, zeroIndices_,
 * workCurves_, computed_ and gateValues_ each hold one row per point, indexed like line_->points,
 * with pointIndex_ the selected row. computed_ keeps the values as computed and gateValues_ the
 * edited ones, which the restores reset and the undo steps rewrite. Loading a line or recomputing
 * the gates clears the steps, and changing line or closing first saves the edited values to the
 * line's gate cache.
 */
#include "presenters/PreprocessPresenter.h"

#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "gates/GateStatistics.h"
#include "gates/GateTimes.h"
#include "gates/LineGates.h"
#include "inversion/LineInversion.h"
#include "presenters/DialogValue.h"
#include "presenters/ProfileSettingsPresenter.h"
#include "reports/LineReport.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "signal/SignalProcessing.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace orvex {

namespace {

// snprintf cuts the text to 47 characters and always ends it with a null.
std::string Label(const char* format, int32_t number) {
    char text[48];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The upper chart's series indices, matching the order in which Start adds them.
constexpr int kCurveSeries = 0;
constexpr int kGateSeries = 1;

} // namespace

PreprocessPresenter::PreprocessPresenter(ProjectDocument& doc, UiServices& ui, PreprocessView& view,
                                         Chart& upper, Chart& lower, GateSettings settings,
                                         int32_t sampleInterval)
    : doc_(doc), ui_(ui), view_(view), upper_(upper), lower_(lower), settings_(settings),
      sampleInterval_(sampleInterval) {}

// The mouse handlers are members of this presenter, so the charts are detached from them before it
// is destroyed.
PreprocessPresenter::~PreprocessPresenter() {
    upper_.SetMouseListener(nullptr);
    lower_.SetMouseListener(nullptr);
}

std::filesystem::path PreprocessPresenter::DataFolder() const {
    return doc_.Location().DataFolder();
}

void PreprocessPresenter::SetSurfer(const std::filesystem::path& programFolder,
                                    std::string* programSurferPath) {
    programFolder_ = programFolder;
    programSurferPath_ = programSurferPath;
}

// The stored Surfer path is taken only when the program folder holds a settings file, and it is
// copied to the program-wide path as well. A Surfer that cannot be found only gives a message; the
// dialog still opens.
void PreprocessPresenter::Start() {
    if (programSurferPath_) {
        const std::string stored = ReadSurferPath(programFolder_);
        if (std::filesystem::exists(programFolder_ / kSettingsFileName)) {
            surferPath = stored;
            *programSurferPath_ = stored;
        }
        if (!FindSurfer(surferPath)) {
            ui_.ShowMessage(text::kSurferNotFound, text::kAppName, MessageButtons::Ok);
        }
    }
    upper_.RemoveAllSeries();
    upper_.AddLineSeries();
    upper_.SetSeriesColour(kCurveSeries, kBlue);
    upper_.AddLineSeries();
    upper_.SetSeriesColour(kGateSeries, kRed);
    upper_.SetPointMarkers(kGateSeries, true);
    upper_.SetHeader(text::kCurveTitle);
    upper_.SetAxisAutomatic(ChartAxis::Left);
    lower_.SetHeader(text::kProfileChartTitle);
    lower_.SetAxisLogarithmic(ChartAxis::Left, true);
    lower_.SetAxisAutomatic(ChartAxis::Left);
    upper_.SetMouseListener(&upperMouse_);
    lower_.SetMouseListener(&lowerMouse_);
    view_.SetUpperAxisText(text::kLinearAxes);
    ShowGateFields();

    std::vector<std::string> lines;
    for (const auto& line : doc_.store.lines) {
        lines.push_back(Label(text::kLineLabel, line->lineNumber));
    }
    view_.SetLineItems(lines, lines.empty() ? -1 : 0);
    // A project without lines disables the gate actions and returns before any line is loaded.
    if (doc_.store.lines.empty()) {
        view_.SetGateActionsEnabled(false);
        return;
    }
    LoadLine(doc_.store.lines.front().get());
}

void PreprocessPresenter::LoadLine(SurveyLine* line) {
    // The steps are forgotten first, since they hold rows of the line being left.
    ForgetSteps();
    line_ = line;
    pointIndex_ = 0;
    errorsPoint_ = -1; // the errors are computed again, also for a line at the same address
    OpenedLineGates opened;
    const GateProblem problem =
        OpenLineGates(*line, sampleInterval_, settings_, DataFolder(), true, opened);
    loadedCurves_ = std::move(opened.curves.curves);
    zeroIndices_ = std::move(opened.curves.zeroIndices);
    // workCurves_ is a separate copy that ComputeGates reads and the restores reset from
    // loadedCurves_.
    workCurves_ = loadedCurves_;
    FillPointTree();
    if (problem == GateProblem::None) {
        gateTimes_ = std::move(opened.computed.times);
        settings_ = opened.computed.settings;
        computed_ = std::move(opened.computed.values);
        gateValues_ = std::move(opened.values);
    } else {
        ShowGateProblem(problem);
        gateTimes_.clear();
        // On a problem, each point gets an empty row, so pointIndex_ stays a valid index into
        // computed_ and gateValues_ while HasGates-guarded code draws nothing.
        computed_.assign(line->points.size(), {});
        gateValues_ = computed_;
    }
    // A line with curves keeps its gate fields open, also when the settings do not fit it.
    view_.SetGateActionsEnabled(std::any_of(loadedCurves_.begin(), loadedCurves_.end(),
                                            [](const auto& curve) { return !curve.empty(); }));
    FillGateList();
    Redraw();
}

// CountOutOfRange is shown under the application caption, and every other problem under the
// preprocessing caption.
void PreprocessPresenter::ShowGateProblem(GateProblem problem) {
    if (problem == GateProblem::None || problem == GateProblem::NoCurves) {
        return; // nothing on this line to take gates from, and nothing to tell
    }
    ui_.ShowMessage(GateProblemText(problem),
                    problem == GateProblem::CountOutOfRange ? text::kAppName
                                                            : text::kPreprocessCaption,
                    MessageButtons::Ok);
}

// On failure nothing changes. On success the times, the settings as the computation returned them,
// and both computed_ and gateValues_ are replaced, so any hand edits are lost. DeleteGateCaches is
// then called for the project's store.
bool PreprocessPresenter::ComputeGates(const GateSettings& wanted) {
    LineGates gates;
    const GateProblem problem =
        ComputeLineGates(workCurves_, zeroIndices_, sampleInterval_, wanted, gates);
    if (problem != GateProblem::None) {
        ShowGateProblem(problem);
        return false;
    }
    gateTimes_ = std::move(gates.times);
    settings_ = gates.settings;
    computed_ = std::move(gates.values);
    gateValues_ = computed_;
    DeleteGateCaches(DataFolder(), doc_.store);
    ForgetSteps(); // the values they held are of other gates
    return true;
}

// An index outside the store is ignored. The line being left is saved to its cache before the next
// one loads.
void PreprocessPresenter::SelectLine(int index) {
    if (index < 0 || index >= doc_.store.lineCount()) {
        return;
    }
    SaveCache();
    LoadLine(doc_.store.lines[static_cast<size_t>(index)].get());
}

void PreprocessPresenter::SelectPoint(int position) {
    if (!line_ || position < 0 || position >= static_cast<int>(line_->points.size())) {
        return;
    }
    pointIndex_ = position;
    RedrawPointChart();
}

void PreprocessPresenter::ShowGateFields() {
    view_.SetGateFieldText(PreprocessView::GateStart, std::to_string(settings_.start));
    view_.SetGateFieldText(PreprocessView::GateEnd, std::to_string(settings_.end));
    view_.SetGateFieldText(PreprocessView::GateCount, std::to_string(settings_.count));
}

void PreprocessPresenter::ApplyGateSettings(const GateSettings& wanted) {
    if (!line_ || !ComputeGates(wanted)) {
        return; // the last valid setting stays in force
    }
    FillGateList();
    Redraw();
}

// A field that is not a whole number is refused; the setting in force stays.
void PreprocessPresenter::OnGateFieldCommitted(PreprocessView::Field) {
    // All three fields are parsed before any is used, so one bad field refuses the whole setting.
    GateSettings wanted;
    const auto start = ParseDialogInteger(view_.GateFieldText(PreprocessView::GateStart));
    const auto end = ParseDialogInteger(view_.GateFieldText(PreprocessView::GateEnd));
    const auto count = ParseDialogInteger(view_.GateFieldText(PreprocessView::GateCount));
    if (!start || !end || !count) {
        ui_.ShowMessage(text::kEnterInteger, text::kAppName, MessageButtons::Ok);
        return;
    }
    wanted.start = *start;
    wanted.end = *end;
    wanted.count = *count;
    ApplyGateSettings(wanted);
}

void PreprocessPresenter::OnGateUpDown(bool up) {
    // This starts from the setting in force and takes only a typed count, if it parses. The count
    // stays within 2..kMaxGateCount: a count of 2 with down stays 2.
    GateSettings wanted = settings_;
    if (const auto count = ParseDialogInteger(view_.GateFieldText(PreprocessView::GateCount))) {
        wanted.count = *count;
    }
    if (up && wanted.count < kMaxGateCount) {
        ++wanted.count;
    } else if (!up && wanted.count > 2) {
        --wanted.count;
    }
    // The arrows step the setting in force; the fields show it again, as typed text may differ.
    view_.SetGateFieldText(PreprocessView::GateStart, std::to_string(wanted.start));
    view_.SetGateFieldText(PreprocessView::GateEnd, std::to_string(wanted.end));
    view_.SetGateFieldText(PreprocessView::GateCount, std::to_string(wanted.count));
    ApplyGateSettings(wanted);
}

void PreprocessPresenter::FillGateList() {
    std::vector<std::string> items;
    // The list has one item fewer than gateTimes_: 11 times give 10 items.
    for (size_t j = 0; j + 1 < gateTimes_.size(); ++j) {
        items.push_back(GateListText(gateTimes_[j]));
    }
    view_.SetGateListItems(items);
}

void PreprocessPresenter::FillPointTree() {
    std::vector<std::string> points;
    for (const auto& point : line_->points) {
        points.push_back(Label(text::kPointLabel, point->pointNumber));
    }
    view_.SetPointItems(Label(text::kLineLabel, line_->lineNumber), points,
                        points.empty() ? -1 : 0);
}

// Draws the selected point's loaded curve from sample start/interval while the sample time is
// below end. Each sample s is read at curve[z+s] and plotted at s × interval. For example, start
// 100, interval 20, end 500 gives s from 5 to 24. Samples with a negative index are skipped.
void PreprocessPresenter::RedrawPointChart() {
    if (!line_) {
        return;
    }
    upper_.ClearSeries(kCurveSeries);
    upper_.ClearSeries(kGateSeries);
    if (line_->points.empty()) {
        upper_.SetHeader(text::kCurveTitle); // nothing of the line before stays
        return;
    }
    const size_t i = static_cast<size_t>(pointIndex_);
    upper_.SetHeader(Label(text::kPointCurveTitle, line_->points[i]->pointNumber));
    const std::vector<float>& curve = loadedCurves_[i];
    const int64_t n = static_cast<int64_t>(curve.size());
    const int64_t z = zeroIndices_[i];
    // The interval test guards the division, and a start past the curve's last sample time leaves
    // the curve empty.
    if (sampleInterval_ > 0 && settings_.start < n * sampleInterval_) {
        std::vector<double> xs, ys;
        for (int64_t s = settings_.start / sampleInterval_;
             s < n && z + s < n && s * sampleInterval_ < settings_.end; ++s) {
            if (s >= 0 && z + s >= 0) {
                xs.push_back(static_cast<double>(s * sampleInterval_));
                ys.push_back(curve[static_cast<size_t>(z + s)]);
            }
        }
        upper_.AddPoints(kCurveSeries, std::move(xs), std::move(ys));
    }
    const std::vector<float>& gates = gateValues_[i];
    // Bounded by both sizes, so an empty row, or one longer than the times, draws safely.
    for (size_t j = 0; j < gates.size() && j < gateTimes_.size(); ++j) {
        upper_.AddPoint(kGateSeries, gateTimes_[j], gates[j], kRed);
    }
    // Each gate's value with a bar of its standard error either side, where it stands now.
    const std::vector<double>& errors = GateErrors();
    // Bars are drawn only when there is one error per gate; otherwise the markers stand alone.
    if (!gates.empty() && errors.size() == gates.size()) {
        std::vector<double> xs, low, high;
        for (size_t j = 0; j < gates.size(); ++j) {
            xs.push_back(gateTimes_[j]);
            low.push_back(gates[j] - errors[j]);
            high.push_back(gates[j] + errors[j]);
        }
        upper_.SetErrorBars(kGateSeries, std::move(xs), std::move(low), std::move(high));
    }
}

// The errors are cached by line, point and gate times, and recomputed only when one of them
// changes. They come from the point's data, not from the edited values, so a drag moves the bars
// with the marker without changing their size. A reference to the member is returned.
const std::vector<double>& PreprocessPresenter::GateErrors() {
    if (errorsLine_ != line_ || errorsPoint_ != pointIndex_ || errorsTimes_ != gateTimes_) {
        errorsLine_ = line_;
        errorsPoint_ = pointIndex_;
        errorsTimes_ = gateTimes_;
        errors_.clear();
        if (line_ && pointIndex_ < static_cast<int>(line_->points.size()) && HasGates()) {
            errors_ = ComputeGateStatistics(*line_->points[static_cast<size_t>(pointIndex_)],
                                            gateTimes_, sampleInterval_)
                          .standardErrors;
        }
    }
    return errors_;
}

// Draws one series per gate index, each point's value for that gate against its point number. Only
// points with non-empty rows are drawn. lowerPositions_ maps a point's index within a series back
// to its point position, which the lower mouse handler relies on.
void PreprocessPresenter::RedrawLineChart() {
    if (!line_) {
        return;
    }
    lower_.SetHeader(Label(text::kProfileTitle, line_->lineNumber));
    lower_.RemoveAllSeries();
    lowerPositions_.clear();
    for (size_t p = 0; p < gateValues_.size(); ++p) {
        if (!gateValues_[p].empty()) {
            lowerPositions_.push_back(static_cast<int>(p));
        }
    }
    // Each drawn row is read at indices 0..settings_.count-1, and no series is added without
    // gates.
    for (int32_t j = 0; HasGates() && j < settings_.count; ++j) {
        const int series = lower_.AddLineSeries();
        lower_.SetSeriesColour(series, kRed);
        lower_.SetPointMarkers(series, true);
        for (int p : lowerPositions_) {
            lower_.AddPoint(series, line_->points[static_cast<size_t>(p)]->pointNumber,
                            gateValues_[static_cast<size_t>(p)][static_cast<size_t>(j)], kRed);
        }
    }
}

void PreprocessPresenter::Redraw() {
    RedrawPointChart();
    RedrawLineChart();
}

// Both axes of the upper chart switch together, and the view's text names the new scale.
void PreprocessPresenter::ToggleUpperAxes() {
    upperLog_ = !upperLog_;
    view_.SetUpperAxisText(upperLog_ ? text::kLogarithmicAxes : text::kLinearAxes);
    upper_.SetAxisLogarithmic(ChartAxis::Left, upperLog_);
    upper_.SetAxisLogarithmic(ChartAxis::Bottom, upperLog_);
}

void PreprocessPresenter::RestoreCurrent() {
    // The question is asked before the line is checked, so it appears even when there is nothing
    // to restore.
    if (ui_.ShowMessage(text::kRestoreCurrent, text::kPreprocessCaption,
                        MessageButtons::OkCancel) != MessageAnswer::Ok ||
        !line_ || line_->points.empty()) {
        return;
    }
    const size_t i = static_cast<size_t>(pointIndex_);
    // The undo step records only the gate row. The work curve is reset here as well, but no step
    // records it.
    std::vector<std::vector<float>> before{gateValues_[i]};
    workCurves_[i] = loadedCurves_[i];
    gateValues_[i] = computed_[i];
    PushGateStep(i, std::move(before));
    Redraw();
}

void PreprocessPresenter::RestoreAll() {
    if (ui_.ShowMessage(text::kRestoreAll, text::kPreprocessCaption, MessageButtons::OkCancel) !=
            MessageAnswer::Ok ||
        !line_) {
        return;
    }
    // The whole table is recorded as one step from row 0.
    std::vector<std::vector<float>> before = gateValues_;
    workCurves_ = loadedCurves_;
    gateValues_ = computed_;
    PushGateStep(0, std::move(before));
    Redraw();
}

// One step of the gate values: rows `first` onwards before and after it.
class PreprocessPresenter::GateValuesCommand : public UndoCommand {
public:
    // Holds a reference to the presenter, so it must not outlive it. Undo and redo write the saved
    // rows back through PutGateRows.
    GateValuesCommand(PreprocessPresenter& p, size_t first, std::vector<std::vector<float>> before,
                      std::vector<std::vector<float>> after)
        : p_(p), first_(first), before_(std::move(before)), after_(std::move(after)) {}
    void Undo() override { p_.PutGateRows(first_, before_); }
    void Redo() override { p_.PutGateRows(first_, after_); }

private:
    PreprocessPresenter& p_;
    size_t first_;
    std::vector<std::vector<float>> before_, after_;
};

void PreprocessPresenter::PushGateStep(size_t first, std::vector<std::vector<float>> before) {
    // A range beyond the table is ignored. after is read from the current rows over the same range
    // as before, so the step holds both sides.
    if (first + before.size() > gateValues_.size()) {
        return;
    }
    std::vector<std::vector<float>> after(gateValues_.begin() + static_cast<std::ptrdiff_t>(first),
                                          gateValues_.begin() +
                                              static_cast<std::ptrdiff_t>(first + before.size()));
    if (after == before) {
        return; // nothing changed: no step to take back
    }
    history_.Push(
        std::make_unique<GateValuesCommand>(*this, first, std::move(before), std::move(after)));
    ShowUndoState();
}

void PreprocessPresenter::PutGateRows(size_t first, const std::vector<std::vector<float>>& rows) {
    // Rows past the end of the table are skipped.
    for (size_t k = 0; k < rows.size() && first + k < gateValues_.size(); ++k) {
        gateValues_[first + k] = rows[k];
    }
    // A step of one point shows that point, where the change is seen.
    if (rows.size() == 1 && first != static_cast<size_t>(pointIndex_)) {
        pointIndex_ = static_cast<int>(first);
        view_.SelectPointItem(pointIndex_);
    }
    Redraw();
}

void PreprocessPresenter::Undo() {
    // The drag is ended without a step, so a mouse release that follows pushes nothing.
    dragIndex_ = -1; // a drag in progress ends where it is
    dragSeries_ = -1;
    history_.Undo();
    ShowUndoState();
}

void PreprocessPresenter::Redo() {
    dragIndex_ = -1;
    dragSeries_ = -1;
    history_.Redo();
    ShowUndoState();
}

void PreprocessPresenter::ForgetSteps() {
    dragIndex_ = -1; // a drag in progress has nothing left to end as a step
    dragSeries_ = -1;
    history_.Clear();
    ShowUndoState();
}

void PreprocessPresenter::ShowUndoState() {
    view_.SetUndoEnabled(history_.CanUndo(), history_.CanRedo());
}

void PreprocessPresenter::BeginDrag() {
    // The selected row is taken before the drag changes it. EndDrag pushes it as one step, so a
    // whole drag is undone at once.
    dragPoint_ = static_cast<size_t>(pointIndex_);
    dragStart_ = gateValues_[dragPoint_];
}

void PreprocessPresenter::EndDrag() {
    // dragIndex_ is -1 when no point was hit, or after Undo, Redo or ForgetSteps, and then no step
    // is pushed.
    if (dragIndex_ != -1) {
        PushGateStep(dragPoint_, {std::move(dragStart_)});
    }
    dragStart_.clear();
}

// Nothing is saved without a line or gates. The cache is named by line number and stores the point
// numbers with the settings and edited values.
void PreprocessPresenter::SaveCache() const {
    if (line_ && HasGates()) {
        const std::filesystem::path cache = GateCachePath(DataFolder(), line_->lineNumber);
        std::vector<int32_t> numbers;
        for (const auto& point : line_->points) {
            numbers.push_back(point->pointNumber);
        }
        if (!SaveGateCache(cache, settings_, gateValues_, numbers)) {
            // The values edited by hand would be gone the next time the line is opened.
            ui_.ShowMessage(text::kGateCacheFailed + cache.string(), text::kPreprocessCaption,
                            MessageButtons::Ok);
        }
    }
}

// The temporary script is deleted only when a program Surfer path was set.
void PreprocessPresenter::Close() {
    SaveCache();
    if (programSurferPath_) {
        DeleteTempScript(TempScriptPath(DataFolder()));
    }
}

std::string PreprocessPresenter::ProjectName() const {
    return doc_.Location().Name();
}

SectionInput PreprocessPresenter::Input() const {
    return {line_, gateValues_, gateTimes_, settings_.count};
}

// No file is asked for without a line or gates. The default lies in the parent of the data folder.
std::optional<std::string> PreprocessPresenter::AskSectionFile(const std::string& defaultName) {
    if (!line_ || !HasGates()) {
        return std::nullopt;
    }
    const std::filesystem::path folder = DataFolder().parent_path();
    return ui_.ChooseSaveFile({text::kSaveSectionTitle, "dat Files (*.dat);;All Files (*)",
                               (folder / defaultName).string(), "dat"});
}

// Refused shows the detail and stops before anything is rendered. Failed shows a message but still
// renders, then returns false. Only Done returns true, once rendering succeeded.
bool PreprocessPresenter::FinishExport(const Result& outcome, const std::string& script,
                                       const std::string& sectionFile, SectionDialogs& dialogs) {
    if (outcome.code == ResultCode::Refused) {
        // A file of numbers that are not numbers helps nobody: nothing is written or run.
        ui_.ShowMessage(outcome.detail, text::kPreprocessCaption, MessageButtons::Ok);
        return false;
    }
    if (outcome.code == ResultCode::Failed) {
        ui_.ShowMessage(text::kSectionFileFailed, text::kPreprocessCaption, MessageButtons::Ok);
    }
    std::string image;
    if (!RenderSection(script, sectionFile, image)) {
        return false;
    }
    if (!image.empty()) {
        dialogs.ShowImage(image);
    }
    return outcome.code == ResultCode::Done;
}

bool PreprocessPresenter::RenderSection(const std::string& script, const std::string& sectionFile,
                                        std::string& image) {
    image.clear();
    // A script that cannot be written stops the render and returns false.
    const std::filesystem::path scriptFile = TempScriptPath(DataFolder());
    if (!WriteScript(scriptFile, script, ui_)) {
        return false; // an older script left in its place must not be run
    }
    std::string unused;
    // The picture is shown when this run drew it (a real Surfer saves a plot file instead).
    const std::filesystem::path picture =
        std::filesystem::path(sectionFile).replace_extension(".png");
    std::error_code ec;
    // The old picture is removed first, so a picture left by an earlier run is never shown as this
    // one's.
    std::filesystem::remove(picture, ec);
    if (RunScripter(surferPath, scriptFile, ui_,
                    programSurferPath_ ? *programSurferPath_ : unused) &&
        std::filesystem::exists(picture, ec)) {
        image = picture.string();
    }
    // True once the script was written, whether or not Surfer ran or drew a picture.
    return true;
}

// The end as the user typed it names the files, as on the command line; the computation may
// have cut it to the curves.
int32_t PreprocessPresenter::TypedGateEnd() const {
    // When the typed end does not parse, the end in force is used.
    return ParseDialogInteger(view_.GateFieldText(PreprocessView::GateEnd)).value_or(settings_.end);
}

bool PreprocessPresenter::ExportRoofFloor(SectionDialogs& dialogs) {
    const auto file = AskSectionFile(RoofFloorFileName(ProjectName(), line_ ? line_->lineNumber : 0,
                                                       settings_.start, TypedGateEnd()));
    if (!file) {
        return false;
    }
    std::optional<SectionSettings> section = dialogs.AskRoofFloor(*file);
    if (!section) {
        return false;
    }
    const Result outcome = WriteRoofFloorSection(Input(), *section);
    return FinishExport(outcome, RoofFloorScript(section->sectionFile), section->sectionFile,
                        dialogs);
}

bool PreprocessPresenter::ExportAdvance(SectionDialogs& dialogs) {
    const auto file = AskSectionFile(AdvanceFileName(ProjectName(), line_ ? line_->lineNumber : 0,
                                                     settings_.start, TypedGateEnd()));
    if (!file) {
        return false;
    }
    std::optional<SectionSettings> section = dialogs.AskAdvance(*file, BoundaryFileName(*file));
    if (!section) {
        return false;
    }
    const Result outcome = WriteAdvanceSection(Input(), *section);
    return FinishExport(
        outcome, AdvanceScript(section->sectionFile, section->fanStartAngle, section->fanEndAngle),
        section->sectionFile, dialogs);
}

bool PreprocessPresenter::Invert(SectionDialogs& dialogs) {
    // A call made while a run is in progress returns false at once.
    if (inverting_) {
        return false;
    }
    if (!line_ || !HasGates()) {
        ui_.ShowMessage(text::kNoGateData, text::kPreprocessCaption, MessageButtons::Ok);
        return false;
    }
    const auto file = AskSectionFile(
        InvertedFileName(ProjectName(), line_->lineNumber, settings_.start, TypedGateEnd()));
    if (!file) {
        return false;
    }
    const std::optional<InversionRequest> request = dialogs.AskInversion(*file);
    if (!request) {
        return false;
    }
    // A path the script cannot hold is refused before the run, with nothing written.
    const std::string sectionFile = request->section.sectionFile;
    const std::string doiFile = DepthOfInvestigationFileName(sectionFile);
    // Both the section file and its depth-of-investigation file are checked before any work.
    for (const std::string& written : {sectionFile, doiFile}) {
        if (const std::string problem = ScriptPathProblem(written); !problem.empty()) {
            ui_.ShowMessage(problem, text::kPreprocessCaption, MessageButtons::Ok);
            return false;
        }
    }
    const LoopGeometry loops = LoopsOf(request->section);
    InversionJob job;
    job.line = line_;
    job.gateTimes = gateTimes_;
    job.gateValues = gateValues_;
    job.sampleInterval = sampleInterval_;
    job.sounding.space = request->choices.space;
    job.sounding.loops = loops;
    job.settings = InversionSettingsOf(request->choices, loops);
    // Over however the run ends.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{inverting_};
    inverting_ = true;
    // The outcome is shared, so the dialog that shows it can keep it.
    auto outcome = std::make_shared<InversionOutcome>(RunLineInversion(job, ui_));
    if (outcome->code != ResultCode::Done) {
        return false;
    }
    std::string image;
    DrawInvertedSection(*outcome, *request, image);
    dialogs.ShowInversion(outcome, image);
    return true;
}

bool PreprocessPresenter::DrawInvertedSection(const InversionOutcome& outcome,
                                              const InversionRequest& request, std::string& image) {
    image.clear();
    const std::string& sectionFile = request.section.sectionFile;
    const std::optional<ColourLimits> limits = ChosenColourLimits(request.choices);
    // The copy is passed only when the fan is chosen, and the fan angles are written into it.
    SectionSettings fan = request.section; // its fan angles are set as the fan is written
    const InvertedSectionFiles files =
        WriteInvertedSectionFiles(sectionFile, outcome.inversion, request.section.pointSpacing,
                                  request.choices.fan ? &fan : nullptr, limits);
    // Refused shows the detail; other failures show the generic message. Nothing is rendered in
    // either case.
    if (files.result.code != ResultCode::Done) {
        // A file of numbers that are not numbers helps nobody: nothing is drawn.
        ui_.ShowMessage(files.result.code == ResultCode::Refused ? files.result.detail
                                                                 : text::kSectionFileFailed,
                        text::kPreprocessCaption, MessageButtons::Ok);
        return false;
    }
    return RenderSection(files.scriptText, sectionFile, image);
}

bool PreprocessPresenter::ExportReport(ReportWriter& writer, const InversionSettings& inversion,
                                       const std::optional<ColourLimits>& colourLimits) {
    if (!line_ || !HasGates()) {
        return false;
    }
    // snprintf cuts the name to 95 characters.
    char name[96];
    std::snprintf(name, sizeof name, text::kReportName, line_->lineNumber, settings_.start,
                  TypedGateEnd());
    const std::filesystem::path folder = DataFolder().parent_path();
    const std::optional<std::string> file =
        ui_.ChooseSaveFile({text::kReportSaveTitle, text::kReportFilter,
                            (folder / (ProjectName() + name)).string(), "pdf"});
    if (!file) {
        return false;
    }
    // Surfer is looked for after the file is chosen and before any work; without it nothing runs.
    if (!FindSurfer(surferPath)) {
        ui_.ShowMessage(text::kSurferNotFound, text::kPreprocessCaption, MessageButtons::Ok);
        return false;
    }
    LineReportJob job;
    job.line = line_;
    job.sampleInterval = sampleInterval_;
    job.projectName = ProjectName();
    job.gates = settings_;
    job.gateTimes = gateTimes_;
    job.gateValues = gateValues_;
    job.inversion = inversion;
    // The soundings are read with the rock and the loops the inversion was chosen with.
    job.sounding.space = inversion.space;
    job.sounding.loops = inversion.loops;
    job.colourLimits = colourLimits;

    const std::unique_ptr<ProgressWindow> window = ui_.CreateProgressWindow();
    window->SetTitle(text::kReportButton);
    window->SetCancelMessage(text::kCancelMessage);
    window->SetLine(1, text::kReportProgressLine1);
    char line2[96];
    std::snprintf(line2, sizeof line2, text::kReportProgressLine2, line_->lineNumber);
    window->SetLine(2, line2);
    window->SetRange(0, 100);
    window->Start();
    // The inversion asks from both cores whether to stop; only this thread asks the window.
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<bool> stop{false};
    // Only the owner thread asks the window, and only until Cancel is seen. Other threads get the
    // last stored flag.
    const auto cancelled = [&] {
        if (std::this_thread::get_id() == owner && !stop) {
            stop = window->HasUserCancelled();
        }
        return stop.load();
    };
    // Progress from other threads is dropped; only the owner thread moves the bar.
    const auto progress = [&](double fraction) {
        if (std::this_thread::get_id() == owner) {
            window->SetPosition(static_cast<int>(100.0 * fraction));
        }
    };
    std::string unused;
    const Result made =
        RunLineReport(job, *file, surferPath, writer, ui_,
                      programSurferPath_ ? *programSurferPath_ : unused, cancelled, progress);
    if (made.code == ResultCode::Done) {
        ui_.ShowMessage(text::kReportWritten + *file, text::kPreprocessCaption, MessageButtons::Ok);
        return true;
    }
    // A cancelled report ends silently, and so does a failure with no detail.
    if (made.code != ResultCode::Cancelled && !made.detail.empty()) {
        ui_.ShowMessage(text::kReportFailed + made.detail, text::kPreprocessCaption,
                        MessageButtons::Ok);
    }
    return false;
}

void PreprocessPresenter::BrowseSurfer() {
    // A chosen path replaces both the dialog's path and the program-wide one, when that one is
    // set.
    if (const std::optional<std::string> chosen = orvex::BrowseSurfer(ui_)) {
        surferPath = *chosen;
        if (programSurferPath_) {
            *programSurferPath_ = *chosen;
        }
    }
}

// gate indexes the selected point's row. The pixel is turned into a value on the chart that was
// dragged, and any other index is ignored.
void PreprocessPresenter::SetGateValue(int gate, Chart& chart, int y) {
    std::vector<float>& values = gateValues_[static_cast<size_t>(pointIndex_)];
    if (gate < 0 || gate >= static_cast<int>(values.size())) {
        return;
    }
    values[static_cast<size_t>(gate)] = static_cast<float>(chart.PixelToValue(y));
    Redraw();
}

void PreprocessPresenter::UpperMouseHandler::OnChartMouseDown(int button, int x, int y) {
    // A drag starts only in manual edit, with button 1, when there are gates. dragIndex_ is the
    // gate marker under the pointer, or -1.
    if (d_.manualEdit_ && button == 1 && d_.HasGates()) {
        d_.dragIndex_ = d_.upper_.PointAtPixel(kGateSeries, x, y);
        if (d_.dragIndex_ != -1) {
            d_.BeginDrag();
        }
    }
}

void PreprocessPresenter::UpperMouseHandler::OnChartMouseMove(int, int y) {
    // dragSeries_ -1 marks a drag that began on the upper chart; a lower-chart drag sets it to 0
    // or more. This lets each chart's move handler ignore the other's drag.
    if (d_.dragIndex_ != -1 && d_.dragSeries_ == -1) {
        d_.SetGateValue(d_.dragIndex_, d_.upper_, y);
    }
}

void PreprocessPresenter::UpperMouseHandler::OnChartMouseUp(int button, int, int) {
    if (button == 1) {
        d_.EndDrag();
        d_.dragIndex_ = -1;
    }
}

void PreprocessPresenter::LowerMouseHandler::OnChartMouseDown(int button, int x, int y) {
    if (!d_.manualEdit_ || button != 1 || !d_.HasGates()) {
        return;
    }
    // The first series with a point under the pointer wins. Its point index maps through
    // lowerPositions_ to a point position, which is selected before BeginDrag so the recorded row
    // is that point's.
    for (int series = 0; series < d_.lower_.SeriesCount(); ++series) {
        const int index = d_.lower_.PointAtPixel(series, x, y);
        if (index >= 0 && index < static_cast<int>(d_.lowerPositions_.size())) {
            d_.dragIndex_ = index;
            d_.dragSeries_ = series;
            const int position = d_.lowerPositions_[static_cast<size_t>(index)];
            d_.SelectPoint(position);
            d_.view_.SelectPointItem(position);
            d_.BeginDrag();
            return;
        }
    }
}

void PreprocessPresenter::LowerMouseHandler::OnChartMouseMove(int, int y) {
    // The series index is the gate index, bounded by the gate count before it is written.
    if (d_.dragIndex_ != -1 && d_.dragSeries_ >= 0 && d_.dragSeries_ < d_.settings_.count) {
        d_.SetGateValue(d_.dragSeries_, d_.lower_, y);
    }
}

void PreprocessPresenter::LowerMouseHandler::OnChartMouseUp(int button, int, int) {
    // Releasing button 1 ends either kind of drag and clears both markers.
    if (button == 1) {
        d_.EndDrag();
        d_.dragIndex_ = -1;
        d_.dragSeries_ = -1;
    }
}

} // namespace orvex
