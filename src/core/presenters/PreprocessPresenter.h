#pragma once

#include "document/UndoStack.h"
#include "gates/TimeGates.h"
#include "inversion/SoundingInversion.h"
#include "presenters/InversionPresenter.h"
#include "sections/SectionComputation.h"
#include "sections/SectionFiles.h"
#include "surfer/SurferScripts.h"
#include "views/Chart.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class ProjectDocument;
class ReportWriter;
class UiServices;
struct SurveyLine;
struct SurveyPoint;

// What the preprocessing dialog window shows besides its two charts.
class PreprocessView {
public:
    enum Field { GateStart = 0, GateEnd = 1, GateCount = 2 };
    virtual ~PreprocessView() = default;
    virtual void SetLineItems(const std::vector<std::string>& items, int selected) = 0;
    virtual void SetPointItems(const std::string& root, const std::vector<std::string>& points,
                               int selected) = 0;
    virtual void SelectPointItem(int position) = 0;
    virtual void SetGateListItems(const std::vector<std::string>& items) = 0;
    virtual std::string GateFieldText(Field field) const = 0;
    virtual void SetGateFieldText(Field field, const std::string& text) = 0;
    virtual void SetUpperAxisText(const std::string& text) = 0;
    // Gate settings, manual editing and restore need a line whose points have curves.
    virtual void SetGateActionsEnabled(bool enabled) = 0;
    // Whether a change of the gate values can be undone or redone.
    virtual void SetUndoEnabled(bool /*canUndo*/, bool /*canRedo*/) {}
};

// What the inversion's settings dialog gives: the user's choices, the loops, the spacing of the
// points (along the line) or the directions (of the fan) and the section file.
struct InversionRequest {
    InversionChoices choices;
    SectionSettings section;
};

// The export dialogs: the loops and geometry of a section, or none when the user cancelled.
class SectionDialogs {
public:
    virtual ~SectionDialogs() = default;
    virtual std::optional<SectionSettings> AskRoofFloor(const std::string& dataFile) = 0;
    virtual std::optional<SectionSettings> AskAdvance(const std::string& dataFile,
                                                      const std::string& boundaryFile) = 0;
    // The picture the contouring program drew of the section.
    virtual void ShowImage(const std::string& /*path*/) {}
    // The settings of an inversion and the loops and file of its section; none when cancelled.
    virtual std::optional<InversionRequest> AskInversion(const std::string& /*dataFile*/) {
        return std::nullopt;
    }
    // The inverted line: the table of its points, each point's model, and the picture of its
    // section (empty when none was drawn).
    virtual void ShowInversion(std::shared_ptr<const InversionOutcome> /*outcome*/,
                               const std::string& /*image*/) {}
};

// The preprocessing of one survey line at a time: gate times and values of every point, the
// current point's curve with its gate values on the upper chart, one curve per gate across the
// line on the lower chart, gate values dragged by hand and restored, and the per-line gate
// cache files. It reads the survey and never changes it.
//
// Each drag of a gate value, "恢复当前" and "恢复全部" is one step that Undo and Redo take back
// and make again. The steps belong to the line shown: the gate values are not part of the
// project but of the line's gate cache, written when the dialog leaves the line (another line,
// closing the dialog) and deleted by new gate settings, so those end the steps of the line and
// an undo never reaches across them. They never touch the project's modified flag.
class PreprocessPresenter {
public:
    PreprocessPresenter(ProjectDocument& doc, UiServices& ui, PreprocessView& view, Chart& upper,
                        Chart& lower, GateSettings settings, int32_t sampleInterval);
    ~PreprocessPresenter();
    PreprocessPresenter(const PreprocessPresenter&) = delete;
    PreprocessPresenter& operator=(const PreprocessPresenter&) = delete;

    // Where Surfer is looked for and kept: the settings file's folder and the program-wide
    // Surfer path. Without them the dialog works without Surfer.
    void SetSurfer(const std::filesystem::path& programFolder, std::string* programSurferPath);
    void Start();
    void SelectLine(int index);
    void SelectPoint(int position);
    // The user committed a gate field (Enter, leaving it): the three fields are taken and, when
    // the computation can use them, become the setting in force.
    void OnGateFieldCommitted(PreprocessView::Field field);
    void OnGateUpDown(bool up);
    void ToggleUpperAxes();
    void SetManualEdit(bool on) { manualEdit_ = on; }
    void RestoreCurrent();
    void RestoreAll();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    // Keeps the line's gate values for the next visit and removes the temporary script.
    void Close();

    // The section exports of the line shown; false when nothing was written.
    bool ExportRoofFloor(SectionDialogs& dialogs);
    bool ExportAdvance(SectionDialogs& dialogs);
    // The line shown, inverted from the gate values as they stand (hand corrections included)
    // and shown with its section; false when nothing came of it (cancelled, refused).
    bool Invert(SectionDialogs& dialogs);
    // An inversion is running: the dialog must stay as it is until it ends.
    bool Inverting() const { return inverting_; }
    // The report of the line shown, from the gate values as they are now: asks for the PDF's
    // path, runs the sections, the inversion (with `inversion`'s layers and lateral tie; the
    // inverted section between colourLimits, or its own) and the renderer under a progress
    // window that cancels, has `writer` lay the report out and names the file when it is done.
    // False when no report was written.
    bool ExportReport(ReportWriter& writer, const InversionSettings& inversion,
                      const std::optional<ColourLimits>& colourLimits = std::nullopt);
    void BrowseSurfer();
    std::string surferPath; // as the dialog shows it

