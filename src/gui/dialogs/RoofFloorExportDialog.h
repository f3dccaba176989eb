#pragma once

#include "sections/SectionComputation.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLineEdit;

namespace orvex {

class UiServices;

// The loop fields both section export dialogs share: sides (m) and turns of the transmitter
// and receiver loops, the depth coefficient, and for the roof/floor section the point spacing.
class SectionFields {
public:
    SectionFields(QWidget* parent, QGridLayout* grid, int row, bool withSpacing);
    // The typed values into `settings`; false (after the refusal) when a field is not a number.
    bool Take(UiServices& ui, SectionSettings& settings) const;

private:
    QLineEdit* txSide_;
    QLineEdit* txTurns_;
    QLineEdit* rxSide_;
    QLineEdit* rxTurns_;
    QLineEdit* spacing_ = nullptr;
    QLineEdit* depthCoefficient_;
};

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
    QLineEdit* file_;
    std::unique_ptr<SectionFields> fields_;
    SectionSettings settings_;
};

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
    std::array<QCheckBox*, 13> directions_{};
    SectionSettings settings_;
};

} // namespace orvex
