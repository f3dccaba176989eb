/*
 * Decimates a dense line curve. When there are more than twice as many samples as canvas pixel
 * columns, it walks the samples in order and groups consecutive mapped points by pixel column. It
 * then draws one polyline with at most four points per column: the first, lowest, highest and
 * last. Smaller curves go to the base class's drawing unchanged.
 */
#include "DecimatedCurve.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <qwt_scale_map.h>

namespace orvex {

namespace {

// x is the floored pixel column, first and last follow sample order, and low and high hold the
// smallest and largest pixel y.
struct Column {
    double x = 0;
    QPointF first, low, high, last;
};

// Points equal to first or last are not repeated, so a column with a single sample adds one point.
void Flush(QPolygonF& out, const Column& c) {
    out << c.first;
    // Down and up again in the order the samples took, so joins to the neighbours stay right.
    if (c.low != c.first && c.low != c.last) {
        out << c.low;
    }
    if (c.high != c.first && c.high != c.last) {
        out << c.high;
    }
    if (c.last != c.first) {
        out << c.last;
    }
}

} // namespace

void DecimatedCurve::drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                               const QRectF& canvasRect, int from, int to) const {
    const int samples = to - from + 1;
    // For example, a 500-pixel-wide canvas draws 1000 samples normally and decimates 1001. The max
    // with 1 keeps a zero-width canvas from forcing decimation of every curve.
    if (samples <= 2 * std::max(1, static_cast<int>(canvasRect.width()))) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    QPolygonF polyline;
    polyline.reserve(4 * static_cast<int>(canvasRect.width()) + 8);
    Column column;
    bool open = false;
    for (int i = from; i <= to; ++i) {
        const QPointF s = sample(static_cast<size_t>(i));
        const QPointF p(xMap.transform(s.x()), yMap.transform(s.y()));
        // Non-finite mapped points are skipped without closing the open column.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            continue;
        }
        const double x = std::floor(p.x());
        // Only consecutive samples merge. If the samples return to an earlier column, a new column
        // starts for them.
        if (open && x == column.x) {
            column.last = p;
            if (p.y() < column.low.y()) {
                column.low = p;
            }
            if (p.y() > column.high.y()) {
                column.high = p;
            }
            continue;
        }
        if (open) {
            Flush(polyline, column);
        }
        column = Column{x, p, p, p, p};
        open = true;
    }
    if (open) {
        Flush(polyline, column);
    }
    // Saving and restoring keep the curve's pen from leaking into later painting.
    painter->save();
    painter->setPen(pen());
    painter->drawPolyline(polyline);
    painter->restore();
}

} // namespace orvex
