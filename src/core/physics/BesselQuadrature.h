#pragma once

#include <vector>

namespace orvex {

// Nodes for integrals of the form I = integral over lambda from 0 to infinity of
// f(lambda) J1(lambda a) d lambda, with smooth f. Below the first zero of J1(lambda a) the
// panels are spaced evenly in log lambda (the integrands' structure there spans decades);
// above it, each panel runs from one zero of J1(lambda a) to the next, so that the panels'
// contributions alternate, and the sum of a tail that decays slowly is taken to its limit by
// repeated averaging of the partial sums, which amounts to fixed weights on the last panels.
// Each node's weight holds J1(lambda a) and the panel's Gauss-Legendre weight. Panels are
// computed once and kept.
class BesselQuadrature {
public:
    struct Node {
        double lambda;
        double weight;
    };
    static constexpr int kOrder = 8; // nodes per panel
    static constexpr int kLowPanelsPerDecade = 2;
    static constexpr int kHighPanels = 24;     // the most panels above the first zero
    static constexpr int kAveragedPanels = 12; // of which the last are weighed down

    explicit BesselQuadrature(double radius);

    // The k-th panel below the first zero, going down, k = 0, 1, ...
    const std::vector<Node>& Low(int k);
    // The k-th panel above the first zero, k = 0 .. kHighPanels - 1.
    const std::vector<Node>& High(int k);
    // How many panels below the first zero reach down to lambda.
    int LowPanelsDownTo(double lambda) const;
    // The factor on the k-th panel above the first zero in the limit of the partial sums.
    double TailFactor(int k) const { return tailFactors_[k]; }

private:
    double radius_;
    double firstZero_; // of J1(lambda a), in lambda
    std::vector<double> zeros_;
    std::vector<std::vector<Node>> low_, high_;
    std::vector<double> tailFactors_;

    std::vector<Node> Panel(double from, double to, bool logarithmic) const;
};

} // namespace orvex
