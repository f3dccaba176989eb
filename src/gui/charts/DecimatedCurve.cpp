#include "charts/DecimatedCurve.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <qwt_scale_map.h>
#include <qwt_transform.h>

namespace orvex {

namespace {

// The lowest and highest point of one pixel column.
struct Column {
    size_t low = 0, high = 0;
};

// The first x of every pixel column of the canvas, for the map of the paint at hand; shared by
// all curves of a chart, which paint one after the other with the same map.
const std::vector<double>& ColumnStarts(const QwtScaleMap& xMap, size_t width) {
    static std::vector<double> starts;
    static double key[5] = {0, 0, 0, 0, 0};
    const double now[5] = {xMap.s1(), xMap.s2(), xMap.p1(), xMap.p2(), static_cast<double>(width)};
    if (!std::equal(now, now + 5, key) || starts.empty()) {
        std::copy(now, now + 5, key);
        starts.resize(width + 2);
        const double left = std::floor(std::min(xMap.p1(), xMap.p2()));
        for (size_t k = 0; k < starts.size(); ++k) {
            starts[k] = xMap.invTransform(left + static_cast<double>(k));
        }
    }
    return starts;
}

// Axes the summary's values map onto: linear ones, and logarithmic ones with its logarithms.
bool SummaryCanMap(const QwtScaleMap& map) {
    return !map.transformation() ||
           dynamic_cast<const QwtLogTransform*>(map.transformation()) != nullptr;
}

} // namespace

bool SeriesArrays::Ascending() const {
    if (ascending_ < 0) {
        ascending_ = summary_ || std::is_sorted(x.begin(), x.end()) ? 1 : 0;
    }
    return ascending_ == 1;
}

void SeriesArrays::SetSummary(std::shared_ptr<const CurveSummary> summary, size_t from,
                              size_t count) {
    x.clear();
    y.clear();
    summary_ = std::move(summary);
    from_ = from;
    count_ = summary_ ? std::min(count, summary_->size() - std::min(from, summary_->size())) : 0;
    Changed();
}

void SeriesArrays::Materialise() {
    if (!summary_) {
        return;
    }
    x.resize(count_);
    y.resize(count_);
    for (size_t i = 0; i < count_; ++i) {
        x[i] = summary_->X(from_ + i);
        y[i] = summary_->Y(from_ + i);
    }
    summary_.reset();
    Changed();
}

QRectF SeriesArrays::boundingRect() const {
    if (d_boundingRect.width() >= 0.0) {
        return d_boundingRect;
    }
    if (summary_) {
        // The same range as the scan below: x grows with the index.
        const CurveSummary::Extremes e = summary_->Range(from_, from_ + count_, logX, logY);
        if (e.first == CurveSummary::kNone) {
            d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
        } else {
            const double left = summary_->X(e.first);
            const double right = summary_->X(e.last);
            const double bottom = summary_->Y(e.low);
            const double top = summary_->Y(e.high);
            d_boundingRect = QRectF(left, bottom, right - left, top - bottom);
        }
        return d_boundingRect;
    }
    // Four lanes of minima and maxima that the compiler can run side by side.
    constexpr size_t kLanes = 4;
    double x0[kLanes], x1[kLanes], y0[kLanes], y1[kLanes];
    std::fill(x0, x0 + kLanes, HUGE_VAL);
    std::fill(y0, y0 + kLanes, HUGE_VAL);
    std::fill(x1, x1 + kLanes, -HUGE_VAL);
    std::fill(y1, y1 + kLanes, -HUGE_VAL);
    const double xFloor = logX ? 0.0 : -HUGE_VAL; // values at or below are left out
    const double yFloor = logY ? 0.0 : -HUGE_VAL;
    const size_t n = x.size();
    for (size_t i = 0; i < n; i += kLanes) {
        for (size_t k = 0; k < kLanes && i + k < n; ++k) {
            const double xv = x[i + k];
            const double yv = y[i + k];
            // A comparison with a non-number is false, so non-numbers drop out here too.
            const bool use = xv > xFloor && xv < HUGE_VAL && yv > yFloor && yv < HUGE_VAL;
            x0[k] = use && xv < x0[k] ? xv : x0[k];
            x1[k] = use && xv > x1[k] ? xv : x1[k];
            y0[k] = use && yv < y0[k] ? yv : y0[k];
            y1[k] = use && yv > y1[k] ? yv : y1[k];
        }
    }
    const double left = *std::min_element(x0, x0 + kLanes);
    const double right = *std::max_element(x1, x1 + kLanes);
    const double bottom = *std::min_element(y0, y0 + kLanes);
    const double top = *std::max_element(y1, y1 + kLanes);
    d_boundingRect = left <= right ? QRectF(left, bottom, right - left, top - bottom)
                                   : QRectF(0.0, 0.0, -1.0, -1.0);
    return d_boundingRect;
}

DecimatedCurve::DecimatedCurve() : arrays_(new SeriesArrays) {
    setData(arrays_);
}

void DecimatedCurve::drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                               const QRectF& canvasRect, int from, int to) const {
    const SeriesArrays& a = *arrays_;
    const size_t width = static_cast<size_t>(std::max(1.0, canvasRect.width()));
    if (a.Summary() && static_cast<size_t>(to - from + 1) > 2 * width && SummaryCanMap(xMap) &&
        SummaryCanMap(yMap)) {
        DrawSummarised(painter, xMap, yMap, width, static_cast<size_t>(from),
                       static_cast<size_t>(to) + 1);
        return;
    }
    if (static_cast<size_t>(to - from + 1) <= 2 * width || !a.Ascending()) {
        // Few points, or points that go back and forth: each one is drawn, the unplaceable
        // ones leave a gap.
        QPolygonF run;
        auto flush = [&] {
            if (run.size() > 1) {
                painter->drawPolyline(run);
            }
            run.clear();
        };
        for (int i = from; i <= to; ++i) {
            if (!a.Placeable(static_cast<size_t>(i))) {
                flush();
                continue;
            }
            run << QPointF(xMap.transform(a.X(i)), yMap.transform(a.Y(i)));
        }
        flush();
        return;
    }
    // Ascending x: walk the columns in data values, transforming only the points kept.
    const std::vector<double>& starts = ColumnStarts(xMap, width);
    QPolygonF polyline;
    polyline.reserve(static_cast<int>(2 * width + 8));
    // A column's stroke stands at the pixel of its first point; within a pixel the exact x
    // does not show.
    double columnX = 0;
    auto addColumn = [&](const Column& c) {
        const size_t first = std::min(c.low, c.high);
        const size_t second = std::max(c.low, c.high);
        polyline << QPointF(columnX, yMap.transform(a.Y(first)));
        if (second != first) {
            polyline << QPointF(columnX, yMap.transform(a.Y(second)));
        }
    };
    Column column;
    bool open = false;
    size_t next = 0; // index into starts of the next column's first x
    for (size_t i = static_cast<size_t>(from); i <= static_cast<size_t>(to); ++i) {
        if (!a.Placeable(i)) {
            continue;
        }
        if (open && (next >= starts.size() || a.X(i) < starts[next])) {
            if (a.Y(i) < a.Y(column.low)) {
                column.low = i;
            } else if (a.Y(i) > a.Y(column.high)) {
                column.high = i;
            }
            continue;
        }
        if (open) {
            addColumn(column);
        }
        column = Column{i, i};
        open = true;
        columnX = xMap.transform(a.X(i));
        while (next < starts.size() && a.X(i) >= starts[next]) {
            ++next;
        }
    }
    if (open) {
        addColumn(column);
    }
    painter->drawPolyline(polyline);
}

