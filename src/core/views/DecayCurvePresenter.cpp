/*
 * Draws the decay-curve chart for the current selection: Draw clears the chart and chooses a
 * drawing by curve type and selection level, resistivity for a line or a point, otherwise voltage,
 * current or normalised curves of a measurement, a point or a line. A drawing returns before its
 * header when the selection is incomplete or its time window unusable, leaving the chart empty.
 * Voltage and normalised curves are cut to the window from timeStart to timeEnd by TimeWindow;
 * current curves are drawn whole on their own time base. Normalised point and line curves go
 * through SummaryOf, which caches one CurveSummary per point and rebuilds it when the curve id,
 * zeroIndex or sample interval changes.
 */
#include "views/DecayCurvePresenter.h"

#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"
#include "views/Chart.h"
#include "views/CurveSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace orvex {

namespace {

using text::kCurrentTitle;
using text::kNormalisedTitle;
using text::kTimeTitle;
using text::kVoltageTitle;

// line must be non-null in every case; the format follows the deepest non-null of m and point, and
// snprintf cuts text past 159 characters.
std::string Header(const char* kind, const SurveyLine* line, const SurveyPoint* point,
                   const Measurement* m) {
    char text[160];
    if (m) {
        std::snprintf(text, sizeof text, text::kMeasurementHeader, kind, line->lineNumber,
                      point->pointNumber, m->index);
    } else if (point) {
        std::snprintf(text, sizeof text, text::kPointHeader, kind, line->lineNumber,
                      point->pointNumber);
    } else {
        std::snprintf(text, sizeof text, text::kLineHeader, kind, line->lineNumber);
    }
    return text;
}

// The samples of a record of n values that fall into the time window: array index
// zeroIndex + first + i is drawn at (first + i) * dt.
struct Window {
    int64_t first = 0;
    int64_t count = 0;
    int64_t zeroIndex = 0;
    int64_t dt = 0;
    bool usable = false;

