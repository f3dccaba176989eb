#pragma once

#include "DisplayDialogs.h"
#include "RawCsvExport.h"

#include <string>

namespace orvex {

class SurveyStore;
class UiServices;

// The raw data export dialog: the line, the time range and the file of a table of the line's
// normalised curves. It stays open for further exports.
class RawExportDialog : public IntegerFieldDialog {
public:
    enum Field { Start = 0, End = 1 };
    RawExportDialog(UiServices& ui, DialogFields& fields, SurveyStore& store, int32_t start,
                    int32_t end, const std::string& projectFileName, const std::string& dataFolder);

    int32_t rawStartTime;
    int32_t rawEndTime;
    std::string rawFile;
    SurveyLine* rawLine = nullptr;

    std::vector<std::string> LineItems() const;
    void SelectLine(int index);
    void OnUpDown(Field field, bool up);
    // Asks for the file; false when the user cancelled or there is no line.
    bool Browse();
    // The export with the values in the fields; NotRun also when a field is not an integer.
    RawExportResult Export(const std::function<void(int)>& progress);
    void Show() { ShowValues(); }

protected:
    std::vector<int32_t*> Values() override { return {&rawStartTime, &rawEndTime}; }

private:
    std::string DefaultName() const;

    SurveyStore& store_;
    std::string projectName_;
    std::string projectFolder_;
};

} // namespace orvex
