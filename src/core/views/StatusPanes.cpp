/*
 * Builds the four status-bar texts from the decay view's selection. Each pane keeps its default
 * label unless the selection holds that item at a level that shows it. The length pane shows the
 * first point's record time after its zero index.
 */
#include "views/StatusPanes.h"

#include "services/Messages.h"
#include "survey/SurveyStore.h"
#include "views/DecayCurvePresenter.h"

#include <cstdio>

namespace orvex {

namespace {

// The format must take exactly one long long, and the result is cut to 63 characters.
std::string Numbered(const char* format, long long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::array<std::string, 4> StatusPaneTexts(const DecayCurvePresenter& view) {
    const SelectionLevel level = view.selection.level;
    const SurveyLine* line = view.selection.line;
    const SurveyPoint* point = view.selection.point;
    const Measurement* m = view.selection.measurement;
    std::array<std::string, 4> panes{text::kLinePane, text::kPointPane, text::kMeasurementPane,
                                     text::kLengthPane};
    if (line) {
        panes[0] = Numbered(text::kLinePaneValue, line->lineNumber);
    }
    // A point is shown only below line level, and a measurement only at measurement level, so
    // stale lower-level pointers left in the selection are ignored.
    if (point && level != SelectionLevel::Line) {
        panes[1] = Numbered(text::kPointPaneValue, point->pointNumber);
    }
    if (m && level == SelectionLevel::Measurement) {
        panes[2] = Numbered(text::kMeasurementPaneValue, m->index);
    }
    if (line && !line->points.empty()) {
        const SurveyPoint& first = *line->points.front();
        // Record length is in samples, so for example (1000 − 100) × 10 gives 9000, in the sample
        // interval's unit.
        const long long length =
            (static_cast<long long>(first.recordLength) - first.zeroIndex) * first.sampleInterval;
        panes[3] = Numbered(text::kLengthPaneValue, length);
    }
    return panes;
}

} // namespace orvex
