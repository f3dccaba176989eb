#include "inversion/SoundingInversion.h"

#include "physics/ApparentResistivity.h"
#include "physics/LayeredResponse.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

namespace orvex {

namespace {

const double kLogLowest = std::log(0.01);
const double kLogHighest = std::log(1e6);
// The trial weights of the roughness, around the ratio of the data's to the roughness's
// curvature, a quarter decade apart.
constexpr int kTrialWeights = 33;
constexpr int kStepHalvings = 3;
constexpr double kLargestStep = 1.0;
constexpr double kSmallestStep = 0.02;
constexpr double kMisfitReduction = 0.2;
// A system whose step aimed at the data and whose misfit came within this of the number of
// gates has its smoothest fitting model.
constexpr double kFitsWithin = 1.1;

// One point's state in the iteration: its model, the model's response and derivatives, and
// the data weighted by their standard deviations, in the logarithm of the voltage.
struct PointState {
    const InversionData* data = nullptr;
    std::vector<double> std;  // uV/A
    Eigen::VectorXd model;    // log-resistivity per layer
    Eigen::VectorXd residual; // (ln d - ln f) d / std
    Eigen::MatrixXd jacobian; // d residual / d model, negated: (d f / d m) / f * d / std
    std::vector<double> predicted;
    std::vector<std::vector<double>> derivatives; // d f / d log rho, uV/A
    double chiSquare = 0.0;
    int iterations = 0;
    bool usable = false;
};

int Gates(const PointState& p) {
    return static_cast<int>(p.data->times.size());
}

// The model's response at the data's times, less its value at their reference time when that
// comes after them, as the data have had theirs taken off.
LayeredResponse ResponseLessItsReference(const LayeredEarth& earth, const InversionSettings& s,
                                         const InversionData& data, bool derivatives) {
    const bool reference = !data.times.empty() && data.referenceMicroseconds > data.times.back();
    std::vector<double> times = data.times;
    if (reference) {
        times.push_back(data.referenceMicroseconds);
    }
    LayeredResponse r =
        ComputeLayeredResponse(earth, s.loops, times, data.rampMicroseconds, derivatives);
    if (reference) {
        const double level = r.values.back();
        r.values.pop_back();
        for (double& v : r.values) {
            v -= level;
        }
        if (derivatives) {
            const std::vector<double> levels = r.derivatives.back();
            r.derivatives.pop_back();
            for (auto& row : r.derivatives) {
                for (size_t j = 0; j < row.size(); ++j) {
                    row[j] -= levels[j];
                }
            }
        }
    }
    return r;
}

// The response of the point's model; with derivatives, the weighted Jacobian too.
void Linearise(PointState& p, const LayerDepths& depths, const InversionSettings& s,
               bool derivatives) {
    std::vector<double> logRho(p.model.data(), p.model.data() + p.model.size());
    const LayeredEarth earth = EarthOf(depths, logRho, s.space);
    const LayeredResponse r = ResponseLessItsReference(earth, s, *p.data, derivatives);
    const int n = Gates(p), k = static_cast<int>(p.model.size());
    p.predicted = r.values;
    p.residual.resize(n);
    p.chiSquare = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = p.data->values[i], f = std::max(r.values[i], 1e-300);
        const double weight = d / p.std[i];
        p.residual[i] = weight * (std::log(d) - std::log(f));
        p.chiSquare += p.residual[i] * p.residual[i];
    }
    if (!derivatives) {
        return;
    }
    p.derivatives = r.derivatives;
    p.jacobian.resize(n, k);
    for (int i = 0; i < n; ++i) {
        const double f = std::max(r.values[i], 1e-300);
        const double weight = p.data->values[i] / p.std[i];
        for (int j = 0; j < k; ++j) {
            p.jacobian(i, j) = weight * r.derivatives[i][j] / f;
        }
    }
}

// Runs the job for every point on both cores.
template <typename Job>
void ForEachPoint(std::vector<PointState>& points, const std::function<bool()>& cancelled,
                  Job job) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < points.size(); i = next++) {
            if (points[i].usable && !(cancelled && cancelled())) {
                job(points[i]);
            }
        }
    };
    const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned c = 1; c < cores && points.size() > 1; ++c) {
        threads.emplace_back(worker);
    }
    worker();
    for (auto& t : threads) {
        t.join();
    }
}