    int64_t Index(int64_t i) const { return zeroIndex + first + i; }
    double X(int64_t i) const { return static_cast<double>((first + i) * dt); }
};

Window TimeWindow(int32_t timeStart, int32_t timeEnd, int32_t dt, int32_t zeroIndex, int64_t n) {
    Window w;
    if (dt <= 0) {
        return w; // no time axis without a sample interval
    }
    // Integer division truncates toward zero; e.g. timeStart 25, timeEnd 1000 and dt 10 give lo 2
    // and hi 100.
    const int64_t lo = timeStart / dt;
    const int64_t hi = timeEnd / dt;
    if (hi < lo) {
        return w;
    }
    w.usable = true;
    w.dt = dt;
    w.zeroIndex = zeroIndex;
    // first never goes below -zeroIndex, so Index(0) is never negative; e.g. zeroIndex 20 and lo
    // -50 give first -20, the array's start.
    w.first = std::max<int64_t>(lo, -int64_t{zeroIndex});
    // count stops at the array end and before hi; e.g. n 500, zeroIndex 20, first 2, hi 100 give
    // count 98, indices 22 to 119.
    w.count = std::max<int64_t>(std::min<int64_t>(n - zeroIndex, hi) - w.first, 0);
    return w;
}

// Adds one series of the window's samples, valueAt giving the value of an array index.
template <class ValueAt> void AddWindowSeries(Chart& chart, const Window& w, ValueAt valueAt) {
    const int series = chart.AddLineSeries();
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(static_cast<size_t>(w.count));
    ys.reserve(static_cast<size_t>(w.count));
    for (int64_t i = 0; i < w.count; ++i) {
        xs.push_back(w.X(i));
        ys.push_back(valueAt(w.Index(i)));
    }
    chart.AddPoints(series, std::move(xs), std::move(ys));
}

// Current sample j lies at R - 500 + j * dt, R being currentOffset * dt raised to a multiple
// of 500.
template <class ValueAt>
void AddCurrentSeries(Chart& chart, const SurveyPoint& point, int64_t n, ValueAt valueAt) {
    // Computed in int64 so the product of two int32 values cannot overflow; e.g. currentOffset 12
    // and sampleInterval 100 give raw 1200, steps 3, start 1000.
    const int64_t raw = int64_t{point.currentOffset} * point.sampleInterval;
    int64_t steps = raw / 500;
    // Division already rounds a negative raw up, so only a positive remainder needs the extra
    // step.
    if (raw % 500 != 0 && raw > 0) {
        ++steps;
    }
    const int64_t start = steps * 500 - 500;
    const int series = chart.AddLineSeries();
    // n is clamped at zero for the sizes; a negative n leaves both vectors empty and the loop does
    // nothing.
    std::vector<double> xs(static_cast<size_t>(std::max<int64_t>(n, 0)));
    std::vector<double> ys(xs.size());
    for (int64_t j = 0; j < n; ++j) {
        xs[j] = static_cast<double>(start + j * point.sampleInterval);
        ys[j] = valueAt(j);
    }
    chart.AddPoints(series, std::move(xs), std::move(ys));
}

void SetLinearAxes(Chart& chart, const char* leftTitle) {
    chart.SetAxisTitle(ChartAxis::Bottom, kTimeTitle);
    chart.SetAxisTitle(ChartAxis::Left, leftTitle);
    chart.SetAxisLogarithmic(ChartAxis::Bottom, false);
    chart.SetAxisLogarithmic(ChartAxis::Left, false);
    chart.SetAxisAutomatic(ChartAxis::Left);
}

// The mean over a point's measurements of one of their records, over [begin, end); the sum as
// it is when the point has a single measurement, else divided by their number and `lift` added.
std::vector<float> PointMean(const SurveyPoint& point,
                             const std::vector<float> Measurement::*record, int64_t begin,
                             int64_t end, float lift) {
    // Places in [begin, end) below zero or past a shorter measurement's record only add nothing.
    std::vector<float> sum(static_cast<size_t>(std::max<int64_t>(end - begin, 0)), 0.0f);
    for (const auto& m : point.measurements) {
        const std::vector<float>& values = (*m).*record;
        const int64_t stop = std::min<int64_t>(end, static_cast<int64_t>(values.size()));
        for (int64_t i = std::max<int64_t>(begin, 0); i < stop; ++i) {
            sum[i - begin] += values[i];
        }
    }
    const auto n = static_cast<float>(point.measurementCount());
    // With one measurement the sum is returned as is, without lift; e.g. records of 3 and 5 with
    // lift 0.5 give 4.5, a single record of 3 gives 3.
    if (point.measurementCount() >= 2) {
        for (float& v : sum) {
            v = v / n + lift;
        }
    }
    return sum;
}

// The time window of the selected measurement's voltage records, when there is one.
std::optional<Window> MeasurementWindow(const DecayCurvePresenter& v) {
    if (!v.selection.line || !v.selection.point || !v.selection.measurement) {
        return std::nullopt;
    }
    // The window is sized by the selected measurement's own voltageCount.
    const Window w =
        TimeWindow(v.timeStart, v.timeEnd, v.selection.point->sampleInterval,
                   v.selection.point->zeroIndex, v.selection.measurement->voltageCount);
    return w.usable ? std::optional<Window>(w) : std::nullopt;
}

void SetResistivityAxes(Chart& chart) {
    chart.SetAxisTitle(ChartAxis::Bottom, kTimeTitle);
    chart.SetAxisTitle(ChartAxis::Left, text::kResistivityTitle);
    chart.SetAxisLogarithmic(ChartAxis::Bottom, true);
    chart.SetAxisLogarithmic(ChartAxis::Left, true);
    chart.SetAxisAutomatic(ChartAxis::Left);
}

// One series of the usable gates of a sounding: the all-time resistivity at the time each
// value stands for, with a bar of one standard error either side (even on the log axis).
void AddResistivitySeries(Chart& chart, const Sounding& sounding) {
    const int series = chart.AddLineSeries();
    chart.SetPointMarkers(series, true);
    std::vector<double> xs, ys, low, high;
    for (const SoundingGate& g : sounding.gates) {
        if (g.flag != GateFlag::Ok) {
            continue;
        }
        xs.push_back(g.sampleTime);
        ys.push_back(g.allResistivity);
        // The bars are symmetric on a log scale; e.g. 100 with log error 0.1 spans about 90.5 to
        // 110.5.
        low.push_back(g.allResistivity * std::exp(-g.allResistivityLogError));
        high.push_back(g.allResistivity * std::exp(g.allResistivityLogError));
    }
    // Copied before xs is moved into AddPoints, as the bars need the same x values.
    std::vector<double> barX = xs;
    chart.AddPoints(series, std::move(xs), std::move(ys));
    chart.SetErrorBars(series, std::move(barX), std::move(low), std::move(high));
}

} // namespace

