/*
 * Keeps an open survey project in memory with its selection, view flags and undo history. It turns
 * open, save, select and delete requests into store changes and observer notifications. A load
 * reads the header and the whole body first. PointFileReadAhead then decodes point data files on
 * up to two worker threads while the load applies the body entries in their file order. Saves go
 * through SaveTransaction, staging each point file and the project file before committing.
 * Deletions are undoable commands that keep the removed object and its position, and HistoryMoved
 * derives the modified flag from the history's clean mark.
 */
#include "document/ProjectDocument.h"

#include "formats/ProjectFile.h"
#include "formats/SaveTransaction.h"
#include "platform/BinaryFile.h"
#include "platform/FileBytes.h"
#include "services/Messages.h"
#include "services/UiServices.h"
#include "signal/SignalProcessing.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace orvex {

namespace {

// Fills a format with four integers; snprintf cuts off any text beyond 255 characters.
std::string Format(const char* format, int32_t a, int32_t b, int32_t c, int32_t d) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

std::unique_ptr<ProgressWindow> StartProgress(UiServices& ui, const char* title, const char* line1,
                                              bool start) {
    // A window created with start false is only set up; the load starts it once it knows there is
    // a body to read.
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
    // The percentage is computed in 64 bits from the point's place in its line; e.g. k = 4 of 10
    // points gives 50. Using k + 1 makes the last point show 100.
    progress.SetPosition(static_cast<int>(int64_t{100} * (k + 1) / pointCount));
    return progress.HasUserCancelled();
}

} // namespace

// One entry of the project body, as read before any point data file: a line, or a point of it
// with its fields (incomplete when the body ends inside them).
struct BodyStep {
    bool isLine = false;
    // False only for the last step, when the body ended inside this point's fields; the load stops
    // there.
    bool complete = true;
    int32_t lineNumber = 0;
    int32_t pointNumber = 0;
    int32_t k = 0;          // the point's place in its line entry
    int32_t pointCount = 0; // the points the line entry announces
    // Holds the point entry's fields after its number: record count, sample interval, zero index,
    // current offset, current length and record length, in the order the load uses them.
    int32_t fields[kPointEntryFields - 1] = {};
    size_t file = 0; // the point data file, an index into the read-ahead's list
};

// The point data files of a load, read and decoded ahead by worker threads, a few files ahead
// of the one the load is at; the load takes each one's result in its own order.
class PointFileReadAhead {
public:
    struct File {
        fs::path path;
        int32_t recordCount = 0;
        int32_t zeroIndex = 0;
    };
    // A worker starts a file only while its index is at most taken_ + kAhead, so decoding never
    // runs more than kAhead files past the one the load is at.
    static constexpr size_t kAhead = 8;

