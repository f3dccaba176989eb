#pragma once

#include "charts/ChartView.h"
#include "charts/QwtChart.h"
#include "views/DecayView.h"

namespace orvex {

// The decay curve pane: current, voltage or normalised voltage of the selection.
class COrvexView : public ChartView {
public:
    explicit COrvexView(DecayView& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
