#include "physics/LayeredResponse.h"

#include "physics/BesselQuadrature.h"
#include "physics/GaussLegendre.h"
#include "physics/LaplaceWindow.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace orvex {

namespace {

using Complex = std::complex<double>;

// The recursion's values at one boundary, kept for the way back.
struct Step {
    std::complex<double> r, e, x, q;
};

// The stack of regions on one side of the loop, from the loop's region outward.
struct Side {
    std::vector<int> regions;      // the loop's region first
    std::vector<double> thickness; // of each region after the first; 0 for the last
    double distance = 0.0;         // from the loop to the first boundary
    bool Empty() const { return regions.size() < 2; }

    // Of the last evaluation: the boundaries that mattered and the recursion's values.
    size_t reached = 0;
    std::vector<Step> steps;
};

// Waves attenuated by more than e^-kInvisible on the way to a boundary and back leave no
// trace in double precision: the recursion starts at the last boundary before that.
constexpr double kInvisible = 40.0;

// The sum the reflected field is made of: K(lambda, p) = lambda^2 / u_s (G - 1), and its
// derivatives with respect to every region's u and every region's thickness.
class ReflectionKernel {
public:
    ReflectionKernel(const LayeredEarth& earth, bool withDerivatives);

    bool Reflects() const { return !ahead_.Empty() || !behind_.Empty(); }
    int LoopRegion() const { return loop_; }
    double ClosestBoundary() const;
    // The smallest wavenumber on which the kernel changes at p: that of the most resistive
    // region the field reaches, or the inverse of twice the distance to the farthest boundary
    // it reaches.
    double SmallestScale(Complex p) const;

    // K at (lambda, p); with derivatives, the d K / d u_j and d K / d log h_j in uBar, hBar.
    Complex Evaluate(double lambda, Complex p);
    const std::vector<Complex>& UBar() const { return uBar_; }
    const std::vector<Complex>& HBar() const { return hBar_; }
    const std::vector<Complex>& U() const { return u_; }

private:
    std::vector<double> sigma_;
    std::vector<double> thickness_; // of every region bounded on both sides
    int loop_ = 0;
    Side ahead_, behind_;
    bool derivatives_;
    std::vector<Complex> u_, uBar_, hBar_;
    double lambda2_ = 0.0;
    Complex p_;

