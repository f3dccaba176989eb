#include "physics/LaplaceWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvex {

namespace {

// The hyperbola's parameters for the window ratio of 100, found by minimising the worst error
// over the window on the closed-form responses of the whole space and the half-space; alpha is
// kept at 1.1 (63 degrees) so that the Hankel integrands at the points stay smooth.
constexpr int kIntervals = 48;
constexpr double kAlpha = 1.1;
constexpr double kMuTimesLastTime = 0.1678 * kIntervals;
constexpr double kStep = 6.7976 / kIntervals;

} // namespace

LaplaceWindow::LaplaceWindow(double firstTime) : firstTime_(firstTime) {
    const double mu = kMuTimesLastTime / (kRatio * firstTime);
    const std::complex<double> i(0.0, 1.0);
    for (int k = 0; k <= kIntervals; ++k) {
        const std::complex<double> w = i * (k * kStep) - kAlpha;
        points_.push_back(mu * (1.0 + std::sin(w)));
        const double ruleWeight = k == 0 ? 0.5 : 1.0;
        slopes_.push_back(ruleWeight * kStep / std::numbers::pi * mu * i * std::cos(w));
    }
}

std::vector<LaplaceWindow> LaplaceWindow::Cover(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::vector<LaplaceWindow> windows;
    for (double t : times) {
        if (windows.empty() || !windows.back().Holds(t)) {
            windows.emplace_back(t);
        }
    }
    return windows;
}

std::vector<std::complex<double>> LaplaceWindow::Coefficients(double t) const {
    std::vector<std::complex<double>> c(points_.size());
    for (size_t k = 0; k < points_.size(); ++k) {
        c[k] = std::exp(points_[k] * t) * slopes_[k];
    }
    return c;
}

double LaplaceWindow::Invert(const std::vector<std::complex<double>>& transform, double t) const {
    const auto c = Coefficients(t);
    double f = 0.0;
    for (size_t k = 0; k < c.size(); ++k) {
        f += (c[k] * transform[k]).imag();
    }
    return f;
}

} // namespace orvex
