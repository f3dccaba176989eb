/*
 * Implements the chart calls over a Qwt plot. Each series is an owned record holding x and y data
 * plus a DecimatedCurve attached to the plot. Mutators only mark state: the series' dirty flag and
 * the chart's changed_ flag. RedrawIfChanged then rebuilds the samples of dirty curves and replots
 * once, and with auto-replot off nothing is drawn before that. Series are addressed by creation
 * index through at(), which throws when the index is out of range. Canvas mouse events go to a
 * listener, followed by a redraw so its changes show at once.
 */
#include "QwtChart.h"

#include "DecimatedCurve.h"

#include <QEvent>
#include <QMouseEvent>
#include <cmath>
#include <qwt_plot_canvas.h>
#include <qwt_scale_engine.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

namespace orvex {

namespace {

// Reads the low byte as red, the next as green and the third as blue, so 0x0000FF is red.
QColor FromOle(OleColour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Buttons map to 1, 2 and 4, and any other button maps to 0.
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

constexpr int kPickDistance = 5;

} // namespace

// x and y hold every added point, including ones a logarithmic axis hides. The curve shows only
// the filtered copy made by UpdateCurve.
struct QwtChart::Series {
    DecimatedCurve* curve = nullptr;
    QVector<double> x, y;
    bool dirty = true;
};

QwtChart::QwtChart(QWidget* parent) : QwtPlot(parent) {
    setCanvasBackground(Qt::white);
    setAutoReplot(false);
    if (auto* c = qobject_cast<QwtPlotCanvas*>(canvas())) {
        c->setFrameStyle(QFrame::Box | QFrame::Plain);
        c->setLineWidth(1);
    }
    // The filter routes canvas mouse events to the listener, and mouse tracking lets moves with no
    // button pressed reach it too.
    canvas()->installEventFilter(this);
    canvas()->setMouseTracking(true);
    QFont small = font();
    small.setPointSize(9);
    for (int axis : {QwtPlot::yLeft, QwtPlot::xBottom}) {
        setAxisFont(axis, small);
        setAxisAutoScale(axis, true);
    }
}

QwtChart::~QwtChart() {
    for (Series* s : series_) {
        delete s;
    }
}

void QwtChart::MarkChanged() {
    changed_ = true;
}

// Each curve is detached before deletion so the plot keeps no pointer to it. New series are
// numbered from 0 again.
void QwtChart::RemoveAllSeries() {
    for (Series* s : series_) {
        s->curve->detach();
        delete s->curve;
        delete s;
    }
    series_.clear();
    MarkChanged();
}

// The returned index is the series count minus one, so the first series is 0.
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

void QwtChart::ClearSeries(int series) {
    Series& s = *series_.at(static_cast<size_t>(series));
    s.x.clear();
    s.y.clear();
    s.dirty = true;
    MarkChanged();
}

void QwtChart::SetSeriesColour(int series, OleColour colour) {
    QwtPlotCurve* curve = series_.at(static_cast<size_t>(series))->curve;
    curve->setPen(QPen(FromOle(colour), 1));
    MarkChanged();
}

// The marker takes the pen colour at call time, so the colour must be set before this call.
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

// A colour takes effect only on a series' first point and only when it is not kBlack. Later
// colours are ignored. The return value is the new point's index.
int QwtChart::AddPoint(int series, double x, double y, OleColour colour) {
    Series& s = *series_.at(static_cast<size_t>(series));
    if (s.x.isEmpty() && colour != kBlack) {
        s.curve->setPen(QPen(FromOle(colour), 1));
    }
    s.x.append(x);
    s.y.append(y);
    s.dirty = true;
    MarkChanged();
    return s.x.size() - 1;
}

// Points are paired up to the shorter vector, and any extra values are dropped.
void QwtChart::AddPoints(int series, const std::vector<double>& x, const std::vector<double>& y) {
    Series& s = *series_.at(static_cast<size_t>(series));
    const size_t n = std::min(x.size(), y.size());
    s.x.reserve(s.x.size() + static_cast<int>(n));
    s.y.reserve(s.y.size() + static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
        s.x.append(x[i]);
        s.y.append(y[i]);
    }
    s.dirty = true;
    MarkChanged();
}

int QwtChart::PointCount(int series) const {
    return series_.at(static_cast<size_t>(series))->x.size();
}

double QwtChart::PointX(int series, int index) const {
    return series_.at(static_cast<size_t>(series))->x.at(index);
}

double QwtChart::PointY(int series, int index) const {
    return series_.at(static_cast<size_t>(series))->y.at(index);
}

// index must lie within the series.
void QwtChart::SetPointY(int series, int index, double y) {
    Series& s = *series_.at(static_cast<size_t>(series));
    s.y[index] = y;
    s.dirty = true;
    MarkChanged();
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

// Nothing happens when the state is unchanged, so the scale is not reset. On a switch, every
// series is marked dirty, because the filtering in UpdateCurve depends on which axes are
// logarithmic.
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
        s->dirty = true;
    }
    MarkChanged();
}

void QwtChart::SetAxisAutomatic(ChartAxis axis) {
    setAxisAutoScale(AxisId(axis), true);
    MarkChanged();
}

// Finds the closest point whose pixel offsets are both within kPickDistance, ranked by the larger
// offset, and returns -1 when none qualifies. For example, offsets 3 and 4 count as distance 4. It
// uses the canvas maps of the last replot and skips points a logarithmic axis hides.
int QwtChart::PointAtPixel(int series, int px, int py) const {
    const Series& s = *series_.at(static_cast<size_t>(series));
    const QwtScaleMap xMap = canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = canvasMap(QwtPlot::yLeft);
    const bool logX = IsLogarithmic(ChartAxis::Bottom);
    const bool logY = IsLogarithmic(ChartAxis::Left);
    int best = -1;
    double bestDistance = kPickDistance + 1;
    for (int i = 0; i < s.x.size(); ++i) {
        if ((logX && !(s.x[i] > 0)) || (logY && !(s.y[i] > 0))) {
            continue;
        }
        const double dx = std::fabs(xMap.transform(s.x[i]) - px);
        const double dy = std::fabs(yMap.transform(s.y[i]) - py);
        if (dx <= kPickDistance && dy <= kPickDistance && std::max(dx, dy) < bestDistance) {
            bestDistance = std::max(dx, dy);
            best = i;
        }
    }
    return best;
}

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

bool QwtChart::IsLogarithmic(ChartAxis axis) const {
    return dynamic_cast<const QwtLogScaleEngine*>(axisScaleEngine(AxisId(axis))) != nullptr;
}

// Rebuilds the curve's samples from the stored data. It runs only from RedrawIfChanged, for series
// marked dirty.
void QwtChart::UpdateCurve(Series& s) const {
    const bool logX = IsLogarithmic(ChartAxis::Bottom);
    const bool logY = IsLogarithmic(ChartAxis::Left);
    QVector<QPointF> points;
    points.reserve(s.x.size());
    for (int i = 0; i < s.x.size(); ++i) {
        const double x = s.x[i];
        const double y = s.y[i];
        // A logarithmic axis has no place for zero or less, nor anything for a non-number.
        if (!std::isfinite(x) || !std::isfinite(y) || (logX && x <= 0) || (logY && y <= 0)) {
            continue;
        }
        points.append(QPointF(x, y));
    }
    s.curve->setSamples(points);
    s.dirty = false;
}

// Dirty flags are checked only when some change was marked, and the plot is replotted once for all
// series.
void QwtChart::RedrawIfChanged() {
    if (!changed_) {
        return;
    }
    for (Series* s : series_) {
        if (s->dirty) {
            UpdateCurve(*s);
        }
    }
    changed_ = false;
    replot();
}

// Any axis other than Left maps to the bottom axis.
int QwtChart::AxisId(ChartAxis axis) {
    return axis == ChartAxis::Left ? QwtPlot::yLeft : QwtPlot::xBottom;
}

// Mouse events on the canvas are consumed once a listener is set. All other events, and every
// event when no listener is set, go to the base class.
bool QwtChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas() && listener_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseDown(MouseButton(e->button()), e->pos().x(), e->pos().y());
            RedrawIfChanged();
            return true;
        }
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseMove(e->pos().x(), e->pos().y());
            RedrawIfChanged();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            listener_->OnChartMouseUp(MouseButton(e->button()), e->pos().x(), e->pos().y());
            RedrawIfChanged();
            return true;
        }
        default:
            break;
        }
    }
    return QwtPlot::eventFilter(watched, event);
}

} // namespace orvex
