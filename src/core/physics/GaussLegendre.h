#pragma once

#include <vector>

namespace orvex {

// The n-point Gauss-Legendre rule on [-1, 1].
struct GaussLegendre {
    std::vector<double> x, w;
    explicit GaussLegendre(int n);
};

} // namespace orvex