// The starting resistivity: the median of the gates' all-time apparent resistivities.
double StartingResistivity(const InversionData& s, const InversionSettings& settings) {
    std::vector<double> rho;
    for (size_t i = 0; i < s.times.size(); ++i) {
        const auto fit = AllTimeApparentResistivity(settings.space, settings.loops, s.times[i],
                                                    s.values[i], s.rampMicroseconds);
        if (fit.fit != ResistivityFit::NoSolution) {
            rho.push_back(fit.resistivity);
        }
    }
    if (rho.empty()) {
        return 100.0;
    }
    std::nth_element(rho.begin(), rho.begin() + rho.size() / 2, rho.end());
    return rho[rho.size() / 2];
}

// The system of one Gauss-Newton step over the points taken together, its model unknowns
// point after point: the data's normal matrix, the roughness within each point and the ties
// between neighbours. Solving it for a roughness weight gives the next model directly.
class StepSystem {
public:
    StepSystem(const std::vector<PointState>& points, const std::vector<int>& members,
               double lateral, int layers)
        : points_(points), members_(members), layers_(layers) {
        const int n = static_cast<int>(members.size()) * layers;
        std::vector<Eigen::Triplet<double>> data, rough;
        rhs_ = Eigen::VectorXd::Zero(n);
        for (size_t q = 0; q < members.size(); ++q) {
            const PointState& p = points[members[q]];
            const int at = static_cast<int>(q) * layers;
            const Eigen::MatrixXd normal = p.jacobian.transpose() * p.jacobian;
            for (int a = 0; a < layers; ++a) {
                for (int b = 0; b < layers; ++b) {
                    data.emplace_back(at + a, at + b, normal(a, b));
                }
            }
            rhs_.segment(at, layers) = p.jacobian.transpose() * (p.residual + p.jacobian * p.model);
            for (int a = 0; a + 1 < layers; ++a) {
                rough.emplace_back(at + a, at + a, 1.0);
                rough.emplace_back(at + a + 1, at + a + 1, 1.0);
                rough.emplace_back(at + a, at + a + 1, -1.0);
                rough.emplace_back(at + a + 1, at + a, -1.0);
            }
            if (lateral > 0.0 && q + 1 < members.size()) {
                const double w = 1.0 / (lateral * lateral);
                for (int a = 0; a < layers; ++a) {
                    data.emplace_back(at + a, at + a, w);
                    data.emplace_back(at + layers + a, at + layers + a, w);
                    data.emplace_back(at + a, at + layers + a, -w);
                    data.emplace_back(at + layers + a, at + a, -w);
                }
            }
        }
        data_.resize(n, n);
        data_.setFromTriplets(data.begin(), data.end());
        roughness_.resize(n, n);
        roughness_.setFromTriplets(rough.begin(), rough.end());
        double dataTrace = 0.0;
        for (int i = 0; i < n; ++i) {
            dataTrace += data_.coeff(i, i);
        }
        scale_ = std::max(dataTrace / std::max(1.0, 2.0 * (layers - 1) * members.size()), 1e-12);
    }

    double Scale() const { return scale_; }

    // The models of all members for this roughness weight, or empty when singular.
    Eigen::VectorXd Solve(double weight) const {
        Eigen::SparseMatrix<double> a = data_ + weight * roughness_;
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(a);
        if (solver.info() != Eigen::Success) {
            return {};
        }
        return solver.solve(rhs_);
    }

    // The linearised chi-square of the members for these models.
    double PredictedChiSquare(const Eigen::VectorXd& models) const {
        double chi = 0.0;
        for (size_t q = 0; q < members_.size(); ++q) {
            const PointState& p = points_[members_[q]];
            const Eigen::VectorXd step =
                models.segment(static_cast<int>(q) * layers_, layers_) - p.model;
            chi += (p.residual - p.jacobian * step).squaredNorm();
        }
        return chi;
    }

private:
    const std::vector<PointState>& points_;
    const std::vector<int>& members_;
    int layers_;
    Eigen::SparseMatrix<double> data_, roughness_;
    Eigen::VectorXd rhs_;
    double scale_ = 1.0;
};

