#pragma once

#include "survey/Selection.h"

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
    // The line of a selection of its own, or of one shared with the document.
    explicit ProfilePresenter(SurveyStore& store) : selection(own_), store_(store) {}
    ProfilePresenter(SurveyStore& store, Selection& shared) : selection(shared), store_(store) {}
    ProfilePresenter(const ProfilePresenter&) = delete;
    ProfilePresenter& operator=(const ProfilePresenter&) = delete;

    Selection& selection;
    int32_t gateStart = 100;
    int32_t gateEnd = 10000; // cut to the end of the records at a draw, and kept so
    int32_t gateCount = 24;
    std::vector<int32_t> gateTimes; // of the last draw
    bool drawEnabled = false;

    void Draw(Chart& chart);

private:
    Selection own_;
    SurveyStore& store_;
};

} // namespace orvex
