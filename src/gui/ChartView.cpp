/*
 * Hosts a chart that fills the widget and fills it through a draw callback. Invalidate merges
 * requests, so any number of calls before the event loop runs lead to a single draw.
 */
#include "ChartView.h"

#include "QwtChart.h"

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
    // The zero-delay timer runs RedrawNow once pending events are handled, and pending_ turns
    // repeated calls into no-ops until then.
    QTimer::singleShot(0, this, &ChartView::RedrawNow);
}

void ChartView::RedrawNow() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    draw_(*chart_);
    chart_->RedrawIfChanged();
}

} // namespace orvex
