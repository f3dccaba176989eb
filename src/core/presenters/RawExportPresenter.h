#pragma once

#include "document/ProjectLocation.h"
#include "formats/RawCsvExport.h"
#include "presenters/IntegerFieldDialog.h"

#include <string>

namespace orvex {

class SurveyStore;
class UiServices;

// What the raw data export window shows besides its two time fields.
class RawExportView : public DialogFields {
public:
    virtual void SetFileText(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetResultText(const std::string& text) = 0;
};

// The raw data export dialog: the line, the time range and the file of a table of the line's
// normalised curves. It stays open for further exports.
class RawExportPresenter : public IntegerFieldDialog {
public:
    enum Field { Start = 0, End = 1 };
    RawExportPresenter(UiServices& ui, RawExportView& view, SurveyStore& store, int32_t start,
                       int32_t end, const ProjectLocation& location);

    int32_t rawStartTime;
    int32_t rawEndTime;
    std::string rawFile;
    SurveyLine* rawLine = nullptr;

    std::vector<std::string> LineItems() const;
    void SelectLine(int index);
    void OnUpDown(Field field, bool up);
    // A time field committed by the user (Enter, leaving it).
    void OnFieldCommitted();
    // The file field as the user edits it. A name of the user's own is kept from then on; an
    // emptied field goes back to the default name at the next change of line or range.
    void OnFileEdited(const std::string& text);
    // Asks for the file; false when the user cancelled or there is no line.
    bool Browse();
    // The export with the values in the fields; NotRun also when a field is not an integer.
    RawExportResult Export();
    void Show();

protected:
    std::vector<int32_t*> Values() override { return {&rawStartTime, &rawEndTime}; }

private:
    std::string DefaultName() const;
    // Unless the user chose a file of their own, the file is the default name of the line and
    // the range.
    void FollowDefaultName();
    // The progress and the result of the last export belong to another line, range or file.
    void ClearOutcome();

    RawExportView& view_;
    SurveyStore& store_;
    std::string projectName_;
    std::string projectFolder_;
    bool ownFile_ = false;
};

} // namespace orvex
