#pragma once

#include <QWidget>
#include <functional>

namespace orvex {

class QwtChart;

// A pane holding one chart that a core view draws into. Redraws are collected: however many
// changes come in, the chart is rebuilt once when the event loop next runs.
class ChartView : public QWidget {
    Q_OBJECT
public:
    ChartView(std::function<void(QwtChart&)> draw, QWidget* parent = nullptr);

    QwtChart& chart() { return *chart_; }
    void Invalidate();
    // Rebuilds the chart now when a redraw is pending.
    void RedrawNow();
    // Empties the chart now: what it showed belongs to a project no longer loaded.
    void Clear();

private:
    std::function<void(QwtChart&)> draw_;
    QwtChart* chart_;
    bool pending_ = false;
};

} // namespace orvex
