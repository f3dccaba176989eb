#pragma once

#include "charts/ChartView.h"
#include "charts/QwtChart.h"
#include "views/ProfileView.h"

namespace orvex {

// The multi-channel pane: one curve per time gate along the selected line.
class CMultiSegView : public ChartView {
public:
    explicit CMultiSegView(ProfileView& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
