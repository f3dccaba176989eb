/*
 * Implements the chart interface on a Qwt plot. Each series is a DecimatedCurve plus optional
 * error bars, held in a heap Series record whose position in series_ is the index the public calls
 * take. Mutating calls only set changed_; RedrawIfChanged then copies the axes' logarithmic modes
 * into every series, re-places bars for the left axis and replots once. While any series is
 * summarised, drawItems paints the curves into a transparent image kept with a key of everything
 * that shapes its pixels, and reuses it while the key holds. Canvas mouse events go to a listener,
 * and its changes are redrawn at once.
 */
#include "charts/QwtChart.h"

#include "charts/DecimatedCurve.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <qwt_interval_symbol.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_intervalcurve.h>
#include <qwt_scale_engine.h>
#include <qwt_symbol.h>
#include <qwt_text.h>
#include <stdexcept>

namespace orvex {

namespace {

// Red comes from the lowest byte, green from the next and blue from the third, so 0x0000FF gives
// red and 0xFF0000 blue; higher bits are ignored.
QColor FromOle(OleColour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Any button other than left, right or middle, including none, is passed to the listener as 0.
int MouseButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Pixel tolerance on each axis for PointAtPixel: a point counts only if it is this close both
// across and down.
constexpr int kPickDistance = 5;

} // namespace

struct QwtChart::Series {
    DecimatedCurve* curve = nullptr;
    SeriesArrays& arrays() { return curve->arrays(); }
    // Error bars, made when the series first gets some; on a logarithmic axis a bar reaching
    // down to 0 or below is drawn down to a hundredth of its top.
    QwtPlotIntervalCurve* bars = nullptr;
    // The bars as given. PlaceBars shows an adjusted copy, so switching the axis back to linear
    // brings back the original lower ends.
    QVector<QwtIntervalSample> barSamples;
    // The axis mode the shown bars were placed for. RedrawIfChanged re-places them when the left
    // axis mode differs.
    bool barsLogY = false;
    // Detaches and frees the bar item; used when the series itself is discarded.
    void RemoveBars() {
        if (bars) {
            bars->detach();
            delete bars;
            bars = nullptr;
        }
        barSamples.clear();
    }
    // Keeps the bars' item for the next bars of the series (a drag redraws them at every step).
    void ClearBars() {
        barSamples.clear();
        if (bars) {
            bars->setSamples(QVector<QwtIntervalSample>());
        }
    }
    // Does nothing before the first SetErrorBars, since there is no bar item yet.
    void PlaceBars(bool logY) {
        if (!bars) {
            return;
        }
        QVector<QwtIntervalSample> shown = barSamples;
        if (logY) {
            for (QwtIntervalSample& b : shown) {
                // Example: a bar from -2 to 50 on a logarithmic axis is shown from 0.5 to 50,
                // while one from 3 to 50 is left unchanged.
                if (!(b.interval.minValue() > 0)) {
                    b.interval.setMinValue(b.interval.maxValue() * 0.01);
                }
            }
        }
        bars->setSamples(shown);
        barsLogY = logY;
    }
};

QwtChart::QwtChart(QWidget* parent) : QwtPlot(parent) {
    setCanvasBackground(Qt::white);
    // With autoreplot off, each change only marks the chart, and RedrawIfChanged replots it once.
    setAutoReplot(false);
    if (auto* c = qobject_cast<QwtPlotCanvas*>(canvas())) {
        c->setFrameStyle(QFrame::Box | QFrame::Plain);
        c->setLineWidth(1);
        // A replot paints straight into the window: the canvas keeps no picture of its own,
        // which every replot would first paint and then copy.
        c->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    }
    // The filter lets eventFilter pass canvas mouse events to the listener. Mouse tracking makes
    // moves arrive even with no button held.
    canvas()->installEventFilter(this);
    canvas()->setMouseTracking(true);
    QFont small = font();
    small.setPointSize(9);
    // Only these two axes are used, because AxisId maps every ChartAxis onto one of them.
    for (int axis : {QwtPlot::yLeft, QwtPlot::xBottom}) {
        setAxisFont(axis, small);
        setAxisAutoScale(axis, true);
    }
}

QwtChart::~QwtChart() {
    for (Series* s : series_) {
        s->RemoveBars();
        delete s;
    }
}

// Only sets a flag; nothing is repainted until RedrawIfChanged runs.
void QwtChart::MarkChanged() {
    changed_ = true;
}

// Every index handed out earlier becomes invalid, and the next AddLineSeries returns 0 again.
void QwtChart::RemoveAllSeries() {
    for (Series* s : series_) {
        s->curve->detach();
        delete s->curve;
        s->RemoveBars();
        delete s;
    }
    series_.clear();
    MarkChanged();
}

// Returns the new series' index, one past the previous last. Antialiasing stays off because
// drawItems relies on unantialiased pens for its cached image to match a direct paint.
int QwtChart::AddLineSeries() {
    auto* s = new Series;
    s->curve = new DecimatedCurve;
    s->curve->setPen(QPen(Qt::black, 1));
    s->curve->setRenderHint(QwtPlotItem::RenderAntialiased, false);
    s->curve->attach(this);
    series_.push_back(s);
    MarkChanged();
    return static_cast<int>(series_.size()) - 1;
}

int QwtChart::SeriesCount() const {
    return static_cast<int>(series_.size());
}

// Materialise first turns a summarised stretch into arrays, so clearing the arrays empties the
// series in either case. The bar item is kept for reuse.
void QwtChart::ClearSeries(int series) {
    series_.at(static_cast<size_t>(series))->ClearBars();
    SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    a.Materialise();
    a.x.clear();
    a.y.clear();
    a.Changed();
    MarkChanged();
}

void QwtChart::SetSeriesColour(int series, OleColour colour) {
    QwtPlotCurve* curve = series_.at(static_cast<size_t>(series))->curve;
    curve->setPen(QPen(FromOle(colour), 1));
    MarkChanged();
}

// The markers take the pen colour at the time of the call, so a later SetSeriesColour does not
// recolour them.
void QwtChart::SetPointMarkers(int series, bool visible) {
    QwtPlotCurve* curve = series_.at(static_cast<size_t>(series))->curve;
    if (visible) {
        curve->setSymbol(new QwtSymbol(QwtSymbol::Rect, QBrush(curve->pen().color()),
                                       QPen(curve->pen().color()), QSize(5, 5)));
    } else {
        curve->setSymbol(nullptr);
    }
    MarkChanged();
}

// Only the first point of an empty series can set the pen, and only when its colour is not kBlack.
// Returns the new point's index, e.g. 0 for the first.
int QwtChart::AddPoint(int series, double x, double y, OleColour colour) {
    Series& s = *series_.at(static_cast<size_t>(series));
    SeriesArrays& a = s.arrays();
    a.Materialise();
    if (a.x.empty() && colour != kBlack) {
        s.curve->setPen(QPen(FromOle(colour), 1));
    }
    a.x.push_back(x);
    a.y.push_back(y);
    a.Changed();
    MarkChanged();
    return static_cast<int>(a.x.size()) - 1;
}

// Pairs past the shorter vector are dropped, so 5 x values and 3 y values give 3 points. An empty
// series takes the vectors over by move; otherwise they are appended.
void QwtChart::AddPoints(int series, std::vector<double> x, std::vector<double> y) {
    SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    a.Materialise();
    const size_t n = std::min(x.size(), y.size());
    x.resize(n);
    y.resize(n);
    if (a.x.empty()) {
        a.x = std::move(x);
        a.y = std::move(y);
    } else {
        a.x.insert(a.x.end(), x.begin(), x.end());
        a.y.insert(a.y.end(), y.begin(), y.end());
    }
    a.Changed();
    MarkChanged();
}

// Only an empty series takes the summary as is. If the series already has points, the call goes to
// the base Chart implementation.
void QwtChart::AddSummarisedPoints(int series, std::shared_ptr<const CurveSummary> summary,
                                   size_t from, size_t count) {
    SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    if (a.size() != 0) {
        Chart::AddSummarisedPoints(series, std::move(summary), from, count);
        return;
    }
    a.SetSummary(std::move(summary), from, count);
    MarkChanged();
}

// A summarised series is counted by its stretch, without materialising it.
int QwtChart::PointCount(int series) const {
    return static_cast<int>(series_.at(static_cast<size_t>(series))->arrays().size());
}

// The index is checked here because SeriesArrays::X reads without checking. A bad series number
// throws from at().
double QwtChart::PointX(int series, int index) const {
    const SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    if (index < 0 || static_cast<size_t>(index) >= a.size()) {
        throw std::out_of_range("QwtChart::PointX");
    }
    return a.X(static_cast<size_t>(index));
}

double QwtChart::PointY(int series, int index) const {
    const SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    if (index < 0 || static_cast<size_t>(index) >= a.size()) {
        throw std::out_of_range("QwtChart::PointY");
    }
    return a.Y(static_cast<size_t>(index));
}

// Materialises first, so changing one point of a summarised series turns its whole stretch into
// arrays. y.at throws std::out_of_range for a bad index.
void QwtChart::SetPointY(int series, int index, double y) {
    SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    a.Materialise();
    a.y.at(static_cast<size_t>(index)) = y;
    a.Changed();
    MarkChanged();
}

// Bars with a non-finite x, low or high are skipped, so ErrorBarCount can be smaller than the
// inputs. The bar item is made on the first call and kept afterwards.
void QwtChart::SetErrorBars(int series, std::vector<double> x, std::vector<double> low,
                            std::vector<double> high) {
    Series& s = *series_.at(static_cast<size_t>(series));
    s.barSamples.clear();
    const size_t n = std::min({x.size(), low.size(), high.size()});
    for (size_t i = 0; i < n; ++i) {
        if (std::isfinite(x[i]) && std::isfinite(low[i]) && std::isfinite(high[i])) {
            s.barSamples.push_back(QwtIntervalSample(x[i], low[i], high[i]));
        }
    }
    if (!s.bars) {
        s.bars = new QwtPlotIntervalCurve;
        s.bars->setStyle(QwtPlotIntervalCurve::NoCurve);
        s.bars->attach(this);
    }
    const QColor colour = s.curve->pen().color();
    // The symbol is replaced only when the curve's pen colour differs from the bars' colour, so
    // the bars pick up a SetSeriesColour at their next call.
    if (!s.bars->symbol() || s.bars->symbol()->pen().color() != colour) {
        auto* symbol = new QwtIntervalSymbol(QwtIntervalSymbol::Bar);
        symbol->setWidth(5);
        symbol->setPen(QPen(colour, 1));
        s.bars->setSymbol(symbol);
    }
    // Placed now for the current left axis mode; RedrawIfChanged places them again if that mode
    // changes later.
    s.PlaceBars(IsLogarithmic(ChartAxis::Left));
    MarkChanged();
}

int QwtChart::ErrorBarCount(int series) const {
    return static_cast<int>(series_.at(static_cast<size_t>(series))->barSamples.size());
}

void QwtChart::SetHeader(const std::string& text) {
    setTitle(QString::fromStdString(text));
    MarkChanged();
}

void QwtChart::SetAxisTitle(ChartAxis axis, const std::string& text) {
    QwtText title(QString::fromStdString(text));
    QFont f = font();
    f.setPointSize(9);
    title.setFont(f);
    setAxisTitle(AxisId(axis), title);
    MarkChanged();
}

// Does nothing when the mode is already set. Otherwise it swaps the scale engine and clears every
// series' cached range. RedrawIfChanged then sets each series' log flags, which decide whether
// points at or below zero count.
void QwtChart::SetAxisLogarithmic(ChartAxis axis, bool on) {
    if (IsLogarithmic(axis) == on) {
        return;
    }
    const int id = AxisId(axis);
    if (on) {
        setAxisScaleEngine(id, new QwtLogScaleEngine);
    } else {
        setAxisScaleEngine(id, new QwtLinearScaleEngine);
    }
    setAxisAutoScale(id, true);
    for (Series* s : series_) {
        s->arrays().Changed();
    }
    MarkChanged();
}

void QwtChart::SetAxisAutomatic(ChartAxis axis) {
    setAxisAutoScale(AxisId(axis), true);
    MarkChanged();
}

// Picks the placeable point with the smallest larger-of-both pixel distance, within kPickDistance
// on each axis; ties keep the lower index. Example: a point 3 px across and 4 px down scores 4 and
// beats one scoring 5. Returns -1 when no point qualifies. px is shifted by pickNudge_ first.
int QwtChart::PointAtPixel(int series, int px, int py) const {
    px += pickNudge_;
    const SeriesArrays& a = series_.at(static_cast<size_t>(series))->arrays();
    const QwtScaleMap xMap = canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = canvasMap(QwtPlot::yLeft);
    int best = -1;
    double bestDistance = kPickDistance + 1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a.Placeable(i)) {
            continue;
        }
        const double dx = std::fabs(xMap.transform(a.X(i)) - px);
        if (dx > kPickDistance) {
            continue; // too far across: its height need not be worked out
        }
        const double dy = std::fabs(yMap.transform(a.Y(i)) - py);
        if (dy <= kPickDistance && std::max(dx, dy) < bestDistance) {
            bestDistance = std::max(dx, dy);
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Converts a canvas y pixel to a left-axis value with the plot's current map.
double QwtChart::PixelToValue(int y) const {
    return canvasMap(QwtPlot::yLeft).invTransform(y);
}

void QwtChart::SetMouseListener(ChartMouseListener* listener) {
    listener_ = listener;
}

std::string QwtChart::Header() const {
    return title().text().toStdString();
}

std::string QwtChart::AxisTitle(ChartAxis axis) const {
    return axisTitle(AxisId(axis)).text().toStdString();
}

// Decided by the type of the scale engine, the same one SetAxisLogarithmic installs.
bool QwtChart::IsLogarithmic(ChartAxis axis) const {
    return dynamic_cast<const QwtLogScaleEngine*>(axisScaleEngine(AxisId(axis))) != nullptr;
}

// The log flags are synced before the replot because Placeable and boundingRect read them. Stale
// flags would let autoscale include points a logarithmic axis cannot place. Each curve is then
// signalled with itemChanged.
void QwtChart::RedrawIfChanged() {
    if (!changed_) {
        return;
    }
    const bool logX = IsLogarithmic(ChartAxis::Bottom);
    const bool logY = IsLogarithmic(ChartAxis::Left);
    for (Series* s : series_) {
        SeriesArrays& a = s->arrays();
        if (a.logX != logX || a.logY != logY) {
            a.logX = logX;
            a.logY = logY;
            a.Changed();
        }
        s->curve->itemChanged();
        if (s->bars && s->barsLogY != logY) {
            s->PlaceBars(logY);
        }
    }
    changed_ = false;
    replot();
}

// Collects everything that decides the cached image's pixels as 64-bit words. Doubles enter by
// their bit patterns, so even 0.0 against -0.0 counts as a change.
std::vector<uint64_t> QwtChart::CurvesKey(const QPainter& painter, const QRectF& canvasRect,
                                          const QwtScaleMap maps[axisCnt]) const {
    std::vector<uint64_t> key;
    auto add = [&key](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        key.push_back(bits);
    };
    for (const double v :
         {canvasRect.x(), canvasRect.y(), canvasRect.width(), canvasRect.height(),
          painter.device()->devicePixelRatioF(), static_cast<double>(painter.device()->width()),
          static_cast<double>(painter.device()->height())}) {
        add(v);
    }
    for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft}) {
        const QwtScaleMap& map = maps[axis];
        for (const double v : {map.s1(), map.s2(), map.p1(), map.p2()}) {
            add(v);
        }
        // Records only whether the axis has a transformation, so linear and logarithmic maps with
        // the same ends still differ.
        key.push_back(map.transformation() ? 1 : 0);
    }
    const QTransform& t = painter.worldTransform();
    for (const double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        add(v);
    }
    key.push_back(painter.hasClipping() ? 1 : 0);
    for (const QRect& r : painter.clipRegion()) {
        for (const int v : {r.x(), r.y(), r.width(), r.height()}) {
            key.push_back(static_cast<uint64_t>(static_cast<int64_t>(v)));
        }
    }
    // A summarised series is the same curve while it shows the same stretch of the same
    // summary; any other series is new at each change (its arrays may have changed in place).
    for (const Series* s : series_) {
        const SeriesArrays& a = s->curve->arrays();
        key.push_back(s->curve->pen().color().rgba());
        // A summarised series without markers is identified by its summary's address, start and
        // length. Any other series is identified by its version, which changes at every edit.
        if (a.Summary() && !s->curve->symbol()) {
            key.push_back(reinterpret_cast<uintptr_t>(a.Summary()));
            key.push_back(a.SummaryFrom());
            key.push_back(a.size());
        } else {
            key.push_back(a.Version());
        }
    }
    return key;
}

void QwtChart::drawItems(QPainter* painter, const QRectF& canvasRect,
                         const QwtScaleMap maps[axisCnt]) const {
    // Curves given point by point are new at every change: an image of them would be made again
    // at every redraw.
    const bool anySummarised = std::any_of(series_.begin(), series_.end(), [](const Series* s) {
        return s->curve->arrays().Summary() != nullptr;
    });
    // With no summarised series, the image and key are dropped and the items are drawn straight
    // onto the painter.
    if (!anySummarised) {
        curvesImage_ = QImage();
        curvesKey_.clear();
        QwtPlot::drawItems(painter, canvasRect, maps);
        return;
    }
    std::vector<uint64_t> key = CurvesKey(*painter, canvasRect, maps);
    // The image is rebuilt only when the key changed or no image exists; a repaint of an unchanged
    // chart reuses it.
    if (key != curvesKey_ || curvesImage_.isNull()) {
        // The curves drawn as before, onto a transparent image of the painter's device with
        // the painter's transformation and clip: their pens are opaque and not antialiased,
        // so the image laid over the canvas gives the same pixels.
        const qreal ratio = painter->device()->devicePixelRatioF();
        curvesImage_ =
            QImage(QSize(painter->device()->width(), painter->device()->height()) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
        curvesImage_.setDevicePixelRatio(ratio);
        curvesImage_.fill(Qt::transparent);
        QPainter p(&curvesImage_);
        p.setRenderHints(painter->renderHints());
        p.setWorldTransform(painter->worldTransform());
        if (painter->hasClipping()) {
            p.setClipRegion(painter->clipRegion());
        }
        QwtPlot::drawItems(&p, canvasRect, maps);
        p.end();
        curvesKey_ = std::move(key);
    }
    // Drawn in device coordinates with no clip, because the image already carries the painter's
    // transform and clip.
    painter->save();
    painter->resetTransform();
    painter->setClipping(false);
    painter->drawImage(QPointF(0, 0), curvesImage_);
    painter->restore();
}

// Any ChartAxis other than Left maps to the bottom axis.
int QwtChart::AxisId(ChartAxis axis) {
    return axis == ChartAxis::Left ? QwtPlot::yLeft : QwtPlot::xBottom;
}

// Only canvas press, move and release events are consumed, and only while a listener is set. After
// the listener runs, its changes are drawn at once and mouseHandled is emitted. Every other event
// goes to QwtPlot.
bool QwtChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas() && listener_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseDown(MouseButton(e->button()), e->pos().x(), e->pos().y());
            break;
        }
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseMove(e->pos().x(), e->pos().y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseUp(MouseButton(e->button()), e->pos().x(), e->pos().y());
            break;
        }
        default:
            return QwtPlot::eventFilter(watched, event);
        }
        RedrawIfChanged();
        emit mouseHandled();
        return true;
    }
    return QwtPlot::eventFilter(watched, event);
}

} // namespace orvex