    PointFileReadAhead(std::vector<File> files, const ScrambleTables& tables)
        : files_(std::move(files)), tables_(tables), results_(files_.size()) {
        // There are one or two workers; hardware_concurrency may report 0, which max turns into
        // one.
        const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
        // There are never more workers than files, so an empty list starts none.
        for (unsigned i = 0; i < cores && i < files_.size(); ++i) {
            workers_.emplace_back([this] { Work(); });
        }
    }
    ~PointFileReadAhead() {
        {
            // Setting stop_ under the lock lets waiting workers wake and return; a worker still
            // decoding finishes that file before it sees stop_. Joining here keeps the workers
            // from outliving the members they use.
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }
    PointFileReadAhead(const PointFileReadAhead&) = delete;
    PointFileReadAhead& operator=(const PointFileReadAhead&) = delete;

    // The file's contents once decoded; the files after it may then be read.
    LoadedPointFile Take(size_t file) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Setting taken_ before waiting widens the window, so workers held back by kAhead can
        // continue while the load waits.
        taken_ = file;
        changed_.notify_all();
        changed_.wait(lock, [&] { return results_[file].has_value(); });
        LoadedPointFile result = std::move(*results_[file]);
        // Emptying the slot frees the decoded data now; each file is taken once.
        results_[file].reset();
        return result;
    }

private:
    void Work() {
        std::vector<uint8_t> buffer; // the bytes of one file, kept for the next
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // Workers sleep while the next file lies beyond the window. They wake to stop, to exit
            // once every file is claimed, or to take the next file.
            changed_.wait(
                lock, [&] { return stop_ || next_ >= files_.size() || next_ <= taken_ + kAhead; });
            if (stop_ || next_ >= files_.size()) {
                return;
            }
            // Claiming a file under the lock gives it to exactly one worker. Decoding then runs
            // unlocked, so other workers and Take can proceed.
            const size_t i = next_++;
            lock.unlock();
            LoadedPointFile loaded = LoadPointFile(files_[i].path, files_[i].recordCount, tables_,
                                                   std::nullopt, files_[i].zeroIndex, buffer);
            lock.lock();
            results_[i] = std::move(loaded);
            changed_.notify_all();
        }
    }

    const std::vector<File> files_;
    const ScrambleTables tables_;
    // One slot per file, filled by a worker and emptied by Take.
    std::vector<std::optional<LoadedPointFile>> results_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;  // the next file a worker takes up
    size_t taken_ = 0; // the file the load waits for or last took
    bool stop_ = false;
};

// The creation time is taken once, when the document is made; it is the time a fresh project
// header records.
ProjectDocument::ProjectDocument(UiServices& ui) : createdTime(LocalSystemTime()), ui_(ui) {}

void ProjectDocument::AddRecordedMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index,
                                             PointRecord&& r) {
    // Only a point that already exists has its voltages aligned to its zero index before the store
    // takes the record.
    if (const SurveyPoint* point = store.FindPoint(lineNumber, pointNumber)) {
        const auto count = static_cast<int32_t>(r.voltage1.size());
        AlignVoltages(r.voltage1.data(), r.voltage2.data(), count, point->zeroIndex);
    }
    Measurement* added =
        store.AddMeasurement(lineNumber, pointNumber, index, std::move(r.current1),
                             std::move(r.current2), std::move(r.voltage1), std::move(r.voltage2));
    Recorded(lineNumber, pointNumber, index, added);
}

void ProjectDocument::Recorded(int32_t lineNumber, int32_t pointNumber, int32_t index,
                               Measurement* added) {
    // Observers hear of the measurement first; the selection then moves to it, and both views are
    // allowed to draw.
    for (DocumentObserver* o : observers_) {
        o->MeasurementRecorded(lineNumber, pointNumber, index, added);
    }
    SurveyLine* line = store.FindLine(lineNumber);
    selection.measurement = added;
    selection.point = store.FindPoint(lineNumber, pointNumber);
    selection.line = line;
    decayView.drawEnabled = true;
    profileView.drawEnabled = true;
    // A load tells the views once, when it ends.
    if (!loading_) {
        Notify(&DocumentObserver::UpdateAllViews);
    }
}

void ProjectDocument::RemoveObserver(DocumentObserver* observer) {
    // Every entry of the observer is removed, so one registered twice is removed in one call.
    std::erase(observers_, observer);
}

void ProjectDocument::Notify(void (DocumentObserver::*event)()) {
    // Observers are called in the order they were added.
    for (DocumentObserver* o : observers_) {
        (o->*event)();
    }
}

