#pragma once

#include "views/CurveSummary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvex {

// Colours as the views hand them over: 0x00BBGGRR.
using OleColour = uint32_t;
inline constexpr OleColour kBlack = 0x000000;
inline constexpr OleColour kRed = 0x0000FF;
inline constexpr OleColour kBlue = 0xFF0000;

enum class ChartAxis { Left, Bottom };

// Receives the mouse on a chart, in chart pixels; button 1 is the left button.
class ChartMouseListener {
public:
    virtual ~ChartMouseListener() = default;
    virtual void OnChartMouseDown(int button, int x, int y) = 0;
    virtual void OnChartMouseMove(int x, int y) = 0;
    virtual void OnChartMouseUp(int button, int x, int y) = 0;
};

// What the views and dialogs ask of a chart. Changes are collected and drawn together when
// the chart is next painted.
class Chart {
public:
    virtual ~Chart() = default;

    virtual void RemoveAllSeries() = 0;
    // Returns the index of the new line series: 0, 1, 2, ... in order of addition.
    virtual int AddLineSeries() = 0;
    virtual int SeriesCount() const = 0;
    virtual void ClearSeries(int series) = 0;
    virtual void SetSeriesColour(int series, OleColour colour) = 0;
    virtual void SetPointMarkers(int series, bool visible) = 0;

    // Points are joined in the order they are added; returns the point's index.
    virtual int AddPoint(int series, double x, double y, OleColour colour) = 0;
    // Many black points at once, as AddPoint one by one.
    virtual void AddPoints(int series, std::vector<double> x, std::vector<double> y) = 0;
    // The points [from, from + count) of a summarised curve, as AddPoints with their values; a
    // chart may keep the summary instead and draw from it.
    virtual void AddSummarisedPoints(int series, std::shared_ptr<const CurveSummary> summary,
                                     size_t from, size_t count) {
        std::vector<double> x, y;
        for (size_t i = from; i < from + count && i < summary->size(); ++i) {
            x.push_back(summary->X(i));
            y.push_back(summary->Y(i));
        }
        AddPoints(series, std::move(x), std::move(y));
    }
    virtual int PointCount(int series) const = 0;
    virtual double PointX(int series, int index) const = 0;
    virtual double PointY(int series, int index) const = 0;
    virtual void SetPointY(int series, int index, double y) = 0;
    // Error bars drawn with a series, bar i from low[i] to high[i] at x[i], in the series'
    // colour; they replace its bars and go with the series when it is cleared or removed.
    virtual void SetErrorBars(int series, std::vector<double> x, std::vector<double> low,
                              std::vector<double> high) = 0;

    virtual void SetHeader(const std::string& text) = 0;
    virtual void SetAxisTitle(ChartAxis axis, const std::string& text) = 0;
    virtual void SetAxisLogarithmic(ChartAxis axis, bool on) = 0;
    // The axis fits the data.
    virtual void SetAxisAutomatic(ChartAxis axis) = 0;

    // The index of the point of `series` drawn at or next to the pixel, or -1.
    virtual int PointAtPixel(int series, int x, int y) const = 0;
    // The left-axis value at a vertical pixel.
    virtual double PixelToValue(int y) const = 0;

    virtual void SetMouseListener(ChartMouseListener* listener) = 0;
};

} // namespace orvex
