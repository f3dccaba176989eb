#pragma once

#include <cmath>
#include <qwt_plot_curve.h>
#include <qwt_series_data.h>
#include <vector>

namespace orvex {

// The points of one chart series, kept as two arrays. On a logarithmic axis the points that
// cannot be placed (zero or less, not a number) do not count for the axis range.
class SeriesArrays : public QwtSeriesData<QPointF> {
public:
    std::vector<double> x, y;
    bool logX = false, logY = false;

    size_t size() const override { return x.size(); }
    QPointF sample(size_t i) const override { return QPointF(x[i], y[i]); }
    QRectF boundingRect() const override;
    // Forget the cached range after the points or the axis modes changed.
    void Changed() {
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
        ascending_ = -1;
    }
    bool Placeable(size_t i) const {
        return std::isfinite(x[i]) && std::isfinite(y[i]) && !(logX && x[i] <= 0) &&
               !(logY && y[i] <= 0);
    }
    // True when x never decreases.
    bool Ascending() const;

private:
    mutable int ascending_ = -1; // unknown
};

// A line curve that, when it holds more points than the canvas has pixel columns, draws for
// each column only a vertical stroke from its lowest to its highest point, joined to the next
// column's: the same picture, with far fewer segments for the painter and few coordinate
// transforms.
class DecimatedCurve : public QwtPlotCurve {
public:
    DecimatedCurve();
    SeriesArrays& arrays() { return *arrays_; }

protected:
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;

private:
    SeriesArrays* arrays_; // owned by the curve
};

} // namespace orvex
