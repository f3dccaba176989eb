#pragma once

#include "dialogs/SectionFields.h"
#include "sections/SectionComputation.h"

#include <QDialog>
#include <memory>

class QLineEdit;

namespace orvex {

class UiServices;

// "顶底板文件导出": the output file and the loops of a roof/floor section.
class RoofFloorExportDialog : public QDialog {
    Q_OBJECT
public:
    RoofFloorExportDialog(UiServices& ui, const std::string& file, QWidget* parent = nullptr);
    const SectionSettings& settings() const { return settings_; }
    QLineEdit& fileEdit() const { return *file_; }
    void accept() override;

private:
    UiServices& ui_;
    QLineEdit* file_ = nullptr;
    std::unique_ptr<SectionFields> fields_;
    SectionSettings settings_;
};

} // namespace orvex
