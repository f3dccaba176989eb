#pragma once

#include "ChartView.h"
#include "DecayView.h"
#include "QwtChart.h"

namespace orvex {

// The decay curve pane: current, voltage or normalised voltage of the selection.
class COrvexView : public ChartView {
public:
    explicit COrvexView(DecayView& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