namespace {

// QwtScaleMap::transform with the axis transformation's value given: p1 + (t - t(s1)) * factor.
struct MapWithTransformed {
    double p1, ts1, factor;
    explicit MapWithTransformed(const QwtScaleMap& map) : p1(map.p1()) {
        ts1 = map.s1();
        double ts2 = map.s2();
        if (const QwtTransform* t = map.transformation()) {
            ts1 = t->transform(ts1);
            ts2 = t->transform(ts2);
        }
        factor = 1.0;
        if (ts1 != ts2) {
            factor = (map.p2() - map.p1()) / (ts2 - ts1);
        }
    }
    double operator()(double transformed) const { return p1 + (transformed - ts1) * factor; }
};

} // namespace

void DecimatedCurve::DrawSummarised(QPainter* painter, const QwtScaleMap& xMap,
                                    const QwtScaleMap& yMap, size_t width, size_t from,
                                    size_t to) const {
    // The columns of the walk above, in the summary's indices: the points of column k are
    // those whose x lies in [starts[k - 1], starts[k]), the first column taking every x below
    // starts[0] and the last every x from the last start on.
    const SeriesArrays& a = *arrays_;
    const CurveSummary& s = *a.Summary();
    const size_t base = a.SummaryFrom();
    const bool logX = xMap.transformation() != nullptr; // a logarithmic one (SummaryCanMap)
    const bool logY = yMap.transformation() != nullptr;
    const MapWithTransformed toX(xMap);
    const MapWithTransformed toY(yMap);
    auto xPixel = [&](size_t i) { return logX ? toX(s.LogX(i)) : toX(s.X(i)); };
    auto yPixel = [&](size_t i) { return logY ? toY(s.LogY(i)) : toY(s.Y(i)); };
    const std::vector<double>& starts = ColumnStarts(xMap, width);
    QPolygonF polyline;
    polyline.reserve(static_cast<int>(2 * width + 8));
    size_t begin = base + from;
    const size_t end = base + to;
    for (size_t k = 0; k <= starts.size() && begin < end; ++k) {
        const size_t stop = k < starts.size() ? s.FirstAtOrPast(starts[k], begin, end) : end;
        if (stop == begin) {
            continue;
        }
        const CurveSummary::Extremes e = s.Range(begin, stop, a.logX, a.logY);
        begin = stop;
        if (e.first == CurveSummary::kNone) {
            continue;
        }
        const double columnX = xPixel(e.first);
        const size_t first = std::min(e.low, e.high);
        const size_t second = std::max(e.low, e.high);
        polyline << QPointF(columnX, yPixel(first));
        if (second != first) {
            polyline << QPointF(columnX, yPixel(second));
        }
    }
    painter->drawPolyline(polyline);
}

} // namespace orvex
