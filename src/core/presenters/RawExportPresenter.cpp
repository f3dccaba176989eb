/*
 * Drives the raw-data export dialog: it holds the time window, the chosen line and the output
 * path. Until the user types or browses to a path of their own, the path follows a name built from
 * the project, the line number and the window. Any change of window, line or file clears the
 * progress and the result text. Export reads the fields, refreshes the default name and passes the
 * work to ExportRawData with a progress callback.
 */
#include "presenters/RawExportPresenter.h"

#include "services/Messages.h"
#include "services/UiServices.h"
#include "survey/SurveyStore.h"

#include <cstdio>
#include <filesystem>

namespace orvex {

namespace {} // namespace

RawExportPresenter::RawExportPresenter(UiServices& ui, RawExportView& view, SurveyStore& store,
                                       int32_t start, int32_t end, const ProjectLocation& location)
    : IntegerFieldDialog(ui, view), rawStartTime(start), rawEndTime(end), view_(view),
      store_(store) {
    projectName_ = location.Name();
    projectFolder_ = location.Folder().string();
    // With no lines, rawLine stays null and rawFile empty; FollowDefaultName and Browse then do
    // nothing.
    if (!store_.lines.empty()) {
        rawLine = store_.lines.front().get();
        rawFile = (std::filesystem::path(projectFolder_) / DefaultName()).string();
    }
}

std::string RawExportPresenter::DefaultName() const {
    // Line number 0 stands in the name when no line is chosen.
    return RawCsvFileName(projectName_, rawLine ? rawLine->lineNumber : 0, rawStartTime,
                          rawEndTime);
}

void RawExportPresenter::FollowDefaultName() {
    // Once the user has a path of their own, window and line changes no longer rename the file.
    if (ownFile_ || !rawLine) {
        return;
    }
    const std::string name = (std::filesystem::path(projectFolder_) / DefaultName()).string();
    if (name != rawFile) {
        rawFile = name;
        view_.SetFileText(rawFile);
    }
}

void RawExportPresenter::ClearOutcome() {
    view_.SetProgress(0);
    view_.SetResultText("");
}

void RawExportPresenter::Show() {
    ShowValues();
    view_.SetFileText(rawFile);
    ClearOutcome();
}

std::vector<std::string> RawExportPresenter::LineItems() const {
    std::vector<std::string> items;
    for (const auto& line : store_.lines) {
        char text[32];
        std::snprintf(text, sizeof text, text::kLineLabel, line->lineNumber);
        items.push_back(text);
    }
    return items;
}

void RawExportPresenter::SelectLine(int index) {
    if (store_.lines.empty()) {
        return;
    }
    const size_t k = index >= 0 && index < store_.lineCount() ? static_cast<size_t>(index) : 0;
    rawLine = store_.lines[k].get();
    FollowDefaultName();
    ClearOutcome();
}

void RawExportPresenter::OnUpDown(Field field, bool up) {
    TakeValues(false);
    int32_t& v = field == Start ? rawStartTime : rawEndTime;
    // Unlike the gate dialog, the times are bounded only by the int32 range.
    if (up && v < INT32_MAX) {
        ++v;
    } else if (!up && v > INT32_MIN) {
        --v;
    }
    ShowValues();
    FollowDefaultName();
    ClearOutcome();
}

// A field that is not an integer is left alone here; Export refuses it.
void RawExportPresenter::OnFieldCommitted() {
    const int32_t start = rawStartTime;
    const int32_t end = rawEndTime;
    // Only a real change to either time renames the file and clears the result; committing an
    // unchanged field keeps the result shown.
    if (TakeValues(false) && (rawStartTime != start || rawEndTime != end)) {
        FollowDefaultName();
        ClearOutcome();
    }
}

void RawExportPresenter::OnFileEdited(const std::string& text) {
    if (text == rawFile) {
        return;
    }
    rawFile = text;
    // Emptying the field hands the path back to the default name, which the next FollowDefaultName
    // writes in.
    ownFile_ = !text.empty();
    ClearOutcome();
}

bool RawExportPresenter::Browse() {
    if (!rawLine) {
        return false;
    }
    TakeValues(false);
    // The save dialog suggests the default name even when the user already has a path of their
    // own.
    const std::optional<std::string> chosen = ui_.ChooseSaveFile(
        {text::kExportRawTitle, "CSV Files (*.csv);;All Files (*)",
         (std::filesystem::path(projectFolder_) / DefaultName()).string(), "csv"});
    if (!chosen) {
        return false;
    }
    rawFile = *chosen;
    ownFile_ = true;
    ShowValues();
    view_.SetFileText(rawFile);
    ClearOutcome();
    return true;
}

RawExportResult RawExportPresenter::Export() {
    ClearOutcome();
    // Here the values are taken with true, unlike in the other handlers; when that fails, nothing
    // is exported and NotRun is returned.
    if (!TakeValues(true)) {
        return RawExportResult::NotRun;
    }
    FollowDefaultName();
    const RawExportResult r = ExportRawData(rawStartTime, rawEndTime, rawFile, rawLine,
                                            [this](int percent) { view_.SetProgress(percent); });
    // Any other outcome, NotRun included, leaves the result text empty.
    if (r == RawExportResult::Succeeded) {
        view_.SetResultText(text::kExportSucceeded);
    } else if (r == RawExportResult::Failed) {
        view_.SetResultText(text::kExportFailed);
    }
    return r;
}

} // namespace orvex
