/*
 * Holds the state of the raw export dialog: the chosen line, the start and end times and the
 * target file. The integer field base class copies the times to and from the fields through
 * Values. Construction picks the first line and a default file in the project's folder. Browse and
 * OnUpDown read the fields before changing anything, and Export reads them before handing the
 * values to ExportRawData.
 */
#include "RawExportDialog.h"

#include "SurveyStore.h"
#include "UiServices.h"

#include <cstdio>
#include <filesystem>

namespace orvex {

RawExportDialog::RawExportDialog(UiServices& ui, DialogFields& fields, SurveyStore& store,
                                 int32_t start, int32_t end, const std::string& projectFileName,
                                 const std::string& dataFolder)
    : IntegerFieldDialog(ui, fields), rawStartTime(start), rawEndTime(end), store_(store) {
    const auto dot = projectFileName.rfind('.');
    // Only the last extension is removed: "a.b.prj" gives "a.b", and a name with no dot is kept
    // whole.
    projectName_ = dot == std::string::npos ? projectFileName : projectFileName.substr(0, dot);
    // The data folder lies beside the project file: its parent is the project's folder.
    projectFolder_ = std::filesystem::path(dataFolder).parent_path().string();
    if (!store_.lines.empty()) {
        rawLine = store_.lines.front().get();
        // With no lines, rawLine stays null and rawFile stays empty.
        rawFile = (std::filesystem::path(projectFolder_) / DefaultName()).string();
    }
}

std::string RawExportDialog::DefaultName() const {
    return RawCsvFileName(projectName_, rawLine ? rawLine->lineNumber : 0, rawStartTime,
                          rawEndTime);
}

std::vector<std::string> RawExportDialog::LineItems() const {
    std::vector<std::string> items;
    for (const auto& line : store_.lines) {
        char text[32];
        // Line numbers are padded to four digits, e.g. 7 is shown as 0007. The items follow the
        // store's line order, which is the order SelectLine's index refers to.
        std::snprintf(text, sizeof text, "线号%04d", line->lineNumber);
        items.push_back(text);
    }
    return items;
}

void RawExportDialog::SelectLine(int index) {
    if (store_.lines.empty()) {
        return;
    }
    const size_t k = index >= 0 && index < store_.lineCount() ? static_cast<size_t>(index) : 0;
    rawLine = store_.lines[k].get();
}

void RawExportDialog::OnUpDown(Field field, bool up) {
    // Reading the fields first makes the step apply to what the user typed. The value stops at the
    // int32 limits instead of wrapping.
    TakeValues(false);
    int32_t& v = field == Start ? rawStartTime : rawEndTime;
    if (up && v < INT32_MAX) {
        ++v;
    } else if (!up && v > INT32_MIN) {
        --v;
    }
    ShowValues();
}

bool RawExportDialog::Browse() {
    if (!rawLine) {
        return false;
    }
    // The fields are read before the default name is built, so the suggested name carries the
    // times currently typed.
    TakeValues(false);
    const std::optional<std::string> chosen = ui_.ChooseSaveFile(
        {"导出数据", "CSV Files (*.csv);;All Files (*)",
         (std::filesystem::path(projectFolder_) / DefaultName()).string(), "csv"});
    if (!chosen) {
        return false;
    }
    rawFile = *chosen;
    ShowValues();
    return true;
}

RawExportResult RawExportDialog::Export(const std::function<void(int)>& progress) {
    if (!TakeValues(true)) {
        return RawExportResult::NotRun;
    }
    return ExportRawData(rawStartTime, rawEndTime, rawFile, rawLine, progress);
}

} // namespace orvex
