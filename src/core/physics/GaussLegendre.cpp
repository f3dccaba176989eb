/*
 * Computes the n nodes and weights of Gauss-Legendre quadrature. Each node comes from Newton's
 * method, starting at a cosine guess and evaluating P_n by its three-term recurrence. Its weight
 * comes from P_n' at the converged node.
 */
#include "physics/GaussLegendre.h"

#include <cmath>
#include <numbers>

namespace orvex {

// The nodes by Newton's method on the Legendre polynomial from the usual first guesses.
GaussLegendre::GaussLegendre(int n) : x(n), w(n) {
    for (int i = 0; i < n; ++i) {
        double xi = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double derivative = 1.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = xi;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * xi * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // P_n'(x) = n (x P_n - P_{n-1}) / (x^2 - 1); the value from the last iteration also
            // gives the weight.
            derivative = n * (xi * p1 - p0) / (xi * xi - 1.0);
            const double step = p1 / derivative;
            xi -= step;
            if (std::fabs(step) < 1e-16) {
                break;
            }
        }
        x[i] = xi;
        w[i] = 2.0 / ((1.0 - xi * xi) * derivative * derivative);
    }
}

} // namespace orvex
