/*
 * Implements Chart by keeping its state in public fields a test can read. Each added line series
 * becomes a Series of points with colour, markers and error bars, while titles, axis flags and the
 * mouse listener land in plain members. The pixel queries return whatever pointAtPixel and
 * pixelValue hold, ignoring their arguments.
 */
#pragma once

#include "views/Chart.h"

#include <string>
#include <vector>

namespace orvex::test {

// A chart that keeps what it is told: series with their points, titles and axis modes, and a
// log of the calls that change it.
class RecordingChart : public Chart {
public:
    struct Point {
        double x, y;
        OleColour colour;
    };
    struct Series {
        std::vector<Point> points;
        OleColour colour = kBlack;
        bool markers = false;
        std::vector<double> barX, barLow, barHigh; // error bars
    };

    std::vector<Series> series;
    std::string header;
    std::string leftTitle, bottomTitle;
    bool leftLog = false, bottomLog = false;
    bool leftAutomatic = false, bottomAutomatic = false;
    int removeAllCount = 0;
    // Answers of the pixel operations, set by a test.
    int pointAtPixel = -1;
    double pixelValue = 0.0;
    ChartMouseListener* listener = nullptr;

    void RemoveAllSeries() override {
        series.clear();
        ++removeAllCount;
    }
    // Series indices are positions in series, so they stay valid only until RemoveAllSeries
    // empties it.
    int AddLineSeries() override {
        series.emplace_back();
        return static_cast<int>(series.size()) - 1;
    }
    int SeriesCount() const override { return static_cast<int>(series.size()); }
    // Empties points and error bars but keeps the series, its colour and its marker setting.
    void ClearSeries(int s) override {
        // at() throws std::out_of_range for an index no series has, rather than reaching memory
        // outside the vector.
        series.at(s).points.clear();
        series.at(s).barX.clear();
        series.at(s).barLow.clear();
        series.at(s).barHigh.clear();
    }
    void SetErrorBars(int s, std::vector<double> x, std::vector<double> low,
                      std::vector<double> high) override {
        series.at(s).barX = std::move(x);
        series.at(s).barLow = std::move(low);
        series.at(s).barHigh = std::move(high);
    }
    void SetSeriesColour(int s, OleColour c) override { series.at(s).colour = c; }
    void SetPointMarkers(int s, bool visible) override { series.at(s).markers = visible; }
    int AddPoint(int s, double x, double y, OleColour c) override {
        series.at(s).points.push_back({x, y, c});
        return static_cast<int>(series[s].points.size()) - 1;
    }
    void AddPoints(int s, std::vector<double> x, std::vector<double> y) override {
        // Pairs values up to the shorter array, dropping the extras, and colours every point
        // kBlack: x of size 3 with y of size 2 adds two points.
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
            series.at(s).points.push_back({x[i], y[i], kBlack});
        }
    }
    int PointCount(int s) const override { return static_cast<int>(series.at(s).points.size()); }
    double PointX(int s, int i) const override { return series.at(s).points.at(i).x; }
    double PointY(int s, int i) const override { return series.at(s).points.at(i).y; }
    void SetPointY(int s, int i, double y) override { series.at(s).points.at(i).y = y; }
    void SetHeader(const std::string& text) override { header = text; }
    // Any axis other than Left is recorded as the bottom axis.
    void SetAxisTitle(ChartAxis axis, const std::string& text) override {
        (axis == ChartAxis::Left ? leftTitle : bottomTitle) = text;
    }
    void SetAxisLogarithmic(ChartAxis axis, bool on) override {
        (axis == ChartAxis::Left ? leftLog : bottomLog) = on;
    }
    // Only ever sets the flag; nothing here clears it again.
    void SetAxisAutomatic(ChartAxis axis) override {
        (axis == ChartAxis::Left ? leftAutomatic : bottomAutomatic) = true;
    }
    int PointAtPixel(int, int, int) const override { return pointAtPixel; }
    double PixelToValue(int) const override { return pixelValue; }
    void SetMouseListener(ChartMouseListener* l) override { listener = l; }
};

} // namespace orvex::test
