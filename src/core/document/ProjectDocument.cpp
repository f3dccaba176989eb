#include "document/ProjectDocument.h"

#include "formats/ProjectFile.h"
#include "formats/SaveTransaction.h"
#include "platform/BinaryFile.h"
#include "platform/FileBytes.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "signal/SignalProcessing.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace orvex {

namespace {

std::string Format(const char* format, int32_t a, int32_t b, int32_t c, int32_t d) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::unique_ptr<ProgressWindow> StartProgress(UiServices& ui, const char* title, const char* line1,
                                              bool start) {
    auto progress = ui.CreateProgressWindow();
    progress->SetTitle(title);
    progress->SetCancelMessage(text::kCancelMessage);
    progress->SetLine(1, line1);
    if (start) {
        progress->Start();
        progress->SetRange(0, 100);
        progress->ResetTimer();
    }
    return progress;
}

// Shows the point being processed; true when the user asked to stop.
bool ReportPoint(ProgressWindow& progress, const char* line2, int32_t lineNumber, int32_t lineCount,
                 int32_t pointNumber, int32_t pointCount, int32_t k) {
    progress.SetLine(2, Format(line2, lineNumber, lineCount, pointNumber, pointCount));
    progress.SetPosition(static_cast<int>(int64_t{100} * (k + 1) / pointCount));
    return progress.HasUserCancelled();
}

} // namespace

ProjectDocument::ProjectDocument(UiServices& ui) : createdTime(LocalSystemTime()), ui_(ui) {}

void ProjectDocument::AddRecordedMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index,
                                             PointRecord&& r) {
    if (const SurveyPoint* point = store.FindPoint(lineNumber, pointNumber)) {
        const auto count = static_cast<int32_t>(r.voltage1.size());
        AlignVoltages(r.voltage1.data(), r.voltage2.data(), count, point->zeroIndex);
    }
    Measurement* added =
        store.AddMeasurement(lineNumber, pointNumber, index, std::move(r.current1),
                             std::move(r.current2), std::move(r.voltage1), std::move(r.voltage2));
    for (DocumentObserver* o : observers_) {
        o->MeasurementRecorded(lineNumber, pointNumber, index, added);
    }
    SurveyLine* line = store.FindLine(lineNumber);
    selection.measurement = added;
    selection.point = store.FindPoint(lineNumber, pointNumber);
    selection.line = line;
    decayView.drawEnabled = true;
    profileView.drawEnabled = true;
    Notify(&DocumentObserver::UpdateAllViews);
}

void ProjectDocument::RemoveObserver(DocumentObserver* observer) {
    std::erase(observers_, observer);
}

void ProjectDocument::Notify(void (DocumentObserver::*event)()) {
    for (DocumentObserver* o : observers_) {
        (o->*event)();
    }
}

void ProjectDocument::SelectLine(int32_t lineNumber) {
    selection.line = store.FindLine(lineNumber);
    selection.level = SelectionLevel::Line;
    Notify(&DocumentObserver::UpdateAllViews);
}

void ProjectDocument::SelectPoint(int32_t lineNumber, int32_t pointNumber) {
    selection.line = store.FindLine(lineNumber);
    selection.point = store.FindPoint(lineNumber, pointNumber);
    selection.level = SelectionLevel::Point;
    Notify(&DocumentObserver::UpdateAllViews);
}

void ProjectDocument::SelectMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    selection.line = store.FindLine(lineNumber);
    selection.point = store.FindPoint(lineNumber, pointNumber);
    selection.measurement = store.FindMeasurement(lineNumber, pointNumber, index);
    selection.level = SelectionLevel::Measurement;
    Notify(&DocumentObserver::UpdateAllViews);
}

void ProjectDocument::ResetForOpen() {
    decayView.timeStart = settings.waveTimeStart;
    decayView.timeEnd = settings.waveTimeEnd;
    ForgetSelection();
    store.Clear();
    ForgetHistory();
    Notify(&DocumentObserver::ProjectReset);
}