void DecayCurvePresenter::DrawPointResistivity(Chart& chart) const {
    SurveyPoint* p = selection.point;
    if (!selection.line || !p) {
        return;
    }
    Sounding s;
    // Any reported problem leaves the chart empty, without a header.
    if (ComputePointSounding(*selection.line, *p, p->sampleInterval, resistivityGates, sounding,
                             s) != SoundingProblem::None) {
        return;
    }
    chart.SetHeader(Header(text::kResistivityName, selection.line, p, nullptr));
    SetResistivityAxes(chart);
    AddResistivitySeries(chart, s);
}

void DecayCurvePresenter::DrawLineResistivity(Chart& chart) const {
    if (!selection.line || selection.line->points.empty()) {
        return;
    }
    std::vector<Sounding> soundings;
    // The first point's sample interval serves the whole line.
    if (ComputeLineSoundings(*selection.line, selection.line->points.front()->sampleInterval,
                             resistivityGates, sounding, soundings) != GateProblem::None) {
        return;
    }
    chart.SetHeader(Header(text::kResistivityName, selection.line, nullptr, nullptr));
    SetResistivityAxes(chart);
    // One series a point, in the line's order; a point without a sounding has an empty one.
    for (const Sounding& s : soundings) {
        AddResistivitySeries(chart, s);
    }
}

void DecayCurvePresenter::Draw(Chart& chart) const {
    if (!drawEnabled) {
        return;
    }
    // When drawing is disabled the chart is left as it was; otherwise old series go first, so a
    // drawing that returns early leaves an empty chart.
    chart.RemoveAllSeries();
    if (curveType == CurveType::Resistivity) {
        // Resistivity has only line and point drawings; a measurement-level selection draws its
        // point.
        if (selection.level == SelectionLevel::Line) {
            DrawLineResistivity(chart);
        } else {
            DrawPointResistivity(chart);
        }
        return;
    }
    switch (selection.level) {
    case SelectionLevel::Measurement:
        if (curveType == CurveType::Voltage) {
            DrawMeasurementVoltage(chart);
        } else if (curveType == CurveType::Current) {
            DrawMeasurementCurrent(chart);
        } else {
            DrawMeasurementNormalised(chart);
        }
        break;
    case SelectionLevel::Point:
        if (curveType == CurveType::Voltage) {
            DrawPointVoltage(chart);
        } else if (curveType == CurveType::Current) {
            DrawPointCurrent(chart);
        } else {
            DrawPointNormalised(chart);
        }
        break;
    // At line level every curve type other than resistivity draws normalised curves.
    case SelectionLevel::Line:
        DrawLineNormalised(chart);
        break;
    }
}