    ChartMouseListener& UpperMouse() { return upperMouse_; }
    ChartMouseListener& LowerMouse() { return lowerMouse_; }

    // The state the exports and the checks read.
    SurveyLine* currentLine() const { return line_; }
    int currentPointIndex() const { return pointIndex_; }
    const GateSettings& gateSettings() const { return settings_; }
    const std::vector<int32_t>& gateTimes() const { return gateTimes_; }
    const std::vector<std::vector<float>>& gateValues() const { return gateValues_; }
    const std::vector<std::vector<float>>& computedGateValues() const { return computed_; }
    int32_t sampleInterval() const { return sampleInterval_; }
    bool upperLogScale() const { return upperLog_; }
    bool HasGates() const { return !gateTimes_.empty(); }

private:
    class GateValuesCommand;

    class UpperMouseHandler : public ChartMouseListener {
    public:
        explicit UpperMouseHandler(PreprocessPresenter& d) : d_(d) {}
        void OnChartMouseDown(int button, int x, int y) override;
        void OnChartMouseMove(int x, int y) override;
        void OnChartMouseUp(int button, int x, int y) override;

    private:
        PreprocessPresenter& d_;
    };
    class LowerMouseHandler : public ChartMouseListener {
    public:
        explicit LowerMouseHandler(PreprocessPresenter& d) : d_(d) {}
        void OnChartMouseDown(int button, int x, int y) override;
        void OnChartMouseMove(int x, int y) override;
        void OnChartMouseUp(int button, int x, int y) override;

    private:
        PreprocessPresenter& d_;
    };

    // The line as the dialog opens on it: its curves, and its gates for the settings in force
    // with the line's gate cache when the cache holds them.
    void LoadLine(SurveyLine* line);
    // Gate times and values for new settings, which make the gate caches obsolete; false (with
    // the reason shown) when they cannot be used for this line.
    bool ComputeGates(const GateSettings& settings);
    // Tells the user why the settings cannot be used, when there is anything to tell.
    void ShowGateProblem(GateProblem problem);
    void ApplyGateSettings(const GateSettings& settings);
    void ShowGateFields();
    void FillGateList();
    void FillPointTree();
    void RedrawPointChart();
    // The standard errors of the current point's gates, kept until the line, the point or the
    // gate times change.
    const std::vector<double>& GateErrors();
    void RedrawLineChart();
    void Redraw();
    void SaveCache() const;
    void SetGateValue(int gate, Chart& chart, int y);
    // A drag starts on the current point's values and ends as one step when it changed them.
    void BeginDrag();
    void EndDrag();
    // Rows `first` onwards of the gate values become `rows`; the step shows a single point.
    void PutGateRows(size_t first, const std::vector<std::vector<float>>& rows);
    // Records that rows `first` onwards changed from `before` to what they hold now.
    void PushGateStep(size_t first, std::vector<std::vector<float>> before);
    void ForgetSteps();
    void ShowUndoState();
    std::filesystem::path DataFolder() const;
    std::string ProjectName() const;
    int32_t TypedGateEnd() const;
    SectionInput Input() const;
    // Asks where to write a section; none when the user cancelled.
    std::optional<std::string> AskSectionFile(const std::string& defaultName);
    // The inverted section's data file, its depth-of-investigation line and its script, and the
    // renderer run on them; `image` is the picture drawn, empty for none. False (after the
    // message) when there is nothing to draw.
    bool DrawInvertedSection(const InversionOutcome& outcome, const InversionRequest& request,
                             std::string& image);
    // Writes the script and runs Scripter on it; `image` is the picture it drew of the section,
    // empty for none. False (after the message) when the script could not be written.
    bool RenderSection(const std::string& script, const std::string& sectionFile,
                       std::string& image);
    // Writes the section and the script and runs Scripter; false when nothing was written.
    bool FinishExport(const Result& outcome, const std::string& script,
                      const std::string& sectionFile, SectionDialogs& dialogs);

    ProjectDocument& doc_;
    UiServices& ui_;
    PreprocessView& view_;
    Chart& upper_;
    Chart& lower_;
    GateSettings settings_;
    int32_t sampleInterval_;

    SurveyLine* line_ = nullptr;
    int pointIndex_ = 0;
    std::vector<std::vector<float>> loadedCurves_, workCurves_;
    std::vector<int32_t> zeroIndices_;
    std::vector<int32_t> gateTimes_;
    std::vector<std::vector<float>> computed_, gateValues_;
    std::vector<int> lowerPositions_; // lower-chart point index -> point position
    const SurveyLine* errorsLine_ = nullptr;
    int errorsPoint_ = -1;
    std::vector<int32_t> errorsTimes_;
    std::vector<double> errors_;
    bool upperLog_ = false;
    bool inverting_ = false;
    bool manualEdit_ = false;
    int dragIndex_ = -1;
    int dragSeries_ = -1;
    size_t dragPoint_ = 0;
    std::vector<float> dragStart_; // the dragged point's values when the drag began
    UndoStack history_;
    std::filesystem::path programFolder_;
    std::string* programSurferPath_ = nullptr;
    UpperMouseHandler upperMouse_{*this};
    LowerMouseHandler lowerMouse_{*this};
};

} // namespace orvex
