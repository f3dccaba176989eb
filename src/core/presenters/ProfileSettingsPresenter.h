#pragma once

#include "presenters/IntegerFieldDialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

// The multi-channel dialog: the time gates and their list.
class ProfileSettingsPresenter : public IntegerFieldDialog {
public:
    enum Field { GateStart = 0, GateEnd = 1, GateCount = 2 };
    using IntegerFieldDialog::IntegerFieldDialog;

    int32_t gateStart = 10;
    int32_t gateEnd = 1000;
    int32_t gateCount = 10;
    std::vector<int32_t> gateTimes;

    void Start();
    // The user committed a field (Enter, leaving it).
    void OnFieldCommitted(Field field);
    void OnUpDown(Field field, bool up);

protected:
    std::vector<int32_t*> Values() override { return {&gateStart, &gateEnd, &gateCount}; }

private:
    void RebuildList();
};

// "%7d us"
std::string GateListText(int32_t time);

} // namespace orvex