    Complex U(int region) const;
    Complex Reflection(Side& side);
    void Back(const Side& side, Complex qBar);
};

ReflectionKernel::ReflectionKernel(const LayeredEarth& earth, bool withDerivatives)
    : derivatives_(withDerivatives) {
    const auto& z = earth.interfaces;
    const int regions = static_cast<int>(earth.resistivities.size());
    for (double rho : earth.resistivities) {
        sigma_.push_back(rho == kAir ? 0.0 : 1.0 / rho);
    }
    thickness_.assign(regions, 0.0);
    for (int j = 1; j + 1 < regions; ++j) {
        thickness_[j] = z[j] - z[j - 1];
    }
    loop_ = static_cast<int>(std::count_if(z.begin(), z.end(), [](double v) { return v < 0.0; }));
    // On a boundary the loop counts as in the more conductive region, whose whole-space field
    // then carries the largest part of the response.
    if (loop_ < regions - 1 && z[loop_] == 0.0 && sigma_[loop_ + 1] > sigma_[loop_]) {
        ++loop_;
    }
    for (int j = loop_; j < regions; ++j) {
        ahead_.regions.push_back(j);
        ahead_.thickness.push_back(j > loop_ && j + 1 < regions ? thickness_[j] : 0.0);
    }
    if (loop_ < regions - 1) {
        ahead_.distance = z[loop_];
    }
    for (int j = loop_; j >= 0; --j) {
        behind_.regions.push_back(j);
        behind_.thickness.push_back(j < loop_ && j > 0 ? thickness_[j] : 0.0);
    }
    if (loop_ > 0) {
        behind_.distance = -z[loop_ - 1];
    }
    u_.resize(regions);
    uBar_.resize(regions);
    hBar_.resize(regions);
}

double ReflectionKernel::ClosestBoundary() const {
    double d = kAir;
    if (!ahead_.Empty()) {
        d = std::min(d, ahead_.distance);
    }
    if (!behind_.Empty()) {
        d = std::min(d, behind_.distance);
    }
    return d;
}

double ReflectionKernel::SmallestScale(Complex p) const {
    double scale = kAir;
    auto reach = [&](int region) {
        if (sigma_[region] > 0.0) {
            scale = std::min(scale, std::sqrt(std::abs(p) * kMu0 * sigma_[region]));
        }
    };
    reach(loop_);
    for (const Side* side : {&ahead_, &behind_}) {
        if (side->Empty()) {
            continue;
        }
        // At lambda = 0 the waves are attenuated least.
        double attenuation = 2.0 * std::sqrt(p * (kMu0 * sigma_[loop_])).real() * side->distance;
        double distance = side->distance;
        for (size_t i = 1; i < side->regions.size(); ++i) {
            scale = std::min(scale, 0.5 / std::max(distance, 1e-300));
            const int region = side->regions[i];
            reach(region);
            const double h = side->thickness[i];
            attenuation += 2.0 * std::sqrt(p * (kMu0 * sigma_[region])).real() * h;
            distance += h;
            if (attenuation > kInvisible) {
                break;
            }
        }
    }
    return scale;
}

// The principal square root, without the scaling for extreme magnitudes that std::sqrt does
// and these wavenumbers never need.
Complex Sqrt(Complex z) {
    const double x = z.real(), y = z.imag();
    const double modulus = std::sqrt(x * x + y * y);
    if (modulus == 0.0) {
        return 0.0;
    }
    if (x >= 0.0) {
        const double re = std::sqrt(0.5 * (modulus + x));
        return {re, y / (2.0 * re)};
    }
    const double im = std::copysign(std::sqrt(0.5 * (modulus - x)), y);
    return {y / (2.0 * im), im};
}

Complex ReflectionKernel::U(int region) const {
    const double sigma = sigma_[region];
    return sigma == 0.0 ? Complex(std::sqrt(lambda2_)) : Sqrt(lambda2_ + p_ * (kMu0 * sigma));
}

// The reflection coefficient that the loop's region sees at its first boundary on this side,
// built from the farthest boundary that matters inward.
Complex ReflectionKernel::Reflection(Side& side) {
    const size_t m = side.regions.size() - 1; // boundaries on this side
    side.steps.resize(m + 1);
    double attenuation = 2.0 * u_[loop_].real() * side.distance;
    size_t reached = 1;
    for (; reached <= m; ++reached) {
        const int region = side.regions[reached];
        u_[region] = U(region);
        attenuation += 2.0 * u_[region].real() * side.thickness[reached];
        if (attenuation > kInvisible) {
            break;
        }
    }
    reached = std::min(reached, m);
    side.reached = reached;
    Complex q = 0.0;
    for (size_t i = reached; i >= 1; --i) {
        const Complex inner = u_[side.regions[i - 1]], outer = u_[side.regions[i]];
        const Complex difference = inner - outer, sum = inner + outer;
        Step& step = side.steps[i];
        if (i == reached) {
            step.e = 0.0;
            step.x = 0.0;
            step.q = difference / sum;
        } else {
            step.e = std::exp(-2.0 * outer * side.thickness[i]);
            step.x = side.steps[i + 1].q * step.e;
            // (r + x) / (1 + r x) with r = difference / sum, in one division.
            step.q = (difference + step.x * sum) / (sum + step.x * difference);
        }
        if (derivatives_) {
            step.r = difference / sum;
        }
        q = step.q;
    }
    return q;
}

void ReflectionKernel::Back(const Side& side, Complex qBar) {
    for (size_t i = 1; i <= side.reached; ++i) {
        const Step& step = side.steps[i];
        Complex rBar;
        if (i == side.reached) {
            rBar = qBar;
        } else {
            const Complex den = 1.0 + step.r * step.x;
            const Complex den2 = den * den;
            rBar = qBar * (1.0 - step.x * step.x) / den2;
            const Complex xBar = qBar * (1.0 - step.r * step.r) / den2;
            const Complex eBar = xBar * side.steps[i + 1].q;
            const int outer = side.regions[i];
            const double h = side.thickness[i];
            uBar_[outer] += eBar * step.e * (-2.0 * h);
            hBar_[outer] += eBar * step.e * (-2.0 * u_[outer] * h);
            qBar = xBar * step.e;
        }
        const int inner = side.regions[i - 1], outer = side.regions[i];
        const Complex sum = u_[inner] + u_[outer];
        const Complex sum2 = sum * sum;
        uBar_[inner] += rBar * 2.0 * u_[outer] / sum2;
        uBar_[outer] += rBar * -2.0 * u_[inner] / sum2;
    }
}

Complex ReflectionKernel::Evaluate(double lambda, Complex p) {
    lambda2_ = lambda * lambda;
    p_ = p;
    u_[loop_] = U(loop_);
    const Complex us = u_[loop_];
    Complex aheadQ = 0.0, behindQ = 0.0, aheadE = 0.0, behindE = 0.0;
    if (!ahead_.Empty()) {
        aheadQ = Reflection(ahead_);
        aheadE = std::exp(-2.0 * us * ahead_.distance);
    }
    if (!behind_.Empty()) {
        behindQ = Reflection(behind_);
        behindE = std::exp(-2.0 * us * behind_.distance);
    }
    const Complex ap = aheadQ * aheadE, am = behindQ * behindE;
    const Complex d = 1.0 - ap * am;
    const Complex g = (ap + am + 2.0 * ap * am) / d;
    const Complex front = lambda2_ / us;
    const Complex k = front * g;
    if (derivatives_) {
        std::fill(uBar_.begin(), uBar_.end(), Complex(0.0));
        std::fill(hBar_.begin(), hBar_.end(), Complex(0.0));
        if (sigma_[loop_] != 0.0) {
            uBar_[loop_] += -k / us;
        }
        const Complex d2 = d * d;
        if (!ahead_.Empty()) {
            const Complex apBar = front * (1.0 + am) * (1.0 + am) / d2;
            uBar_[loop_] += apBar * ap * (-2.0 * ahead_.distance);
            // The loop's own region, bounded on both sides, grows ahead of the loop.
            hBar_[loop_] += apBar * ap * (-2.0 * us * thickness_[loop_]);
            Back(ahead_, apBar * aheadE);
        }
        if (!behind_.Empty()) {
            const Complex amBar = front * (1.0 + ap) * (1.0 + ap) / d2;
            uBar_[loop_] += amBar * am * (-2.0 * behind_.distance);
            Back(behind_, amBar * behindE);
        }
    }
    return k;
}

// Ramps shorter than this fraction of the time are averaged over by Gauss-Legendre.
constexpr double kShortRamp = 0.25;
constexpr int kRampNodes = 6;

// One value a time needs: the field h (or its rate dh/dt) at t, times weight.
struct Need {
    double t;
    bool field;
    double weight;
};

// h or dh/dt at a time (per ampere in one turn), and its derivatives by the parameters.
struct Sample {
    double value = 0.0;
    std::vector<double> gradient;
};

// The loop's field in the earth: the closed form of its own region as a whole space, plus
// what the other regions reflect, (a/2) times the integral of K J1(lambda a), at the points
// of a Laplace window.
class LayeredField {
public:
    LayeredField(const LayeredEarth& earth, const LoopGeometry& loops, bool withDerivatives)
        : kernel_(earth, withDerivatives), quadrature_(loops.Radius()), radius_(loops.Radius()),
          resistivities_(earth.resistivities), parameters_(EarthParameters(earth)),
          derivatives_(withDerivatives) {
        for (size_t i = 0; i < parameters_.size(); ++i) {
            if (parameters_[i].kind == EarthParameter::LogResistivity &&
                parameters_[i].region == kernel_.LoopRegion()) {
                loopParameter_ = static_cast<int>(i);
            }
        }
    }

