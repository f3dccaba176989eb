#pragma once

#include "views/CurveSummary.h"

#include <cmath>
#include <memory>
#include <qwt_plot_curve.h>
#include <qwt_series_data.h>
#include <vector>

namespace orvex {

// The points of one chart series: two arrays, or a stretch [from, from + count) of a summarised
// curve (which the arrays replace as soon as a point is changed or added). On a logarithmic
// axis the points that cannot be placed (zero or less, not a number) do not count for the axis
// range.
class SeriesArrays : public QwtSeriesData<QPointF> {
public:
    std::vector<double> x, y;
    bool logX = false, logY = false;

    size_t size() const override { return summary_ ? count_ : x.size(); }
    QPointF sample(size_t i) const override { return QPointF(X(i), Y(i)); }
    QRectF boundingRect() const override;
    double X(size_t i) const { return summary_ ? summary_->X(from_ + i) : x[i]; }
    double Y(size_t i) const { return summary_ ? summary_->Y(from_ + i) : y[i]; }
    // Forget the cached range after the points or the axis modes changed.
    void Changed() {
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
        ascending_ = -1;
        version_ = NextVersion();
    }
    // Different after every change of any series.
    uint64_t Version() const { return version_; }
    bool Placeable(size_t i) const {
        const double xi = X(i);
        const double yi = Y(i);
        return std::isfinite(xi) && std::isfinite(yi) && !(logX && xi <= 0) && !(logY && yi <= 0);
    }
    // True when x never decreases.
    bool Ascending() const;

    // Shows `count` points of the summary from `from` on, in place of the arrays.
    void SetSummary(std::shared_ptr<const CurveSummary> summary, size_t from, size_t count);
    const CurveSummary* Summary() const { return summary_.get(); }
    size_t SummaryFrom() const { return from_; }
    // Turns summarised points into the arrays, before they are changed.
    void Materialise();

private:
    static uint64_t NextVersion() {
        static uint64_t last = 0;
        return ++last;
    }
    mutable int ascending_ = -1; // unknown
    uint64_t version_ = NextVersion();
    std::shared_ptr<const CurveSummary> summary_;
    size_t from_ = 0, count_ = 0;
};

// A line curve that, when it holds more points than the canvas has pixel columns, draws for
// each column only a vertical stroke from its lowest to its highest point, joined to the next
// column's: the same picture, with far fewer segments for the painter and few coordinate
// transforms. A summarised series finds each column's points by their x and its extremes from
// the summary's blocks, and takes the logarithms of a logarithmic axis from the summary.
class DecimatedCurve : public QwtPlotCurve {
public:
    DecimatedCurve();
    SeriesArrays& arrays() { return *arrays_; }

protected:
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;

private:
    void DrawSummarised(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                        size_t width, size_t from, size_t to) const;
    SeriesArrays* arrays_; // owned by the curve
};

} // namespace orvex
