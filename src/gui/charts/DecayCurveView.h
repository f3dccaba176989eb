#pragma once

#include "charts/ChartView.h"
#include "charts/QwtChart.h"
#include "views/DecayCurvePresenter.h"

namespace orvex {

// The decay curve pane: current, voltage or normalised voltage of the selection.
class DecayCurveView : public ChartView {
public:
    explicit DecayCurveView(DecayCurvePresenter& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
