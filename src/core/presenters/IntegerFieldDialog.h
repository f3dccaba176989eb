#pragma once

#include "presenters/DialogFields.h"

#include <cstdint>
#include <vector>

namespace orvex {

class UiServices;

// Integer fields passed between a dialog's edits and its values; a field that does not hold an
// integer is refused with "Enter an integer." and the values stay as they were.
class IntegerFieldDialog {
public:
    IntegerFieldDialog(UiServices& ui, DialogFields& fields) : ui_(ui), fields_(fields) {}
    virtual ~IntegerFieldDialog() = default;

    // OK: false (the dialog stays open) when a field is not an integer.
    bool Accept() { return TakeValues(true); }

protected:
    virtual std::vector<int32_t*> Values() = 0;
    // Takes every field into its value, all or none; `report` shows the refusal.
    bool TakeValues(bool report);
    void ShowValues();

    UiServices& ui_;
    DialogFields& fields_;
};

} // namespace orvex