void ProjectDocument::SelectLine(int32_t lineNumber) {
    // An unknown line leaves the selection's line null. The point and measurement are left as they
    // were, and only the level says which of them counts.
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
    // The wave view's time range goes back to the settings before the project is emptied.
    decayView.timeStart = settings.waveTimeStart;
    decayView.timeEnd = settings.waveTimeEnd;
    // The selection is dropped before the store is cleared, so no pointer into freed points
    // survives. The history goes too, since its steps hold the old store's objects.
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
                                    bool& folderReported, PointFileReadAhead& readAhead,
                                    size_t file) {
    // Without a data folder, the read-ahead's result for this file is never taken and the point
    // stays without measurements.
    if (!sources_.HasPointFolder()) {
        // One box per load, not one per point of a project whose data folder is gone.
        if (!folderReported) {
            ui_.ShowMessage(text::kChangeDirectoryFailed, text::kAppName, MessageButtons::Ok);
            folderReported = true;
        }
        return;
    }
    LoadedPointFile loaded = readAhead.Take(file);
    if (!point.measurements.empty()) {
        // A point listed again: its records must match those it has, and are read again so.
        const Measurement& first = *point.measurements.front();
        std::vector<uint8_t> buffer;
        // The read-ahead decoded this file without expected sample counts. Its result is therefore
        // discarded, and the file is decoded again on this thread with the counts of the point's
        // first measurement.
        loaded = LoadPointFile(sources_.PointFile(PointFileName(lineNumber, point.pointNumber)),
                               recordCount, scrambleTables,
                               SampleCounts{first.currentCount, first.voltageCount},
                               point.zeroIndex, buffer);
    }
    const int32_t pointNumber = point.pointNumber;
    for (std::unique_ptr<Measurement>& m : loaded.measurements) {
        const int32_t index = m->index;
        // Each measurement goes through Recorded, so the selection ends on the last one read; view
        // updates wait for the end of the load.
        Measurement* added = store.AddMeasurement(lineNumber, pointNumber, std::move(m));
        Recorded(lineNumber, pointNumber, index, added);
    }
    // A damaged file keeps the measurements returned with it and gets a message of its own.
    if (loaded.status == PointFileStatus::Damaged) {
        ui_.ShowMessage(text::kDataFileDamaged, "", MessageButtons::Ok);
    }
}

// Reads the body's entries into steps without touching the store. A file that ends cleanly at a
// line or point number gives Ended. A file that ends inside a point's fields gives Damaged, with
// that point kept as incomplete. Reading every announced line gives Whole. E.g. lineCount 2 with
// the second line's point count missing yields that line's step and Ended.
ProjectDocument::BodyState ProjectDocument::ReadBody(BinaryFile& file, int32_t lineCount,
                                                     std::vector<BodyStep>& steps) {
    for (int32_t li = 0; li < lineCount; ++li) {
        const std::optional<int32_t> lineNumber = file.ReadInt32();
        // A missing line number makes the count missing too, which ends the body without a line
        // step.
        const std::optional<int32_t> pointCount = lineNumber ? file.ReadInt32() : std::nullopt;
        if (lineNumber) {
            BodyStep line;
            line.isLine = true;
            line.lineNumber = *lineNumber;
            steps.push_back(line);
        }
        if (!pointCount) {
            return BodyState::Ended;
        }
        // A negative point count reads no points.
        for (int32_t k = 0; k < *pointCount; ++k) {
            const std::optional<int32_t> pointNumber = file.ReadInt32();
            if (!pointNumber) {
                return BodyState::Ended;
            }
            BodyStep point;
            point.lineNumber = *lineNumber;
            point.pointNumber = *pointNumber;
            point.k = k;
            point.pointCount = *pointCount;
            for (int32_t& field : point.fields) {
                const std::optional<int32_t> value = file.ReadInt32();
                if (!value) {
                    point.complete = false;
                    steps.push_back(point);
                    return BodyState::Damaged;
                }
                field = *value;
            }
            steps.push_back(point);
        }
    }
    return BodyState::Whole;
}