void ProjectDocument::ForgetSelection() {
    selection.line = nullptr;
    selection.point = nullptr;
    selection.measurement = nullptr;
}

void ProjectDocument::ReadPointFile(SurveyPoint& point, int32_t lineNumber, int32_t recordCount,
                                    bool& folderReported) {
    if (!sources_.HasPointFolder()) {
        // One box per load, not one per point of a project whose data folder is gone.
        if (!folderReported) {
            ui_.ShowMessage(text::kChangeDirectoryFailed, text::kAppName, MessageButtons::Ok);
            folderReported = true;
        }
        return;
    }
    std::optional<SampleCounts> expected;
    if (!point.measurements.empty()) {
        const Measurement& first = *point.measurements.front();
        expected = SampleCounts{first.currentCount, first.voltageCount};
    }
    const int32_t pointNumber = point.pointNumber;
    const PointFileStatus status = orvex::ReadPointFile(
        sources_.PointFile(PointFileName(lineNumber, pointNumber)), recordCount, scrambleTables,
        expected, [&](int32_t index, PointRecord&& record) {
            AddRecordedMeasurement(lineNumber, pointNumber, index, std::move(record));
        });
    if (status == PointFileStatus::Damaged) {
        ui_.ShowMessage(text::kDataFileDamaged, "", MessageButtons::Ok);
    }
}

void ProjectDocument::ReadLineEntry(BodyReader& r, int32_t lineCount) {
    const std::optional<int32_t> lineNumber = r.file.ReadInt32();
    const std::optional<int32_t> pointCount = lineNumber ? r.file.ReadInt32() : std::nullopt;
    if (lineNumber) {
        store.AddLine(*lineNumber);
    }
    if (!pointCount) {
        r.state = BodyReader::Ended;
        return;
    }
    for (int32_t k = 0; k < *pointCount; ++k) {
        const std::optional<int32_t> pointNumber = r.file.ReadInt32();
        if (!pointNumber) {
            r.state = BodyReader::Ended;
            return;
        }
        SurveyPoint* point = store.AddPoint(*lineNumber, *pointNumber);
        int32_t fields[kPointEntryFields - 1];
        for (int32_t& field : fields) {
            const std::optional<int32_t> value = r.file.ReadInt32();
            if (!value) {
                r.state = BodyReader::Damaged;
                return;
            }
            field = *value;
        }
        point->sampleInterval = fields[1];
        point->zeroIndex = fields[2];
        point->currentOffset = fields[3];
        point->currentLength = fields[4];
        point->recordLength = fields[5];
        if (ReportPoint(r.progress, text::kLoadLine2, *lineNumber, lineCount, *pointNumber,
                        *pointCount, k)) {
            r.state = BodyReader::Cancelled;
            return;
        }
        ReadPointFile(*point, *lineNumber, fields[0], r.folderReported);
        point->curveValid = false;
    }
}

