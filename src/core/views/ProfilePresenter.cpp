/*
 * Draws the multi-channel profile of the selected line, or of the store's first line when none is
 * selected. For each gate time it plots, against point number, the value of every point's computed
 * curve at that time. The gate times come from GeometricGateTimes, built only after gateEnd has
 * been cut to the last sample time of a reference record. All point indices are worked out with
 * the first point's sample interval, and one line series is added per gate, in gate order.
 */
#include "views/ProfilePresenter.h"

#include "gates/GateTimes.h"
#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"
#include "views/Chart.h"

#include <algorithm>
#include <cstdio>

namespace orvex {

namespace {

// Picks the first measurement of the first point, or else of the second point, and returns null
// when neither has one. The line must have at least one point, because front() is dereferenced
// without a check.
const Measurement* ReferenceMeasurement(const SurveyLine& line) {
    const SurveyPoint& first = *line.points.front();
    if (!first.measurements.empty()) {
        return first.measurements.front().get();
    }
    if (line.points.size() > 1 && !line.points[1]->measurements.empty()) {
        return line.points[1]->measurements.front().get();
    }
    return nullptr;
}

} // namespace

void ProfilePresenter::Draw(Chart& chart) {
    if (!drawEnabled) {
        return;
    }
    // Clearing comes before every early return, so a line with no points or no reference
    // measurement still shows its header and axis titles, but with no series.
    chart.RemoveAllSeries();
    SurveyLine* line = selection.line;
    if (!line && !store_.lines.empty()) {
        line = store_.lines.front().get();
    }
    if (!line) {
        return;
    }
    char header[64];
    std::snprintf(header, sizeof header, text::kProfileTitle, line->lineNumber);
    chart.SetHeader(header);
    chart.SetAxisTitle(ChartAxis::Left, std::string(text::kNormalisedTitle) + "\n");
    chart.SetAxisTitle(ChartAxis::Bottom, text::kPointAxisTitle);
    chart.SetAxisLogarithmic(ChartAxis::Left, true);
    if (line->points.empty()) {
        return;
    }
    const Measurement* reference = ReferenceMeasurement(*line);
    if (!reference) {
        return;
    }
    const SurveyPoint& p0 = *line->points.front();
    const int64_t dt0 = p0.sampleInterval;
    // This is the time of the reference record's last sample after the zero index. For example,
    // voltageCount 1000, zeroIndex 100 and dt0 10 give (1000 − 100 − 1) × 10 = 8990. The cut
    // gateEnd is kept for later draws.
    const int64_t tmax = (int64_t{reference->voltageCount} - p0.zeroIndex - 1) * dt0;
    if (gateEnd >= tmax) {
        gateEnd = static_cast<int32_t>(std::max<int64_t>(tmax, INT32_MIN));
    }
    gateTimes = GeometricGateTimes(gateStart, gateEnd, gateCount, gateCount);
    // This check comes after gateTimes is rebuilt, so the member always matches the latest draw,
    // and it guards the division by dt0 below.
    if (dt0 <= 0) {
        return;
    }
    // Each gate's series holds the points whose curve reaches that gate.
    std::vector<std::vector<double>> xs(gateTimes.size()), ys(gateTimes.size());
    for (const auto& point : line->points) {
        ComputePointCurve(*point);
        if (!point->curve || point->measurements.empty()) {
            continue;
        }
        const std::vector<float>& curve = point->curve->values;
        for (size_t g = 0; g < gateTimes.size(); ++g) {
            // Integer division drops the remainder. For example, gate 250, dt0 100 and zeroIndex
            // 20 give index 22. Gates that fall outside a point's curve simply leave that point
            // out of the gate's series.
            const int64_t index = point->zeroIndex + gateTimes[g] / dt0;
            if (index >= 0 && index < static_cast<int64_t>(curve.size())) {
                xs[g].push_back(point->pointNumber);
                ys[g].push_back(curve[index]);
            }
        }
    }
    // Every gate gets a series, even an empty one, so series index g is always gate g.
    for (size_t g = 0; g < gateTimes.size(); ++g) {
        chart.AddPoints(chart.AddLineSeries(), std::move(xs[g]), std::move(ys[g]));
    }
}

} // namespace orvex