void DecayCurvePresenter::SetNormalisedAxes(Chart& chart) const {
    chart.SetAxisTitle(ChartAxis::Bottom, kTimeTitle);
    chart.SetAxisTitle(ChartAxis::Left, kNormalisedTitle);
    // Both axes follow logAxes together.
    chart.SetAxisLogarithmic(ChartAxis::Bottom, logAxes);
    chart.SetAxisLogarithmic(ChartAxis::Left, logAxes);
    chart.SetAxisAutomatic(ChartAxis::Left);
}

void DecayCurvePresenter::DrawMeasurementVoltage(Chart& chart) const {
    const Measurement* m = selection.measurement;
    const std::optional<Window> window = MeasurementWindow(*this);
    if (!window) {
        return;
    }
    const Window& w = *window;
    chart.SetHeader(Header(text::kVoltageName, selection.line, selection.point, m));
    SetLinearAxes(chart, kVoltageTitle);
    // voltage1 then voltage2, so they become series 0 and 1.
    AddWindowSeries(chart, w, [m](int64_t i) { return m->voltage1[i]; });
    AddWindowSeries(chart, w, [m](int64_t i) { return m->voltage2[i]; });
}

void DecayCurvePresenter::DrawMeasurementNormalised(Chart& chart) const {
    const Measurement* m = selection.measurement;
    const std::optional<Window> window = MeasurementWindow(*this);
    if (!window) {
        return;
    }
    const Window& w = *window;
    chart.SetHeader(Header(text::kNormalisedName, selection.line, selection.point, m));
    SetNormalisedAxes(chart);
    AddWindowSeries(chart, w, [m](int64_t i) {
        // The narrowing cast holds because the window keeps every index below voltageCount.
        return MeasurementNormalisedVoltage(*m, static_cast<int32_t>(i));
    });
}

void DecayCurvePresenter::DrawMeasurementCurrent(Chart& chart) const {
    const Measurement* m = selection.measurement;
    if (!selection.line || !selection.point || !m) {
        return;
    }
    chart.SetHeader(Header(text::kCurrentName, selection.line, selection.point, m));
    SetLinearAxes(chart, kCurrentTitle);
    // At most currentLength samples, and never more than the measurement holds.
    const int64_t n = std::max(std::min(m->currentCount, selection.point->currentLength), 0);
    AddCurrentSeries(chart, *selection.point, n, [m](int64_t j) { return m->current1[j]; });
    AddCurrentSeries(chart, *selection.point, n, [m](int64_t j) { return m->current2[j]; });
}

void DecayCurvePresenter::DrawPointVoltage(Chart& chart) const {
    const SurveyPoint* p = selection.point;
    if (!selection.line || !p || p->measurements.empty()) {
        return;
    }
    const Window w = TimeWindow(timeStart, timeEnd, p->sampleInterval, p->zeroIndex,
                                p->measurements.front()->voltageCount);
    if (!w.usable) {
        return;
    }
    chart.SetHeader(Header(text::kVoltageName, selection.line, p, nullptr));
    SetLinearAxes(chart, kVoltageTitle);
    // begin is the array index of the window's first sample; the lambda maps an array index back
    // to a place in mean.
    const int64_t begin = w.Index(0);
    for (auto record : {&Measurement::voltage1, &Measurement::voltage2}) {
        // lift 0.5 is added to each mean only when the point has two or more measurements.
        const std::vector<float> mean = PointMean(*p, record, begin, begin + w.count, 0.5f);
        AddWindowSeries(chart, w, [&](int64_t i) { return mean[i - begin]; });
    }
}