JobResult ProjectDocument::LoadProject() {
    auto progress = StartProgress(ui_, text::kLoadTitle, text::kLoadLine1, false);
    std::error_code ec;
    if (!fs::is_directory(location_.Folder(), ec)) {
        ui_.ShowMessage(text::kChangeDirectoryFailed, text::kAppName, MessageButtons::Ok);
        return JobResult::Failed;
    }
    // No save may change the project while it is read.
    const ProjectLock lock(location_.ProjectFile());
    if (!lock.Acquired()) {
        ui_.ShowMessage(text::kLoadBusy + location_.ProjectFile().string(), text::kAppName,
                        MessageButtons::Ok);
        return JobResult::Failed;
    }
    sources_ = SaveTransaction::Recover(*files_, location_.ProjectFile(), location_.DataFolder());
    BinaryFile file(sources_.projectFile);
    if (!file.IsOpen()) {
        return JobResult::Failed;
    }
    ProjectHeader header{0, scrambleTables};
    if (ReadProjectHeader(file, header) != HeaderStatus::Ok) {
        ui_.ShowMessage(text::kWrongProjectType, "", MessageButtons::Ok);
        return JobResult::Failed;
    }
    scrambleTables = header.tables;
    store.Clear();
    ForgetHistory(); // the steps were the store's, which is gone
    if (!HasBody(file, header)) {
        return JobResult::Done;
    }
    progress->Start();
    progress->SetRange(0, 100);
    progress->ResetTimer();

    // Reads stop at the end of the file: every later read would fail as well.
    BodyReader reader{file, *progress};
    const int32_t lineCount = file.ReadInt32().value_or(0);
    for (int32_t li = 0; li < lineCount && reader.state == BodyReader::Reading; ++li) {
        ReadLineEntry(reader, lineCount);
    }
    if (reader.state == BodyReader::Damaged) {
        ui_.ShowMessage(text::kDataFileDamaged, "", MessageButtons::Ok);
    }
    if (reader.state == BodyReader::Cancelled) {
        // No project is open now: Save must not write the empty store over the one left.
        loadCancelled_ = true;
        ForgetSelection();
        decayView.drawEnabled = false;
        profileView.drawEnabled = false;
        store.Clear();
        ForgetHistory();
        Notify(&DocumentObserver::ProjectReset);
        Notify(&DocumentObserver::UpdateAllViews);
        return JobResult::Cancelled;
    }
    if (!store.lines.empty() && !store.lines.front()->points.empty()) {
        sampleInterval = store.lines.front()->points.front()->sampleInterval;
    }
    return JobResult::Done;
}

JobResult ProjectDocument::SaveProject(const fs::path& projectFile, bool replaceFolder) {
    auto progress = StartProgress(ui_, text::kSaveTitle, text::kSaveLine1, true);
    const fs::path folder = ProjectLocation(projectFile).DataFolder();
    SaveTransaction save(*files_, projectFile, folder, replaceFolder);
    auto fail = [&] {
        save.Abort();
        ui_.ShowMessage(text::kWriteFailed + save.FailedPath().string(), text::kAppName,
                        MessageButtons::Ok);
        return JobResult::Failed;
    };
    switch (save.Begin()) {
    case SaveTransaction::BeginResult::Started:
        break;
    case SaveTransaction::BeginResult::Busy:
        ui_.ShowMessage(text::kSaveBusy + projectFile.string(), text::kAppName, MessageButtons::Ok);
        return JobResult::Failed;
    case SaveTransaction::BeginResult::Failed:
        return fail();
    }
    for (const auto& line : store.lines) {
        for (int32_t k = 0; k < line->pointCount(); ++k) {
            const SurveyPoint& point = *line->points[k];
            if (ReportPoint(*progress, text::kSaveLine2, line->lineNumber, store.lineCount(),
                            point.pointNumber, line->pointCount(), k)) {
                save.Abort();
                return JobResult::Cancelled;
            }
            if (!save.StagePointFile(PointFileName(line->lineNumber, point.pointNumber),
                                     PointFileBytes(point))) {
                return fail();
            }
        }
    }
    // Save As writes a project of its own; Save keeps what the old file holds around the body.
    const fs::path old = replaceFolder ? fs::path() : projectFile;
    if (!save.StageProjectFile([&](std::FILE* out) {
            return WriteProjectFileForSave(out, old, createdTime, scrambleTables, store);
        })) {
        return fail();
    }
    switch (save.Commit()) {
    case SaveTransaction::CommitResult::Done:
        break;
    case SaveTransaction::CommitResult::TookEffectUnfinished:
        // Saved: every load reads the new project, and the next load or save tidies it up.
        ui_.ShowMessage(text::kSavedUnfinished + save.FailedPath().string(), text::kAppName,
                        MessageButtons::Ok);
        break;
    case SaveTransaction::CommitResult::Failed:
        ui_.ShowMessage(text::kWriteFailed + save.FailedPath().string(), text::kAppName,
                        MessageButtons::Ok);
        return JobResult::Failed;
    }
    history_.MarkClean(); // undoing back to here leaves nothing to save
    HistoryMoved();
    return JobResult::Done;
}

