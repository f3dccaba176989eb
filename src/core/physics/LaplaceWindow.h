#pragma once

#include <complex>
#include <vector>

namespace orvex {

// The inverse Laplace transform f(t) of a transform F(p) whose singularities lie on the
// negative real axis, as the responses of rock are: the trapezoid rule on a hyperbola
// p(u) = mu (1 + sin(iu - alpha)) around that axis. One hyperbola serves every time of a window
// [t0, 100 t0] to about 1e-6 of the value; the transform is needed at the window's points only.
class LaplaceWindow {
public:
    static constexpr double kRatio = 100.0;

    explicit LaplaceWindow(double firstTime);

    // Windows covering the times (seconds, positive), each time in exactly one, in order.
    static std::vector<LaplaceWindow> Cover(std::vector<double> times);

    double FirstTime() const { return firstTime_; }
    bool Holds(double t) const { return t >= firstTime_ && t <= kRatio * firstTime_; }
    // Where F is needed: the points of the upper half of the hyperbola; F at the lower half is
    // the conjugate, as for every real function.
    const std::vector<std::complex<double>>& Points() const { return points_; }
    // f(t) = Im(sum of c_k F(p_k)): the c_k for a time of the window.
    std::vector<std::complex<double>> Coefficients(double t) const;
    double Invert(const std::vector<std::complex<double>>& transform, double t) const;

private:
    double firstTime_;
    std::vector<std::complex<double>> points_;
    std::vector<std::complex<double>> slopes_; // dp/du times the rule's weight and h / pi
};

} // namespace orvex
