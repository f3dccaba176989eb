/*
 * Builds and caches Gauss-Legendre panels for integrals of f(lambda) J1(lambda a). The constructor
 * finds the zeros of J1 scaled by the radius and precomputes the tail factors. Low and High each
 * build a panel on its first request and keep it. Panel maps the shared kOrder-point rule onto an
 * interval, evenly or in log lambda, and folds J1 into each node's weight.
 */
#include "physics/BesselQuadrature.h"

#include "physics/GaussLegendre.h"

#include <cmath>
#include <numbers>

namespace orvex {

namespace {

// One rule, built on its first call and shared by every quadrature.
const GaussLegendre& Rule() {
    static const GaussLegendre rule(BesselQuadrature::kOrder);
    return rule;
}

double J1(double x) {
    return std::cyl_bessel_j(1.0, x);
}

// The k-th positive zero of J1 (k = 1, 2, ...): McMahon's expansion refined by Newton's method.
double BesselZero(int k) {
    const double beta = (k + 0.25) * std::numbers::pi;
    // For k = 1, beta is about 3.927 and the guess is about 3.832, already close to the zero that
    // Newton's method converges on.
    double x = beta - 3.0 / (8.0 * beta) + 3.0 / (128.0 * beta * beta * beta);
    for (int iteration = 0; iteration < 20; ++iteration) {
        // The derivative of J1 is J0(x) - J1(x)/x, which gives the Newton slope.
        const double slope = std::cyl_bessel_j(0.0, x) - J1(x) / x;
        const double step = J1(x) / slope;
        x -= step;
        if (std::fabs(step) < 1e-15 * x) {
            break;
        }
    }
    return x;
}

} // namespace

BesselQuadrature::BesselQuadrature(double radius) : radius_(radius) {
    // kHighPanels + 1 zeros bound kHighPanels panels, each running from one zero to the next.
    for (int k = 1; k <= kHighPanels + 1; ++k) {
        zeros_.push_back(BesselZero(k) / radius);
    }
    firstZero_ = zeros_.front();
    high_.resize(kHighPanels);
    // Averaging the last kAveragedPanels + 1 partial sums kAveragedPanels times weighs them
    // by the binomial coefficients; a panel counts in every sum from its own on.
    tailFactors_.assign(kHighPanels, 1.0);
    const int m = kAveragedPanels;
    std::vector<double> binomial(m + 1, 1.0);
    for (int i = 1; i <= m; ++i) {
        // Computes C(m, i) by the multiplicative recurrence; with m = 12, the coefficients sum to
        // 2^12 = 4096.
        binomial[i] = binomial[i - 1] * (m - i + 1) / i;
    }
    const double total = std::ldexp(1.0, m);
    // Panels below kHighPanels - m keep the factor 1. Panel 23 counts only in the last sum, giving
    // 1/4096. Panel 12 counts in every sum but the first, giving 4095/4096.
    for (int k = kHighPanels - m; k < kHighPanels; ++k) {
        double weight = 0.0;
        for (int i = 0; i <= m; ++i) {
            const int sum = kHighPanels - 1 - m + i; // the partial sum up to this panel
            if (sum >= k) {
                weight += binomial[i];
            }
        }
        tailFactors_[k] = weight / total;
    }
}

std::vector<BesselQuadrature::Node> BesselQuadrature::Panel(double from, double to,
                                                            bool logarithmic) const {
    const auto& rule = Rule();
    std::vector<Node> nodes(kOrder);
    for (int i = 0; i < kOrder; ++i) {
        double lambda, jacobian;
        if (logarithmic) {
            const double lo = std::log(from), hi = std::log(to);
            lambda = std::exp(0.5 * (lo + hi) + 0.5 * (hi - lo) * rule.x[i]);
            // d lambda = lambda d log lambda.
            jacobian = 0.5 * (hi - lo) * lambda;
        } else {
            lambda = 0.5 * (from + to) + 0.5 * (to - from) * rule.x[i];
            jacobian = 0.5 * (to - from);
        }
        nodes[i] = {lambda, rule.w[i] * jacobian * J1(lambda * radius_)};
    }
    return nodes;
}

const std::vector<BesselQuadrature::Node>& BesselQuadrature::Low(int k) {
    // Panel j spans firstZero times 10^-(j+1)/2 up to 10^-j/2, so successive panels step down by
    // half a decade.
    while (static_cast<int>(low_.size()) <= k) {
        const int j = static_cast<int>(low_.size());
        const double step = 1.0 / kLowPanelsPerDecade;
        low_.push_back(Panel(firstZero_ * std::pow(10.0, -(j + 1) * step),
                             firstZero_ * std::pow(10.0, -j * step), true));
    }
    return low_[k];
}

const std::vector<BesselQuadrature::Node>& BesselQuadrature::High(int k) {
    // An empty panel has not been built yet; k must be below kHighPanels.
    if (high_[k].empty()) {
        high_[k] = Panel(zeros_[k], zeros_[k + 1], false);
    }
    return high_[k];
}

int BesselQuadrature::LowPanelsDownTo(double lambda) const {
    if (lambda >= firstZero_) {
        // At or above the first zero, one low panel is still used.
        return 1;
    }
    // For lambda = firstZero/1000 this is 3 decades at 2 panels each, so 6 panels, the last ending
    // exactly at lambda.
    return static_cast<int>(std::ceil(std::log10(firstZero_ / lambda) * kLowPanelsPerDecade));
}

} // namespace orvex