JobResult ProjectDocument::OpenProject() {
    const std::optional<std::string> chosen =
        ui_.ChooseOpenFile({text::kOpenTitle, text::kProjectFilter, "*.prj", "prj"});
    if (!chosen) {
        return JobResult::Cancelled;
    }
    return OpenProjectFile(*chosen);
}

JobResult ProjectDocument::OpenProjectFile(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = path.empty() ? fs::path() : fs::absolute(path, ec);
    if (absolute.empty() || ec || !absolute.has_filename()) {
        return JobResult::Failed; // no file to read, as for one that is missing
    }
    location_ = ProjectLocation(absolute);
    loadCancelled_ = false;
    ResetForOpen();
    decayView.drawEnabled = false;
    profileView.drawEnabled = false;
    Notify(&DocumentObserver::UpdateAllViews);
    return LoadProject();
}

JobResult ProjectDocument::SaveProjectCommand() {
    if (!location_.IsSet() || loadCancelled_) {
        return JobResult::Done;
    }
    return SaveProject(location_.ProjectFile(), false);
}

JobResult ProjectDocument::SaveProjectAs() {
    char name[64];
    std::snprintf(name, sizeof name, text::kDefaultProjectName, projectCounter);
    const std::optional<std::string> chosen = ui_.ChooseSaveFile(
        {text::kSaveAsTitle, text::kProjectFilter, location_.FolderWithSeparator() + name, "prj"});
    if (!chosen) {
        return JobResult::Cancelled;
    }
    return SaveProjectAsFile(*chosen);
}

JobResult ProjectDocument::SaveProjectAsFile(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = path.empty() ? fs::path() : fs::absolute(path, ec);
    const std::string name = ProjectLocation(absolute).Name();
    if (ec || name.empty()) {
        ui_.ShowMessage(text::kSaveAsRefused + path.string(), text::kAppName, MessageButtons::Ok);
        return JobResult::Failed;
    }
    const fs::path target = absolute.parent_path() / (name + ".prj");
    // Onto itself it replaces its own data folder; anywhere else only another project's.
    if (fs::weakly_canonical(target, ec) != fs::weakly_canonical(location_.ProjectFile(), ec)) {
        if (const auto obstacle = SaveTransaction::SaveAsObstacle(
                target, absolute.parent_path() / name, location_.ProjectFile())) {
            ui_.ShowMessage(text::kSaveAsRefused + obstacle->string(), text::kAppName,
                            MessageButtons::Ok);
            return JobResult::Failed;
        }
    }
    const JobResult result = SaveProject(target, true);
    if (result == JobResult::Done) {
        location_ = ProjectLocation(target);
        for (DocumentObserver* o : observers_) {
            o->ProjectRenamed(location_.Name());
        }
    }
    return result;
}

JobResult ProjectDocument::PromptSave() {
    if (modified == 0) {
        return JobResult::Done;
    }
    if (ui_.ShowMessage(text::kSavePrompt, text::kWindowTitle, MessageButtons::OkCancel) !=
        MessageAnswer::Ok) {
        return JobResult::Cancelled;
    }
    return SaveProjectCommand();
}

// The views never keep a reference to what is deleted.
void ProjectDocument::ForgetPoint(const SurveyPoint* point) {
    if (!point) {
        return;
    }
    if (selection.point == point) {
        selection.point = nullptr;
    }
    // The measurement may be left from an earlier selection of this point.
    if (selection.measurement &&
        point->FindMeasurement(selection.measurement->index) == selection.measurement) {
        selection.measurement = nullptr;
    }
}

void ProjectDocument::ForgetMeasurement(const Measurement* measurement) {
    if (measurement && selection.measurement == measurement) {
        selection.measurement = nullptr;
    }
}