    // The reflected field's transform at every point of the window, and its derivatives.
    class Window {
    public:
        // h (field) or dh/dt at a time of the window.
        Sample At(double t, bool field) const {
            Sample sample;
            sample.gradient.assign(owner_->derivatives_ ? owner_->parameters_.size() : 0, 0.0);
            const auto c = window_.Coefficients(t);
            const auto& points = window_.Points();
            for (size_t k = 0; k < c.size(); ++k) {
                // dh/dt = -L^-1[dH], h = -L^-1[dH / p]
                const Complex factor = field ? -c[k] / points[k] : -c[k];
                sample.value += (factor * transform_[k]).imag();
                for (size_t i = 0; i < sample.gradient.size(); ++i) {
                    sample.gradient[i] += (factor * gradient_[k][i]).imag();
                }
            }
            owner_->AddOwnRegion(t, field, sample);
            return sample;
        }

    private:
        friend class LayeredField;
        Window(const LayeredField* owner, const LaplaceWindow& window)
            : owner_(owner), window_(window) {}
        const LayeredField* owner_;
        const LaplaceWindow& window_;
        std::vector<Complex> transform_;
        std::vector<std::vector<Complex>> gradient_;
    };

    Window Over(const LaplaceWindow& window) {
        Window w(this, window);
        for (Complex p : window.Points()) {
            std::vector<Complex> gradient(derivatives_ ? parameters_.size() : 0);
            w.transform_.push_back(Reflected(p, gradient));
            w.gradient_.push_back(std::move(gradient));
        }
        return w;
    }

private:
    ReflectionKernel kernel_;
    BesselQuadrature quadrature_;
    double radius_;
    std::vector<double> resistivities_;
    std::vector<EarthParameter> parameters_;
    bool derivatives_;
    int loopParameter_ = -1;

