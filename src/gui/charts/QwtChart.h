#pragma once

#include "views/Chart.h"

#include <QImage>
#include <qwt_plot.h>
#include <vector>

class QwtPlotCurve;

namespace orvex {

// The chart of the views and dialogs, drawn by Qwt. It keeps every point it is given and shows
// them on the next repaint; on a logarithmic axis points at or below zero are left out.
class QwtChart : public QwtPlot, public Chart {
    Q_OBJECT
public:
    explicit QwtChart(QWidget* parent = nullptr);
    ~QwtChart() override;

    void RemoveAllSeries() override;
    int AddLineSeries() override;
    int SeriesCount() const override;
    void ClearSeries(int series) override;
    void SetSeriesColour(int series, OleColour colour) override;
    void SetPointMarkers(int series, bool visible) override;
    int AddPoint(int series, double x, double y, OleColour colour) override;
    void AddPoints(int series, std::vector<double> x, std::vector<double> y) override;
    // Kept as the summary: a repaint reads about two of its blocks per pixel column.
    void AddSummarisedPoints(int series, std::shared_ptr<const CurveSummary> summary, size_t from,
                             size_t count) override;
    int PointCount(int series) const override;
    double PointX(int series, int index) const override;
    double PointY(int series, int index) const override;
    void SetPointY(int series, int index, double y) override;
    void SetErrorBars(int series, std::vector<double> x, std::vector<double> low,
                      std::vector<double> high) override;
    // The error bars of a series, for the program's own checks.
    int ErrorBarCount(int series) const;
    void SetHeader(const std::string& text) override;
    void SetAxisTitle(ChartAxis axis, const std::string& text) override;
    void SetAxisLogarithmic(ChartAxis axis, bool on) override;
    void SetAxisAutomatic(ChartAxis axis) override;
    int PointAtPixel(int series, int x, int y) const override;
    // Presses are looked up this many pixels to the right of where they land, as the
    // preprocessing dialog has always looked them up, so that a press starts a drag on the same
    // marker it always did.
    void SetPickNudge(int pixels) { pickNudge_ = pixels; }
    double PixelToValue(int y) const override;
    void SetMouseListener(ChartMouseListener* listener) override;

    // What the chart shows, for the program's own checks.
    std::string Header() const;
    std::string AxisTitle(ChartAxis axis) const;
    bool IsLogarithmic(ChartAxis axis) const;
    // Redraws now if anything changed since the last redraw.
    void RedrawIfChanged();
    // Changes made since the last redraw, not yet on the screen.
    bool RedrawPending() const { return changed_; }

signals:
    // The mouse listener has handled a press, move or release on the canvas; what it changed
    // on other charts is drawn by whoever owns them.
    void mouseHandled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Draws the curves from an image of them while the curves, the axes and the canvas stay the
    // same, and makes that image again when they change.
    void drawItems(QPainter* painter, const QRectF& canvasRect,
                   const QwtScaleMap maps[axisCnt]) const override;

private:
    struct Series;
    void MarkChanged();
    static int AxisId(ChartAxis axis);

    std::vector<uint64_t> CurvesKey(const QPainter& painter, const QRectF& canvasRect,
                                    const QwtScaleMap maps[axisCnt]) const;

    std::vector<Series*> series_;
    mutable QImage curvesImage_;
    mutable std::vector<uint64_t> curvesKey_; // what curvesImage_ shows
    ChartMouseListener* listener_ = nullptr;
    bool changed_ = false;
    int pickNudge_ = 0;
};

} // namespace orvex
