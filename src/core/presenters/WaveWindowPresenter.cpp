/*
 * Steps the waveform window's time fields one microsecond at a time and bounds a confirmed window
 * to the frame.
 */
#include "presenters/WaveWindowPresenter.h"

namespace orvex {

void WaveWindowPresenter::OnUpDown(Field field, bool up) {
    TakeValues(false);
    int32_t& v = field == TimeStart ? timeStart : timeEnd;
    // Stopping at the int32_t limits means a step never wraps the value around.
    if (up && v < INT32_MAX) {
        ++v;
    } else if (!up && v > INT32_MIN) {
        --v;
    }
    ShowValues();
}

std::array<int32_t, 2> BoundWaveWindow(int32_t start, int32_t end, int32_t limit) {
    if (end < 0) {
        end = 0;
    }
    if (end > limit) {
        end = limit;
    }
    if (start < 0) {
        start = 0;
    }
    // The end is bounded first, so the start is held against the bounded end: start 50 and end -5
    // give {0, 0}.
    if (start > end) {
        start = end;
    }
    return {start, end};
}

} // namespace orvex
