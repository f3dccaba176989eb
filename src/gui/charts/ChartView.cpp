/*
 * Wraps one chart in a margin-free layout and batches its redraws: Invalidate sets a pending flag
 * and queues a single zero-delay RedrawNow, which runs the draw function and repaints only when
 * something changed.
 */
#include "charts/ChartView.h"

#include "charts/QwtChart.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

ChartView::ChartView(std::function<void(QwtChart&)> draw, QWidget* parent)
    : QWidget(parent), draw_(std::move(draw)), chart_(new QwtChart(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_);
}

void ChartView::Invalidate() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, this, &ChartView::RedrawNow);
}

void ChartView::RedrawNow() {
    if (!pending_) {
        return;
    }
    // The flag is cleared before drawing, so an Invalidate made during the draw queues a new
    // redraw instead of being lost.
    pending_ = false;
    draw_(*chart_);
    chart_->RedrawIfChanged();
}

void ChartView::Clear() {
    chart_->RemoveAllSeries();
    chart_->SetHeader("");
    chart_->SetAxisTitle(ChartAxis::Left, "");
    chart_->SetAxisTitle(ChartAxis::Bottom, "");
    chart_->RedrawIfChanged();
}

} // namespace orvex
