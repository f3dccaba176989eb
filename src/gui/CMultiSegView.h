#pragma once

#include "ChartView.h"
#include "ProfileView.h"
#include "QwtChart.h"

namespace orvex {

// The multi-channel pane: one curve per time gate along the selected line.
class CMultiSegView : public ChartView {
public:
    explicit CMultiSegView(ProfileView& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
