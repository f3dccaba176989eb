#pragma once

#include <cstdint>
#include <vector>

namespace orvex {

class Chart;
class SurveyStore;
struct SurveyLine;

// The multi-channel profile of one line: the normalised voltage of every point at each time
// gate, one curve per gate, point number along the horizontal axis.
class ProfilePresenter {
public:
    explicit ProfilePresenter(SurveyStore& store) : store_(store) {}

    SurveyLine* currentLine = nullptr;
    int32_t gateStart = 100;
    int32_t gateEnd = 10000; // cut to the end of the records at a draw, and kept so
    int32_t gateCount = 24;
    std::vector<int32_t> gateTimes; // of the last draw
    bool drawEnabled = false;

    void Draw(Chart& chart);

private:
    SurveyStore& store_;
};

} // namespace orvex
