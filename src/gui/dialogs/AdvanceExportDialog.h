#pragma once

#include "dialogs/SectionFields.h"
#include "sections/SectionComputation.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace orvex {

class UiServices;

// "超前探文件导出": the data and boundary files, the loops, and the directions of the fan
// drawn around the end of the roadway.
class AdvanceExportDialog : public QDialog {
    Q_OBJECT
public:
    AdvanceExportDialog(UiServices& ui, const std::string& dataFile,
                        const std::string& boundaryFile, QWidget* parent = nullptr);
    const SectionSettings& settings() const { return settings_; }
    QCheckBox& direction(int k) const { return *directions_[static_cast<size_t>(k)]; }
    void accept() override;

private:
    UiServices& ui_;
    QLineEdit* data_;
    QLineEdit* boundary_;
    std::unique_ptr<SectionFields> fields_;
    std::array<QCheckBox*, kFanDirections> directions_{};
    SectionSettings settings_;
};

} // namespace orvex
