#pragma once

#include "sections/SectionComputation.h"

#include <string>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace orvex {

class UiServices;

// The loop fields both section export dialogs share: sides (m) and turns of the transmitter
// and receiver loops, the depth coefficient, and for the roof/floor section the point spacing.
class SectionFields {
public:
    // Without the depth coefficient (a section that is not the relative one), it stays at the
    // value the fields start from.
    SectionFields(QWidget* parent, QGridLayout* grid, int row, bool withSpacing,
                  bool withDepthCoefficient = true);
    // The typed values into `settings`; false (after the refusal) when a field is not a number.
    bool Take(UiServices& ui, SectionSettings& settings) const;

private:
    QLineEdit* txSide_;
    QLineEdit* txTurns_;
    QLineEdit* rxSide_;
    QLineEdit* rxTurns_;
    QLineEdit* spacing_ = nullptr;
    QLineEdit* depthCoefficient_ = nullptr;
};

// The first row of a section dialog: "输出文件", the data file's field and "浏览", which asks
// for a .dat file through the program's file chooser. Returns the field.
QLineEdit* AddOutputFileRow(QDialog* dialog, QGridLayout* grid, const std::string& file,
                            UiServices& ui);

// The OK and Cancel buttons of a section export dialog, wired to accept and reject.
QDialogButtonBox* AddOkCancel(QDialog* dialog);

} // namespace orvex