    Complex Reflected(Complex p, std::vector<Complex>& gradient) {
        if (!kernel_.Reflects()) {
            return 0.0;
        }
        // Below a hundredth of the smallest scale of the integrand it grows as lambda^3 at
        // least: what lies below adds less than 1e-8 of the field.
        const double scale = std::min(1.0 / radius_, kernel_.SmallestScale(p));
        Complex sum = 0.0;
        const int low = quadrature_.LowPanelsDownTo(1e-2 * scale);
        for (int k = 0; k < low; ++k) {
            Add(quadrature_.Low(k), p, 1.0, sum, gradient);
        }
        const double closest = kernel_.ClosestBoundary();
        for (int k = 0; k < BesselQuadrature::kHighPanels; ++k) {
            const auto& panel = quadrature_.High(k);
            if (2.0 * panel.front().lambda * closest > 40.0) {
                break; // the rest is below e^-40 of the field
            }
            Add(panel, p, quadrature_.TailFactor(k), sum, gradient);
        }
        for (auto& g : gradient) {
            g *= 0.5 * radius_;
        }
        return 0.5 * radius_ * sum;
    }

    void Add(const std::vector<BesselQuadrature::Node>& panel, Complex p, double factor,
             Complex& sum, std::vector<Complex>& gradient) {
        for (const auto& node : panel) {
            const double w = node.weight * factor;
            sum += w * kernel_.Evaluate(node.lambda, p);
            if (!derivatives_) {
                continue;
            }
            const auto& u = kernel_.U();
            for (size_t i = 0; i < parameters_.size(); ++i) {
                const int j = parameters_[i].region;
                if (parameters_[i].kind == EarthParameter::LogThickness) {
                    gradient[i] += w * kernel_.HBar()[j];
                } else if (const Complex uBar = kernel_.UBar()[j]; uBar != 0.0) {
                    // d u / d log rho = -p mu0 sigma / 2u; regions the field did not reach have
                    // no u of this evaluation and no derivative.
                    gradient[i] += w * uBar * (-p * (kMu0 / resistivities_[j]) / (2.0 * u[j]));
                }
            }
        }
    }