JobResult ProjectDocument::LoadProject() {
    auto progress = StartProgress(ui_, text::kLoadTitle, text::kLoadLine1, false);
    std::error_code ec;
    // The folder is checked before the lock and the recovery, so a missing folder only shows the
    // message.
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
    KeepFreedMemory();
    // Recover finishes or discards an interrupted save before anything is read, and its result
    // names the project and point files to read.
    sources_ = SaveTransaction::Recover(*files_, location_.ProjectFile(), location_.DataFolder());
    BinaryFile file(sources_.projectFile);
    if (!file.IsOpen()) {
        return JobResult::Failed;
    }
    // The tables start as the current ones, so a header whose tables cannot be read keeps them.
    ProjectHeader header{0, scrambleTables};
    if (ReadProjectHeader(file, header) != HeaderStatus::Ok) {
        ui_.ShowMessage(text::kWrongProjectType, "", MessageButtons::Ok);
        return JobResult::Failed;
    }
    scrambleTables = header.tables;
    store.Clear();
    ForgetHistory(); // the steps were the store's, which is gone
    if (!HasBody(file, header)) {
        // A header with no body is an empty project, opened without starting the progress window.
        return JobResult::Done;
    }
    progress->Start();
    progress->SetRange(0, 100);
    progress->ResetTimer();

    // The body is read first (reads stop at the end of the file: every later read would fail
    // as well), so that the point data files can be read ahead on other threads; the store,
    // the tree and the messages then follow the body in its order, as if each file were read
    // when its point comes.
    const int32_t lineCount = file.ReadInt32().value_or(0);
    std::vector<BodyStep> steps;
    BodyState state = ReadBody(file, lineCount, steps);
    std::vector<PointFileReadAhead::File> files;
    for (BodyStep& step : steps) {
        if (!step.isLine && step.complete) {
            step.file = files.size();
            // Only complete points get a file, and its record count and zero index come from
            // fields 0 and 2.
            files.push_back({sources_.PointFile(PointFileName(step.lineNumber, step.pointNumber)),
                             step.fields[0], step.fields[2]});
        }
    }
    bool cancelled = false;
    {
        // The read-ahead lives only in this block, so leaving it, after a cancel too, stops and
        // joins its workers before the damage and cancel handling below.
        PointFileReadAhead readAhead(std::move(files), scrambleTables);
        bool folderReported = false;
        // loading_ keeps Recorded from updating the views after every measurement.
        loading_ = true;
        for (const BodyStep& step : steps) {
            if (step.isLine) {
                store.AddLine(step.lineNumber);
                continue;
            }
            SurveyPoint* point = store.AddPoint(step.lineNumber, step.pointNumber);
            // The incomplete point is added without its fields, and the load stops at it.
            if (!step.complete) {
                break;
            }
            point->sampleInterval = step.fields[1];
            point->zeroIndex = step.fields[2];
            point->currentOffset = step.fields[3];
            point->currentLength = step.fields[4];
            point->recordLength = step.fields[5];
            // Cancelling stops before this point's file is read.
            if (ReportPoint(*progress, text::kLoadLine2, step.lineNumber, lineCount,
                            step.pointNumber, step.pointCount, step.k)) {
                cancelled = true;
                break;
            }
            ReadPointFile(*point, step.lineNumber, step.fields[0], folderReported, readAhead,
                          step.file);
            // The point's curve is marked not valid once its measurements have arrived.
            point->curveValid = false;
        }
        loading_ = false;
    }
    // Ended shows no message. Only a body cut off inside a point's fields does, and only when the
    // load was not cancelled.
    if (!cancelled && state == BodyState::Damaged) {
        ui_.ShowMessage(text::kDataFileDamaged, "", MessageButtons::Ok);
    }
    if (cancelled) {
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
        // The document's sample interval comes from the first point of the first line, and stays
        // as it was for an empty project.
        sampleInterval = store.lines.front()->points.front()->sampleInterval;
    }
    Notify(&DocumentObserver::UpdateAllViews);
    return JobResult::Done;
}

