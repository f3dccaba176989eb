#pragma once

#include <cstdint>

namespace orvex {

class Chart;
struct Measurement;
struct SurveyLine;
struct SurveyPoint;

enum class SelectionLevel : int32_t { Measurement = 0, Point = 1, Line = 2 };
enum class CurveType : int32_t { Voltage = 0, Normalised = 1, Current = 16 };

// What the decay curve view draws: current, voltage or normalised voltage against time for the
// selected line, point or measurement. It keeps no curve data; every draw reads the store.
class DecayCurvePresenter {
public:
    SurveyLine* currentLine = nullptr;
    SurveyPoint* currentPoint = nullptr;
    Measurement* currentMeasurement = nullptr;
    SelectionLevel selectionLevel = SelectionLevel::Measurement;
    CurveType curveType = CurveType::Normalised;
    bool logAxes = false;
    int32_t timeStart = 100;
    int32_t timeEnd = 10000;
    bool drawEnabled = false;

    // Builds the plot of the selection; does nothing while drawing is off.
    void Draw(Chart& chart) const;

private:
    void DrawMeasurementVoltage(Chart& chart) const;
    void DrawMeasurementNormalised(Chart& chart) const;
    void DrawMeasurementCurrent(Chart& chart) const;
    void DrawPointVoltage(Chart& chart) const;
    void DrawPointNormalised(Chart& chart) const;
    void DrawPointCurrent(Chart& chart) const;
    void DrawLineNormalised(Chart& chart) const;
    void SetNormalisedAxes(Chart& chart) const;
};

} // namespace orvex
