#pragma once

#include "document/ProjectLocation.h"
#include "document/UndoStack.h"
#include "formats/AppSettings.h"
#include "formats/PointFile.h"
#include "formats/SaveTransaction.h"
#include "formats/ScrambleTables.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Result.h"
#include "survey/SurveyStore.h"
#include "views/DecayCurvePresenter.h"
#include "views/ProfilePresenter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex {

class BinaryFile;
class PointFileReadAhead;
class ProgressWindow;
struct BodyStep;
class UiServices;

// What the project tree and the views are told by the document.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    // A record of the point data file was read; `added` is none when the point already had a
    // measurement with that index.
    virtual void MeasurementRecorded(int32_t /*lineNumber*/, int32_t /*pointNumber*/,
                                     int32_t /*index*/, Measurement* /*added*/) {}
    // The store was emptied: before a project is read, and after a cancelled load.
    virtual void ProjectReset() {}
    // What the views show changed; they redraw.
    virtual void UpdateAllViews() {}
    // Save As gave the project a new name.
    virtual void ProjectRenamed(const std::string& /*name*/) {}
    // A point or a measurement was deleted, or put back in its place by an undo (its position
    // among its siblings is the store's).
    virtual void PointRemoved(int32_t /*lineNumber*/, int32_t /*pointNumber*/) {}
    virtual void PointRestored(int32_t /*lineNumber*/, int32_t /*pointNumber*/) {}
    virtual void MeasurementRemoved(int32_t /*lineNumber*/, int32_t /*pointNumber*/,
                                    int32_t /*index*/) {}
    virtual void MeasurementRestored(int32_t /*lineNumber*/, int32_t /*pointNumber*/,
                                     int32_t /*index*/) {}
    // What can be undone or redone, or whether the project is modified, changed.
    virtual void HistoryChanged() {}
};

// What a load or save came to: done, cancelled, or failed (the user has been told why).
using JobResult = ResultCode;

// The open project: the survey, where it lives on disk, and the load and save jobs.
class ProjectDocument {
public:
    explicit ProjectDocument(UiServices& ui);

    SurveyStore store;
    SystemTime createdTime;
    int32_t projectCounter = 1;
    // 1 when the project differs from the file: set by every change and undo, cleared by a
    // save, an open, and an undo back to the state last saved or opened.
    int32_t modified = 0;
    int32_t sampleInterval = 0;
    ScrambleTables scrambleTables;

    // The program's settings, held here alone: the main window loads, changes and saves them,
    // the views and dialogs start from them.
    AppSettings settings;

    // What the two curve views show; the document points them at the selection.
    Selection selection;
    DecayCurvePresenter decayView{selection};
    ProfilePresenter profileView{store, selection};

    void AddObserver(DocumentObserver* observer) { observers_.push_back(observer); }
    void RemoveObserver(DocumentObserver* observer);

    void SelectLine(int32_t lineNumber);
    void SelectPoint(int32_t lineNumber, int32_t pointNumber);
    void SelectMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index);
    UiServices& Ui() { return ui_; }
    // The file operations of saves; the real file system unless a test puts another in place.
    void SetFileSystem(FileSystem& files) { files_ = &files; }

    // The file the next Save writes, the one opened or the one last saved as, and all that is
    // derived from it; not set until a project is opened.
    const ProjectLocation& Location() const { return location_; }

    void AddRecordedMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index,
                                PointRecord&& record);
    void ResetForOpen();
    JobResult LoadProject();

    // Project commands.
    JobResult OpenProject();
    JobResult OpenProjectFile(const std::filesystem::path& path);
    JobResult SaveProjectCommand();
    JobResult SaveProjectAs();
    JobResult SaveProjectAsFile(const std::filesystem::path& path);
    JobResult PromptSave();

    // Deletions made by the user; they mark the project modified and can be undone. Deleting
    // what is not there changes nothing.
    void DeletePoint(int32_t lineNumber, int32_t pointNumber);
    void DeleteMeasurement(int32_t lineNumber, int32_t pointNumber, int32_t index);

    // The user's changes to the project since it was opened, one step at a time.
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();

private:
    class DeletePointCommand;
    class DeleteMeasurementCommand;

    void Notify(void (DocumentObserver::*event)());
    // Drops the selection of what goes with the point or the measurement.
    void ForgetPoint(const SurveyPoint* point);
    void ForgetMeasurement(const Measurement* measurement);
    // Nothing to undo, and the project as it is now is the state of its file.
    void ForgetHistory();
    // The modified flag follows the history, and the observers hear of it.
    void HistoryMoved();
    void ForgetSelection();
    // Writes every point data file and the project file as one all-or-nothing save.
    JobResult SaveProject(const std::filesystem::path& projectFile, bool replaceFolder);

    enum class BodyState { Whole, Ended, Damaged };
    // Reads the line and point entries of the project body into `steps`.
    static BodyState ReadBody(BinaryFile& file, int32_t lineCount, std::vector<BodyStep>& steps);
    void ReadPointFile(SurveyPoint& point, int32_t lineNumber, int32_t recordCount,
                       bool& folderReported, PointFileReadAhead& readAhead, size_t file);
    // Tells the observers of a measurement read and selects it.
    void Recorded(int32_t lineNumber, int32_t pointNumber, int32_t index, Measurement* added);

    UiServices& ui_;
    FileSystem* files_ = &FileSystem::Real();
    std::vector<DocumentObserver*> observers_;
    ProjectLocation location_;
    UndoStack history_;
    bool loadCancelled_ = false; // nothing of the project is loaded: Save has nothing to write
    bool loading_ = false;       // the views are told once the load ends, not per record
    ProjectSources sources_;     // where the load in progress reads from
};

} // namespace orvex