JobResult ProjectDocument::SaveProject(const fs::path& projectFile, bool replaceFolder) {
    // The progress window starts at once, unlike the load's.
    auto progress = StartProgress(ui_, text::kSaveTitle, text::kSaveLine1, true);
    const fs::path folder = ProjectLocation(projectFile).DataFolder();
    SaveTransaction save(*files_, projectFile, folder, replaceFolder);
    // fail discards the staged files and names the file that could not be written.
    auto fail = [&] {
        save.Abort();
        ui_.ShowMessage(text::kWriteFailed + save.FailedPath().string(), text::kAppName,
                        MessageButtons::Ok);
        return JobResult::Failed;
    };
    switch (save.Begin()) {
    case SaveTransaction::BeginResult::Started:
        break;
    // Busy returns with its own message and without calling Abort.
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
                // Cancelling discards the staging, leaving the project on disk as it was.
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
    // HistoryMoved then sets modified to 0 and tells the observers.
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
    // Relative paths become absolute against the working folder. An empty path, or one with no
    // file name, fails without a message.
    const fs::path absolute = path.empty() ? fs::path() : fs::absolute(path, ec);
    if (absolute.empty() || ec || !absolute.has_filename()) {
        return JobResult::Failed; // no file to read, as for one that is missing
    }
    // The location is set before the load, so it stays even when the load fails.
    location_ = ProjectLocation(absolute);
    loadCancelled_ = false;
    ResetForOpen();
    // Drawing stays off until Recorded enables it with the first measurement loaded.
    decayView.drawEnabled = false;
    profileView.drawEnabled = false;
    Notify(&DocumentObserver::UpdateAllViews);
    return LoadProject();
}

JobResult ProjectDocument::SaveProjectCommand() {
    // Nothing is written when there is no location or after a cancelled load, and the result is
    // still Done.
    if (!location_.IsSet() || loadCancelled_) {
        return JobResult::Done;
    }
    return SaveProject(location_.ProjectFile(), false);
}

JobResult ProjectDocument::SaveProjectAs() {
    char name[64];
    // The default name is formatted from projectCounter into 64 characters.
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
    // The target is the name plus .prj in the chosen folder, and the data folder is the name alone
    // beside it.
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
    // Only a finished save moves the document to the new file and renames it for the observers.
    if (result == JobResult::Done) {
        location_ = ProjectLocation(target);
        for (DocumentObserver* o : observers_) {
            o->ProjectRenamed(location_.Name());
        }
    }
    return result;
}

JobResult ProjectDocument::PromptSave() {
    // modified is 0 when the history is at its clean mark, and then nothing is asked.
    if (modified == 0) {
        return JobResult::Done;
    }
    // Any answer other than Ok cancels without saving.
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
    // Comparing by address leaves a selection of any other point alone.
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
        // The selection is cleared before TakePoint, so it never refers to a point outside the
        // store. TakePoint fills position_, which Undo uses to put the point back where it was.
        doc_.ForgetPoint(doc_.store.FindPoint(lineNumber_, pointNumber_));
        point_ = doc_.store.TakePoint(lineNumber_, pointNumber_, position_);
        for (DocumentObserver* o : doc_.observers_) {
            o->PointRemoved(lineNumber_, pointNumber_);
        }
        doc_.Notify(&DocumentObserver::UpdateAllViews);
    }
    void Undo() override {
        // point_ owns the point while it is deleted. Putting it back moves it to the store, and
        // destroying a command that still holds it frees it.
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
        // position_ is the measurement's place within its point, filled by TakeMeasurement and
        // used by Undo.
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
    // The command is run before it is pushed, so the history holds only steps already done; a
    // missing point adds no step.
    auto command = std::make_unique<DeletePointCommand>(*this, lineNumber, pointNumber);
    command->Redo();
    history_.Push(std::move(command));
    HistoryMoved();
}

void ProjectDocument::DeleteMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index) {
    const SurveyPoint* point = store.FindPoint(lineNumber, pointNumber);
    // An existing point with no measurements is deleted as a whole. For a missing point, the
    // measurement check below fails and nothing happens.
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
    // HistoryMoved runs only when a step was actually undone.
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
    // modified follows the clean mark: after a save, one delete sets it to 1 and undoing that
    // delete sets it back to 0.
    modified = history_.IsClean() ? 0 : 1;
    Notify(&DocumentObserver::HistoryChanged);
}

} // namespace orvex