    // The closed form of the loop's own region as a whole space, and its derivative by the
    // log of that region's resistivity.
    void AddOwnRegion(double t, bool field, Sample& sample) const {
        const double rho = resistivities_[kernel_.LoopRegion()];
        if (rho == kAir) {
            return;
        }
        const double x = std::sqrt(kMu0 / rho / (4.0 * t)) * radius_;
        const double bell = x * x * x * std::exp(-x * x) / (radius_ * std::sqrt(std::numbers::pi));
        double derivative;
        if (field) {
            sample.value += StepField(Space::Whole, t, rho, radius_);
            derivative = -bell;
        } else {
            sample.value += StepFieldRate(Space::Whole, t, rho, radius_);
            derivative = (3.0 - 2.0 * x * x) * bell / (2.0 * t);
        }
        if (loopParameter_ >= 0 && !sample.gradient.empty()) {
            sample.gradient[loopParameter_] += derivative;
        }
    }
};

} // namespace

LayeredResponse ComputeLayeredResponse(const LayeredEarth& earth, const LoopGeometry& loops,
                                       const std::vector<double>& timesMicroseconds,
                                       double rampMicroseconds, bool withDerivatives) {
    const double tau = rampMicroseconds * 1e-6;
    const auto parameters = EarthParameters(earth);
    const size_t np = withDerivatives ? parameters.size() : 0;
    LayeredField reflected(earth, loops, withDerivatives);

    // What each time needs: -dh/dt at t for a step. For a ramp, the mean of -dh/dt over
    // [t, t + tau], which is (h(t) - h(t + tau)) / tau: from h at both ends when the ramp is
    // long against t, and by Gauss-Legendre on dh/dt when it is short, where the difference of
    // the two fields would lose the digits.
    static const GaussLegendre rule(kRampNodes);
    std::vector<std::vector<Need>> needs(timesMicroseconds.size());
    std::vector<double> needed;
    for (size_t n = 0; n < timesMicroseconds.size(); ++n) {
        const double t = timesMicroseconds[n] * 1e-6;
        if (tau <= 0.0) {
            needs[n].push_back({t, false, -1.0});
        } else if (tau > kShortRamp * t) {
            needs[n].push_back({t, true, 1.0 / tau});
            needs[n].push_back({t + tau, true, -1.0 / tau});
        } else {
            for (size_t i = 0; i < rule.x.size(); ++i) {
                needs[n].push_back({t + 0.5 * tau * (1.0 + rule.x[i]), false, -0.5 * rule.w[i]});
            }
        }
        for (const Need& need : needs[n]) {
            needed.push_back(need.t);
        }
    }

    const double scale = 1e6 * kMu0 * loops.AreaTurns() * loops.transmitterTurns;
    LayeredResponse response;
    response.values.assign(timesMicroseconds.size(), 0.0);
    if (withDerivatives) {
        response.derivatives.assign(timesMicroseconds.size(), std::vector<double>(np, 0.0));
    }
    for (const LaplaceWindow& window : LaplaceWindow::Cover(needed)) {
        const auto fields = reflected.Over(window);
        for (size_t n = 0; n < needs.size(); ++n) {
            for (const Need& need : needs[n]) {
                if (!window.Holds(need.t)) {
                    continue;
                }
                const Sample sample = fields.At(need.t, need.field);
                response.values[n] += scale * need.weight * sample.value;
                for (size_t i = 0; i < np; ++i) {
                    response.derivatives[n][i] += scale * need.weight * sample.gradient[i];
                }
            }
        }
    }
    return response;
}

} // namespace orvex