void DecayCurvePresenter::DrawPointNormalised(Chart& chart) const {
    SurveyPoint* p = selection.point;
    if (!selection.line || !p || p->measurements.empty()) {
        return;
    }
    // Recomputes only when stale; counts of zero leave the point without a curve, and nothing is
    // drawn.
    ComputePointCurve(*p);
    if (!p->curve) {
        return;
    }
    const std::vector<float>& curve = p->curve->values;
    const Window w = TimeWindow(timeStart, timeEnd, p->sampleInterval, p->zeroIndex,
                                static_cast<int64_t>(curve.size()));
    if (!w.usable) {
        return;
    }
    chart.SetHeader(Header(text::kNormalisedName, selection.line, p, nullptr));
    SetNormalisedAxes(chart);
    // The whole summary goes with the window's range, so one cached summary serves every window of
    // the same curve.
    chart.AddSummarisedPoints(chart.AddLineSeries(), SummaryOf(*p, p->sampleInterval),
                              static_cast<size_t>(w.Index(0)), static_cast<size_t>(w.count));
}

void DecayCurvePresenter::DrawPointCurrent(Chart& chart) const {
    const SurveyPoint* p = selection.point;
    if (!selection.line || !p || p->measurements.empty()) {
        return;
    }
    chart.SetHeader(Header(text::kCurrentName, selection.line, p, nullptr));
    SetLinearAxes(chart, kCurrentTitle);
    // The first measurement's currentCount sets n; unlike the measurement drawing, currentLength
    // does not limit it.
    const int64_t n = std::max(p->measurements.front()->currentCount, 0);
    for (auto record : {&Measurement::current1, &Measurement::current2}) {
        const std::vector<float> mean = PointMean(*p, record, 0, n, 0.0f);
        AddCurrentSeries(chart, *p, n, [&](int64_t j) { return mean[j]; });
    }
}

void DecayCurvePresenter::DrawLineNormalised(Chart& chart) const {
    if (!selection.line || selection.line->points.empty()) {
        return;
    }
    const int32_t dt = selection.line->points.front()->sampleInterval;
    // zeroIndex 0 and n 0 are given only to test dt and the order of the times; each point's
    // window is made below.
    if (TimeWindow(timeStart, timeEnd, dt, 0, 0).usable == false) {
        return;
    }
    chart.SetHeader(Header(text::kNormalisedName, selection.line, nullptr, nullptr));
    SetNormalisedAxes(chart);
    // Replaces the cache after the loop, so it no longer holds entries for points off the drawn
    // line.
    std::map<const SurveyPoint*, Summarised> kept; // the summaries of this line only
    for (const auto& point : selection.line->points) {
        ComputePointCurve(*point);
        // A point whose measurements were all deleted keeps its old curve; it is not drawn.
        if (!point->curve || point->measurements.empty()) {
            // An empty series keeps series i matched to the line's i-th point.
            chart.AddLineSeries();
            continue;
        }
        const std::vector<float>& curve = point->curve->values;
        // Each point's own zeroIndex, but the first point's dt, the same dt that SummaryOf
        // receives.
        const Window w = TimeWindow(timeStart, timeEnd, dt, point->zeroIndex,
                                    static_cast<int64_t>(curve.size()));
        chart.AddSummarisedPoints(chart.AddLineSeries(), SummaryOf(*point, dt),
                                  static_cast<size_t>(w.Index(0)), static_cast<size_t>(w.count));
        // SummaryOf has just filled this entry, so copying it into kept keeps the summary alive.
        kept[point.get()] = summaries_[point.get()];
    }
    summaries_ = std::move(kept);
}

std::shared_ptr<const CurveSummary> DecayCurvePresenter::SummaryOf(const SurveyPoint& point,
                                                                   int32_t dt) const {
    // operator[] adds an empty entry on first use; point.curve must exist, as it is dereferenced
    // below.
    Summarised& s = summaries_[&point];
    // Rebuilt for a new curve id or a changed x mapping; otherwise the same shared summary, with
    // any log tables already taken, is returned.
    if (!s.summary || s.curveId != point.curve->id || s.zeroIndex != point.zeroIndex ||
        s.dt != dt) {
        s = Summarised{point.curve->id, point.zeroIndex, dt,
                       std::make_shared<CurveSummary>(point.curve->values, point.zeroIndex, dt)};
    }
    return s.summary;
}

} // namespace orvex