// A deleted point is kept, whole and at its address, by the step that deleted it, and goes back
// to its place among the line's points when the step is undone.
class ProjectDocument::DeletePointCommand : public UndoCommand {
public:
    DeletePointCommand(ProjectDocument& doc, int32_t lineNumber, int32_t pointNumber)
        : doc_(doc), lineNumber_(lineNumber), pointNumber_(pointNumber) {}
    void Redo() override {
        doc_.ForgetPoint(doc_.store.FindPoint(lineNumber_, pointNumber_));
        point_ = doc_.store.TakePoint(lineNumber_, pointNumber_, position_);
        for (DocumentObserver* o : doc_.observers_) {
            o->PointRemoved(lineNumber_, pointNumber_);
        }
        doc_.Notify(&DocumentObserver::UpdateAllViews);
    }
    void Undo() override {
        doc_.store.PutBackPoint(lineNumber_, position_, std::move(point_));
        for (DocumentObserver* o : doc_.observers_) {
            o->PointRestored(lineNumber_, pointNumber_);
        }
        doc_.Notify(&DocumentObserver::UpdateAllViews);
    }

private:
    ProjectDocument& doc_;
    int32_t lineNumber_, pointNumber_;
    size_t position_ = 0;
    std::unique_ptr<SurveyPoint> point_;
};

// The same for a measurement; the point's curve follows its measurements both ways.
class ProjectDocument::DeleteMeasurementCommand : public UndoCommand {
public:
    DeleteMeasurementCommand(ProjectDocument& doc, int32_t lineNumber, int32_t pointNumber,
                             int32_t index)
        : doc_(doc), lineNumber_(lineNumber), pointNumber_(pointNumber), index_(index) {}
    void Redo() override {
        doc_.ForgetMeasurement(doc_.store.FindMeasurement(lineNumber_, pointNumber_, index_));
        measurement_ = doc_.store.TakeMeasurement(lineNumber_, pointNumber_, index_, position_);
        for (DocumentObserver* o : doc_.observers_) {
            o->MeasurementRemoved(lineNumber_, pointNumber_, index_);
        }
        doc_.Notify(&DocumentObserver::UpdateAllViews);
    }
    void Undo() override {
        doc_.store.PutBackMeasurement(lineNumber_, pointNumber_, position_,
                                      std::move(measurement_));
        for (DocumentObserver* o : doc_.observers_) {
            o->MeasurementRestored(lineNumber_, pointNumber_, index_);
        }
        doc_.Notify(&DocumentObserver::UpdateAllViews);
    }

private:
    ProjectDocument& doc_;
    int32_t lineNumber_, pointNumber_, index_;
    size_t position_ = 0;
    std::unique_ptr<Measurement> measurement_;
};

void ProjectDocument::DeletePoint(int32_t lineNumber, int32_t pointNumber) {
    if (!store.FindPoint(lineNumber, pointNumber)) {
        return;
    }
    auto command = std::make_unique<DeletePointCommand>(*this, lineNumber, pointNumber);
    command->Redo();
    history_.Push(std::move(command));
    HistoryMoved();
}

void ProjectDocument::DeleteMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    const SurveyPoint* point = store.FindPoint(lineNumber, pointNumber);
    if (point && point->measurements.empty()) {
        DeletePoint(lineNumber, pointNumber); // a point left without measurements goes
        return;
    }
    if (!store.FindMeasurement(lineNumber, pointNumber, index)) {
        return;
    }
    auto command =
        std::make_unique<DeleteMeasurementCommand>(*this, lineNumber, pointNumber, index);
    command->Redo();
    history_.Push(std::move(command));
    HistoryMoved();
}

void ProjectDocument::Undo() {
    if (history_.Undo()) {
        HistoryMoved();
    }
}

void ProjectDocument::Redo() {
    if (history_.Redo()) {
        HistoryMoved();
    }
}

void ProjectDocument::ForgetHistory() {
    history_.Clear();
    HistoryMoved();
}

void ProjectDocument::HistoryMoved() {
    modified = history_.IsClean() ? 0 : 1;
    Notify(&DocumentObserver::HistoryChanged);
}

} // namespace orvex
