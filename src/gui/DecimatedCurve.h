#pragma once

#include <qwt_plot_curve.h>

namespace orvex {

// A line curve that, when it holds more samples than the canvas has pixel columns, draws for
// each column only the first, lowest, highest and last sample: the same picture, far fewer
// segments for the painter.
class DecimatedCurve : public QwtPlotCurve {
protected:
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;
};

} // namespace orvex
