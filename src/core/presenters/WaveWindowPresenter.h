#pragma once

#include "presenters/IntegerFieldDialog.h"

#include <array>
#include <cstdint>

namespace orvex {

// The waveform time window dialog: start and end in microseconds.
class WaveWindowPresenter : public IntegerFieldDialog {
public:
    enum Field { TimeStart = 0, TimeEnd = 1 };
    using IntegerFieldDialog::IntegerFieldDialog;

    int32_t timeStart = 0;
    int32_t timeEnd = 0;

    void Start() { ShowValues(); }
    void OnUpDown(Field field, bool up);

protected:
    std::vector<int32_t*> Values() override { return {&timeStart, &timeEnd}; }
};

// The frame's bounds for a confirmed waveform window: the end within 0 and the limit, the
// start within 0 and the end.
std::array<int32_t, 2> BoundWaveWindow(int32_t start, int32_t end, int32_t limit);

} // namespace orvex
