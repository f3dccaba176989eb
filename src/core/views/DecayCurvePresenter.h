#pragma once

#include "gates/TimeGates.h"
#include "physics/Sounding.h"
#include "survey/Selection.h"

#include <cstdint>
#include <map>
#include <memory>

namespace orvex {

class Chart;
class CurveSummary;
struct SurveyPoint;
enum class CurveType : int32_t { Voltage = 0, Normalised = 1, Resistivity = 2, Current = 16 };

// What the decay curve view draws: current, voltage or normalised voltage against time for the
// selected line, point or measurement, or the all-time apparent resistivity of the selected
// point's gates (of every point's at line level) with their error bars. Every draw reads the
// store; it keeps only a summary of each normalised curve it drew, for the chart to redraw from.
class DecayCurvePresenter {
public:
    // A view of its own selection, or of one shared with the document and the other view.
    DecayCurvePresenter() : selection(own_) {}
    explicit DecayCurvePresenter(Selection& shared) : selection(shared) {}
    DecayCurvePresenter(const DecayCurvePresenter&) = delete;
    DecayCurvePresenter& operator=(const DecayCurvePresenter&) = delete;

    Selection& selection;
    CurveType curveType = CurveType::Normalised;
    bool logAxes = false;
    int32_t timeStart = 100;
    int32_t timeEnd = 10000;
    bool drawEnabled = false;
    // The gates of the apparent resistivity (the preprocessing's settings), and the rock's
    // space, the loops and the ramp it is computed for.
    GateSettings resistivityGates;
    SoundingSettings sounding;

    // Builds the plot of the selection; does nothing while drawing is off.
    void Draw(Chart& chart) const;

private:
    Selection own_;
    void DrawMeasurementVoltage(Chart& chart) const;
    void DrawMeasurementNormalised(Chart& chart) const;
    void DrawMeasurementCurrent(Chart& chart) const;
    void DrawPointVoltage(Chart& chart) const;
    void DrawPointNormalised(Chart& chart) const;
    void DrawPointCurrent(Chart& chart) const;
    void DrawLineNormalised(Chart& chart) const;
    void DrawPointResistivity(Chart& chart) const;
    void DrawLineResistivity(Chart& chart) const;
    void SetNormalisedAxes(Chart& chart) const;
    // The summary of the point's normalised curve at the sample interval dt, made again only
    // when the curve changed.
    std::shared_ptr<const CurveSummary> SummaryOf(const SurveyPoint& point, int32_t dt) const;

    struct Summarised {
        uint64_t curveId = 0;
        int32_t zeroIndex = 0;
        int32_t dt = 0;
        std::shared_ptr<const CurveSummary> summary;
    };
    // By point; the keys are never followed, only compared.
    mutable std::map<const SurveyPoint*, Summarised> summaries_;
};

} // namespace orvex