Eigen::VectorXd Clamped(Eigen::VectorXd m) {
    for (Eigen::Index i = 0; i < m.size(); ++i) {
        m[i] = std::clamp(m[i], kLogLowest, kLogHighest);
    }
    return m;
}

// The depth where the sensitivity of the data, summed from the bottom up, reaches the
// threshold: s_j = sum over gates of |d f_i / d log rho_j| / std_i.
double DepthOfInvestigation(const PointState& p, const LayerDepths& depths, double threshold) {
    const int k = static_cast<int>(depths.tops.size());
    std::vector<double> s(k, 0.0);
    for (int i = 0; i < Gates(p); ++i) {
        for (int j = 0; j < k; ++j) {
            s[j] += std::fabs(p.derivatives[i][j]) / p.std[i];
        }
    }
    double cumulative = 0.0;
    for (int j = k - 1; j >= 0; --j) {
        const double top = depths.tops[j];
        const double bottom =
            j + 1 < k ? depths.tops[j + 1] : top + (k > 1 ? top - depths.tops[k - 2] : 1.0);
        if (cumulative + s[j] >= threshold) {
            // Spread evenly over the layer: the depth within it where the sum reaches it.
            const double fraction = s[j] > 0.0 ? (threshold - cumulative) / s[j] : 0.0;
            return bottom - fraction * (bottom - top);
        }
        cumulative += s[j];
    }
    return 0.0;
}

} // namespace

LayerDepths MakeLayerDepths(int layers, double firstThickness, double maxDepth) {
    LayerDepths d;
    d.tops.push_back(0.0);
    if (layers < 2) {
        return d;
    }
    maxDepth = std::max(maxDepth, firstThickness * (layers - 1));
    // Tops at firstThickness * (r^j - 1) / (r - 1), the last at maxDepth: find r by bisection.
    const int n = layers - 1;
    auto lastTop = [&](double r) {
        return r == 1.0 ? firstThickness * n : firstThickness * (std::pow(r, n) - 1.0) / (r - 1.0);
    };
    double lo = 1.0, hi = 2.0;
    while (lastTop(hi) < maxDepth) {
        hi *= 2.0;
    }
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (lastTop(mid) < maxDepth ? lo : hi) = mid;
    }
    double top = 0.0, h = firstThickness;
    for (int j = 1; j < layers; ++j) {
        top += h;
        h *= hi;
        d.tops.push_back(top);
    }
    return d;
}

LayeredEarth EarthOf(const LayerDepths& depths, const std::vector<double>& logResistivity,
                     Space space) {
    LayeredEarth earth;
    if (space == Space::Half) {
        earth.resistivities.push_back(kAir);
        earth.interfaces.push_back(0.0);
    }
    for (size_t j = 0; j < logResistivity.size(); ++j) {
        earth.resistivities.push_back(std::exp(logResistivity[j]));
        if (j > 0) {
            earth.interfaces.push_back(depths.tops[j]);
        }
    }
    return earth;
}

