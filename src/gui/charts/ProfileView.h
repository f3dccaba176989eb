#pragma once

#include "charts/ChartView.h"
#include "charts/QwtChart.h"
#include "views/ProfilePresenter.h"

namespace orvex {

// The multi-channel pane: one curve per time gate along the selected line.
class ProfileView : public ChartView {
public:
    explicit ProfileView(ProfilePresenter& view, QWidget* parent = nullptr)
        : ChartView([&view](QwtChart& chart) { view.Draw(chart); }, parent) {}
};

} // namespace orvex
