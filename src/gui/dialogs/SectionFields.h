#pragma once

#include "sections/SectionComputation.h"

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

// The OK and Cancel buttons of a section export dialog, wired to accept and reject.
QDialogButtonBox* AddOkCancel(QDialog* dialog);

} // namespace orvex