InvertedLine InvertSoundings(const std::vector<InversionData>& soundings,
                             const InversionSettings& settings,
                             const std::function<bool()>& askCancelled,
                             const std::function<void(double)>& progress) {
    // Once asked and answered yes, cancelled stays: a point left out of a pass on the way must
    // never reach the next step's system (unlinearised, it has no rows there).
    std::atomic<bool> stopped{false};
    const std::function<bool()> cancelled = [&] {
        if (!stopped && askCancelled && askCancelled()) {
            stopped = true;
        }
        return stopped.load();
    };
    InvertedLine line;
    const int k = std::max(settings.layers, 2);
    std::vector<PointState> points(soundings.size());
    std::vector<double> starts;
    double lastTime = 0.0;
    for (size_t q = 0; q < soundings.size(); ++q) {
        PointState& p = points[q];
        p.data = &soundings[q];
        p.usable = !soundings[q].times.empty();
        for (size_t i = 0; i < soundings[q].times.size(); ++i) {
            const double d = soundings[q].values[i];
            const double e = i < soundings[q].errors.size() ? soundings[q].errors[i] : 0.0;
            p.std.push_back(std::max(std::hypot(settings.relativeError * d, e), 1e-12 * d));
            p.usable = p.usable && d > 0.0;
        }
        if (p.usable) {
            starts.push_back(StartingResistivity(soundings[q], settings));
            p.model = Eigen::VectorXd::Constant(k, std::log(starts.back()));
            lastTime = std::max(lastTime, soundings[q].times.back());
        }
    }
    if (starts.empty()) {
        line.points.resize(soundings.size());
        return line;
    }
    std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
    const double typical = starts[starts.size() / 2];
    line.depths =
        MakeLayerDepths(k, settings.firstThickness, 1.5 * DiffusionDepth(lastTime, typical));

    // The systems: every point alone, or all usable points in one, neighbours tied.
    std::vector<std::vector<int>> systems;
    for (size_t q = 0; q < points.size(); ++q) {
        if (!points[q].usable) {
            continue;
        }
        if (settings.lateral > 0.0 && !systems.empty()) {
            systems.back().push_back(static_cast<int>(q));
        } else {
            systems.push_back({static_cast<int>(q)});
        }
    }

    std::vector<int> systemOf(points.size(), -1);
    for (size_t sys = 0; sys < systems.size(); ++sys) {
        for (int q : systems[sys]) {
            systemOf[q] = static_cast<int>(sys);
        }
    }
    ForEachPoint(points, cancelled,
                 [&](PointState& p) { Linearise(p, line.depths, settings, true); });
    std::vector<bool> done(systems.size(), false);
    std::vector<double> radius(systems.size(), kLargestStep), predictedChi(systems.size(), 0.0);
    std::vector<bool> aimedAtTheData(systems.size(), false);
    for (int iteration = 1; iteration <= settings.maxIterations; ++iteration) {
        if (cancelled && cancelled()) {
            line.cancelled = true;
            break;
        }
        // Each system proposes its next models.
        std::vector<Eigen::VectorXd> proposals(systems.size());
        std::vector<double> before(systems.size());
        for (size_t sys = 0; sys < systems.size(); ++sys) {
            if (done[sys]) {
                continue;
            }
            const auto& members = systems[sys];
            int gates = 0;
            double chi = 0.0;
            for (int q : members) {
                gates += Gates(points[q]);
                chi += points[q].chiSquare;
            }
            before[sys] = chi;
            const StepSystem system(points, members, settings.lateral, k);
            // The roughness weight: the largest whose linearised misfit reaches the target,
            // the smoothest model that does. The target is a normalised misfit of 1, but never
            // less than a fifth of the misfit now, so that the model stays smooth on its way;
            // where no weight reaches it, the one of the smallest misfit.
            const double target = std::max<double>(gates, kMisfitReduction * before[sys]);
            double chosen = 0.0, best = 0.0, bestChi = HUGE_VAL;
            for (int t = kTrialWeights - 1; t >= 0; --t) {
                const double weight = system.Scale() * std::pow(10.0, (t - 16) * 0.25);
                const Eigen::VectorXd models = system.Solve(weight);
                if (!models.size()) {
                    continue;
                }
                const double predicted = system.PredictedChiSquare(Clamped(models));
                if (predicted <= target) {
                    chosen = weight;
                    break;
                }
                // A smaller weight must buy a clearly better fit to be taken.
                if (predicted < 0.98 * bestChi) {
                    best = weight;
                    bestChi = predicted;
                }
            }
            aimedAtTheData[sys] = chosen > 0.0 && target <= gates;
            chosen = chosen > 0.0 ? chosen : best;
            const Eigen::VectorXd models = system.Solve(chosen);
            proposals[sys] = models.size() ? Clamped(models) : Eigen::VectorXd();
            // A trust region: no layer's log-resistivity moves by more than the radius at once;
            // the radius follows how well the linearisation predicted the last step.
            if (proposals[sys].size()) {
                Eigen::VectorXd current(proposals[sys].size());
                for (size_t q = 0; q < members.size(); ++q) {
                    current.segment(q * k, k) = points[members[q]].model;
                }
                const double largest = (proposals[sys] - current).cwiseAbs().maxCoeff();
                if (largest > radius[sys]) {
                    proposals[sys] = current + (proposals[sys] - current) * (radius[sys] / largest);
                }
                predictedChi[sys] = system.PredictedChiSquare(proposals[sys]);
            }
        }
        // Take the steps, shortened while the misfit grows.
        std::vector<PointState> trial = points;
        std::vector<int> halvings(systems.size(), 0);
        for (int h = 0; h <= kStepHalvings; ++h) {
            for (size_t sys = 0; sys < systems.size(); ++sys) {
                if (done[sys] || proposals[sys].size() == 0 || halvings[sys] != h) {
                    continue;
                }
                const double fraction = std::ldexp(1.0, -h);
                for (size_t q = 0; q < systems[sys].size(); ++q) {
                    PointState& p = trial[systems[sys][q]];
                    const Eigen::VectorXd& from = points[systems[sys][q]].model;
                    p.model = from + fraction * (proposals[sys].segment(q * k, k) - from);
                }
            }
            ForEachPoint(trial, cancelled, [&](PointState& p) {
                const int sys = systemOf[&p - trial.data()];
                if (!done[sys] && halvings[sys] == h && proposals[sys].size()) {
                    Linearise(p, line.depths, settings, true);
                }
            });
            for (size_t sys = 0; sys < systems.size(); ++sys) {
                if (done[sys] || proposals[sys].size() == 0 || halvings[sys] != h) {
                    continue;
                }
                double chi = 0.0;
                int gates = 0;
                for (int q : systems[sys]) {
                    chi += trial[q].chiSquare;
                    gates += Gates(trial[q]);
                }
                if (chi > before[sys] && before[sys] > gates && h < kStepHalvings) {
                    halvings[sys] = h + 1;
                }
            }
        }
        for (size_t sys = 0; sys < systems.size(); ++sys) {
            if (done[sys] || proposals[sys].size() == 0) {
                done[sys] = true;
                continue;
            }
            double chi = 0.0, gates = 0.0, change = 0.0;
            for (int q : systems[sys]) {
                chi += trial[q].chiSquare;
                gates += Gates(trial[q]);
                change = std::max(change, (trial[q].model - points[q].model).cwiseAbs().maxCoeff());
                points[q] = trial[q];
                points[q].iterations = iteration;
            }
            const double gain = before[sys] - predictedChi[sys];
            const double ratio = gain > 0.0 ? (before[sys] - chi) / gain : 0.0;
            radius[sys] = ratio < 0.25   ? std::max(0.5 * radius[sys], kSmallestStep)
                          : ratio > 0.75 ? std::min(2.0 * radius[sys], kLargestStep)
                                         : radius[sys];
            const bool fits = aimedAtTheData[sys] && chi <= kFitsWithin * gates;
            const bool settled = std::fabs(chi - before[sys]) < 0.01 * before[sys] && change < 0.05;
            if (fits || (settled && chi >= before[sys] * 0.99)) {
                done[sys] = true;
            }
        }
        if (progress) {
            progress(static_cast<double>(iteration) / settings.maxIterations);
        }
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; })) {
            break;
        }
    }
    // A cancel during the last step left some of its points uncomputed: no result then.
    line.cancelled = line.cancelled || cancelled();
    for (const PointState& p : points) {
        InvertedPoint out;
        if (p.usable && p.model.size()) {
            out.logResistivity.assign(p.model.data(), p.model.data() + p.model.size());
            out.misfit = std::sqrt(p.chiSquare / std::max(1, Gates(p)));
            out.doi = p.derivatives.empty()
                          ? 0.0
                          : DepthOfInvestigation(p, line.depths, settings.doiThreshold);
            out.iterations = p.iterations;
            out.predicted = p.predicted;
        }
        line.points.push_back(std::move(out));
    }
    if (progress) {
        progress(1.0);
    }
    return line;
}

} // namespace orvex
