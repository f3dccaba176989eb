#pragma once

#include <array>
#include <string>

namespace orvex {

class DecayCurvePresenter;

// The texts of the four status-bar panes (line, point, measurement, data length) for the
// decay view's selection.
std::array<std::string, 4> StatusPaneTexts(const DecayCurvePresenter& view);

} // namespace orvex
