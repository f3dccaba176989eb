#include "gridding/KrigingGrid.h"

#include "services/Messages.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

namespace orvex {

namespace {

// Distances below are measured in units of the larger side of the data's extent.
constexpr double kMergeTolerance = 1e-10;  // points closer than this are one point
constexpr double kOnPointTolerance = 1e-9; // a node this near a data point takes its value
constexpr double kHullTolerance = 1e-9;    // a node this near the hull's outline is inside
constexpr double kFlatArea = 1e-12;        // a hull of less area holds points on one line
// A kriging system whose smallest pivot is this small against its largest is taken as singular.
constexpr double kSingularPivot = 1e-13;

struct Extent {
    double xlo = 0.0, xhi = 0.0, ylo = 0.0, yhi = 0.0, zlo = 0.0, zhi = 0.0;
};

Extent ExtentOf(const std::vector<DataPoint>& points) {
    Extent e{points[0].x, points[0].x, points[0].y, points[0].y, points[0].z, points[0].z};
    for (const DataPoint& p : points) {
        e.xlo = std::min(e.xlo, p.x);
        e.xhi = std::max(e.xhi, p.x);
        e.ylo = std::min(e.ylo, p.y);
        e.yhi = std::max(e.yhi, p.y);
        e.zlo = std::min(e.zlo, p.z);
        e.zhi = std::max(e.zhi, p.z);
    }
    return e;
}

double Cross(const PlanePoint& o, const PlanePoint& a, const PlanePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the outline of a counter-clockwise convex polygon, within `tolerance`.
bool InsideHull(const std::vector<PlanePoint>& hull, const PlanePoint& p, double tolerance) {
    for (size_t i = 0; i < hull.size(); ++i) {
        const PlanePoint& a = hull[i];
        const PlanePoint& b = hull[(i + 1) % hull.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (Cross(a, b, p) < -tolerance * length) {
            return false;
        }
    }
    return true;
}

// The data points sorted into square-ish cells, for the nearest points of a node.
class NearestSearch {
public:
    NearestSearch(const std::vector<PlanePoint>& points, double width, double height)
        : points_(points) {
        const double cells = std::max(1.0, static_cast<double>(points.size()) / 4.0);
        const double side = std::sqrt(std::max(width * height, 1e-12) / cells);
        cx_ = std::clamp(static_cast<int>(std::ceil(width / side)), 1, 1024);
        cy_ = std::clamp(static_cast<int>(std::ceil(height / side)), 1, 1024);
        cw_ = width > 0 ? width / cx_ : 1.0;
        ch_ = height > 0 ? height / cy_ : 1.0;
        std::vector<uint32_t> count(static_cast<size_t>(cx_) * cy_ + 1, 0);
        for (const PlanePoint& p : points) {
            ++count[Cell(p) + 1];
        }
        std::partial_sum(count.begin(), count.end(), count.begin());
        start_ = count;
        order_.resize(points.size());
        for (uint32_t i = 0; i < points.size(); ++i) {
            order_[count[Cell(points[i])]++] = i;
        }
    }

    // The k nearest points of (x, y) as (squared distance, index), nearest first; ties go to
    // the lower index so that the choice does not depend on the order of the search.
    void Nearest(const PlanePoint& q, size_t k, std::vector<std::pair<double, uint32_t>>& out) {
        out.clear();
        const int qi = std::clamp(static_cast<int>(q.x / cw_), 0, cx_ - 1);
        const int qj = std::clamp(static_cast<int>(q.y / ch_), 0, cy_ - 1);
        for (int r = 0;; ++r) {
            const int i0 = qi - r, i1 = qi + r, j0 = qj - r, j1 = qj + r;
            for (int j = std::max(j0, 0); j <= std::min(j1, cy_ - 1); ++j) {
                const bool edgeRow = j == j0 || j == j1;
                for (int i = std::max(i0, 0); i <= std::min(i1, cx_ - 1); ++i) {
                    if (!edgeRow && i != i0 && i != i1) {
                        continue; // inside the ring: searched before
                    }
                    const size_t c = static_cast<size_t>(j) * cx_ + i;
                    for (uint32_t n = start_[c]; n < start_[c + 1]; ++n) {
                        Offer(q, order_[n], k, out);
                    }
                }
            }
            // The nearest place not yet searched lies beyond the searched square's sides that
            // do not reach the edge of the cells.
            double beyond = std::numeric_limits<double>::infinity();
            if (i0 > 0) {
                beyond = std::min(beyond, q.x - i0 * cw_);
            }
            if (i1 < cx_ - 1) {
                beyond = std::min(beyond, (i1 + 1) * cw_ - q.x);
            }
            if (j0 > 0) {
                beyond = std::min(beyond, q.y - j0 * ch_);
            }
            if (j1 < cy_ - 1) {
                beyond = std::min(beyond, (j1 + 1) * ch_ - q.y);
            }
            if (std::isinf(beyond) || (out.size() == k && beyond * beyond > out.front().first)) {
                break;
            }
        }
        std::sort_heap(out.begin(), out.end());
    }

private:
    size_t Cell(const PlanePoint& p) const {
        const int i = std::clamp(static_cast<int>(p.x / cw_), 0, cx_ - 1);
        const int j = std::clamp(static_cast<int>(p.y / ch_), 0, cy_ - 1);
        return static_cast<size_t>(j) * cx_ + i;
    }

    void Offer(const PlanePoint& q, uint32_t index, size_t k,
               std::vector<std::pair<double, uint32_t>>& heap) const {
        const double dx = points_[index].x - q.x, dy = points_[index].y - q.y;
        const std::pair<double, uint32_t> candidate{dx * dx + dy * dy, index};
        if (heap.size() < k) {
            heap.push_back(candidate);
            std::push_heap(heap.begin(), heap.end());
        } else if (candidate < heap.front()) {
            std::pop_heap(heap.begin(), heap.end());
            heap.back() = candidate;
            std::push_heap(heap.begin(), heap.end());
        }
    }

    const std::vector<PlanePoint>& points_;
    int cx_ = 1, cy_ = 1;
    double cw_ = 1.0, ch_ = 1.0;
    std::vector<uint32_t> start_, order_;
};

// The kriging system of some data points in dual form: the estimate at a place is
// sum(w[i] * slope * |place - point i|) + w[n], one pass over the points per node.
class DualKriging {
public:
    // False when the system is singular.
    bool Solve(const std::vector<PlanePoint>& points, const std::vector<double>& values,
               const std::vector<uint32_t>& chosen, double slope) {
        const Eigen::Index n = static_cast<Eigen::Index>(chosen.size());
        matrix_.resize(n + 1, n + 1);
        rhs_.resize(n + 1);
        for (Eigen::Index i = 0; i < n; ++i) {
            const PlanePoint& a = points[chosen[static_cast<size_t>(i)]];
            matrix_(i, i) = 0.0;
            for (Eigen::Index j = i + 1; j < n; ++j) {
                const PlanePoint& b = points[chosen[static_cast<size_t>(j)]];
                const double dx = a.x - b.x, dy = a.y - b.y;
                matrix_(i, j) = matrix_(j, i) = slope * std::sqrt(dx * dx + dy * dy);
            }
            matrix_(i, n) = matrix_(n, i) = 1.0;
            rhs_(i) = values[chosen[static_cast<size_t>(i)]];
        }
        matrix_(n, n) = 0.0;
        rhs_(n) = 0.0;
        lu_.compute(matrix_);
        // A pivot this much smaller than the largest marks a singular system.
        const auto pivots = lu_.matrixLU().diagonal().cwiseAbs();
        if (!(pivots.minCoeff() > pivots.maxCoeff() * kSingularPivot)) {
            return false;
        }
        weights_ = lu_.solve(rhs_);
        return weights_.allFinite();
    }

    double Estimate(const std::vector<PlanePoint>& points, const std::vector<uint32_t>& chosen,
                    const PlanePoint& q, double slope) const {
        const Eigen::Index n = static_cast<Eigen::Index>(chosen.size());
        double sum = weights_(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            const PlanePoint& p = points[chosen[static_cast<size_t>(i)]];
            const double dx = p.x - q.x, dy = p.y - q.y;
            sum += weights_(i) * slope * std::sqrt(dx * dx + dy * dy);
        }
        return sum;
    }

private:
    Eigen::MatrixXd matrix_;
    Eigen::VectorXd rhs_, weights_;
    Eigen::PartialPivLU<Eigen::MatrixXd> lu_;
};

GridResult Failure(GridError error, const char* message) {
    return {std::nullopt, error, message};
}

// The data in units of the longer side from the lower left corner, with values centred and
// scaled to about one, so that neither large coordinates nor large values lose precision.
struct ScaledData {
    std::vector<DataPoint> merged;
    double unit, zMid, zScale;
    std::vector<PlanePoint> at;
    std::vector<double> values;
};

// Twice the signed area of a polygon.
double DoubleArea(const std::vector<PlanePoint>& polygon) {
    double area = 0.0;
    for (size_t i = 0; polygon.size() >= 3 && i < polygon.size(); ++i) {
        const PlanePoint& a = polygon[i];
        const PlanePoint& b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

// The blank grid over the data's extent: the longer side's nodes, and on the shorter side the
// whole number of nodes nearest to the same spacing.
Grid BlankGrid(const Extent& e, double unit, int longSideNodes) {
    const double width = e.xhi - e.xlo, height = e.yhi - e.ylo;
    Grid grid;
    grid.xlo = e.xlo;
    grid.xhi = e.xhi;
    grid.ylo = e.ylo;
    grid.yhi = e.yhi;
    const int longNodes = std::max(longSideNodes, 2);
    const double spacing = 1.0 / (longNodes - 1);
    const int shortNodes =
        static_cast<int>(std::clamp(std::llround(std::min(width, height) / unit / spacing) + 1, 2LL,
                                    static_cast<long long>(longNodes)));
    grid.nx = width >= height ? longNodes : shortNodes;
    grid.ny = width >= height ? shortNodes : longNodes;
    grid.z.assign(static_cast<size_t>(grid.nx) * grid.ny, kBlankValue);

    return grid;
}

// Kriges every node inside the hull; false when none is.
bool EstimateNodes(Grid& grid, const Extent& e, const ScaledData& d,
                   const std::vector<PlanePoint>& hull, const KrigingOptions& options) {
    const double width = e.xhi - e.xlo, height = e.yhi - e.ylo, unit = d.unit;
    const std::vector<PlanePoint>& at = d.at;
    const std::vector<double>& values = d.values;
    const std::vector<DataPoint>& merged = d.merged;
    const double zMid = d.zMid, zScale = d.zScale;
    const double slope = options.slope > 0 && std::isfinite(options.slope) ? options.slope : 1.0;
    const size_t k = std::max<size_t>(1, std::min(options.neighbours, at.size()));
    NearestSearch search(at, width / unit, height / unit);
    std::vector<uint32_t> all(at.size());
    std::iota(all.begin(), all.end(), 0u);
    DualKriging global;
    const bool useAll = at.size() <= options.allDataLimit && global.Solve(at, values, all, slope);

    DualKriging local;
    std::vector<uint32_t> chosen, previous;
    bool previousSolved = false;
    std::vector<std::pair<double, uint32_t>> nearest;
    bool anyNode = false;
    for (int j = 0; j < grid.ny; ++j) {
        for (int i = 0; i < grid.nx; ++i) {
            const PlanePoint q{(grid.X(i) - e.xlo) / unit, (grid.Y(j) - e.ylo) / unit};
            if (!InsideHull(hull, q, kHullTolerance)) {
                continue;
            }
            search.Nearest(q, useAll ? 1 : k, nearest);
            if (nearest.front().first <= kOnPointTolerance * kOnPointTolerance) {
                grid.z[static_cast<size_t>(j) * grid.nx + i] = merged[nearest.front().second].z;
                anyNode = true;
                continue;
            }
            double estimate = 0.0;
            if (useAll) {
                estimate = global.Estimate(at, all, q, slope);
            } else {
                chosen.clear();
                for (const auto& n : nearest) {
                    chosen.push_back(n.second);
                }
                std::sort(chosen.begin(), chosen.end());
                // Neighbouring nodes may share their nearest points, and with them the solved
                // system.
                if (chosen != previous) {
                    previous = chosen;
                    previousSolved = local.Solve(at, values, chosen, slope);
                }
                if (!previousSolved) {
                    continue;
                }
                estimate = local.Estimate(at, chosen, q, slope);
            }
            const double z = zMid + estimate * zScale;
            if (std::isfinite(z) && std::fabs(z) < kBlankValue) {
                grid.z[static_cast<size_t>(j) * grid.nx + i] = z;
                anyNode = true;
            }
        }
    }
    return anyNode;
}

} // namespace

std::vector<DataPoint> MergeCoincident(const std::vector<DataPoint>& points) {
    if (points.empty()) {
        return {};
    }
    const Extent e = ExtentOf(points);
    const double tolerance = std::max(e.xhi - e.xlo, e.yhi - e.ylo) * kMergeTolerance;
    // Points in the same cell of side `tolerance` are one point.
    std::vector<std::pair<std::pair<double, double>, size_t>> keyed(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const double kx = tolerance > 0 ? std::floor((points[i].x - e.xlo) / tolerance) : 0.0;
        const double ky = tolerance > 0 ? std::floor((points[i].y - e.ylo) / tolerance) : 0.0;
        keyed[i] = {{kx, ky}, i};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<DataPoint> merged;
    for (size_t first = 0; first < keyed.size();) {
        size_t last = first;
        DataPoint sum;
        while (last < keyed.size() && keyed[last].first == keyed[first].first) {
            const DataPoint& p = points[keyed[last].second];
            sum.x += p.x;
            sum.y += p.y;
            sum.z += p.z;
            ++last;
        }
        const double n = static_cast<double>(last - first);
        merged.push_back(n == 1 ? points[keyed[first].second]
                                : DataPoint{sum.x / n, sum.y / n, sum.z / n});
        first = last;
    }
    return merged;
}

std::vector<PlanePoint> ConvexHull(const std::vector<DataPoint>& points) {
    std::vector<PlanePoint> p;
    p.reserve(points.size());
    for (const DataPoint& d : points) {
        p.push_back({d.x, d.y});
    }
    std::sort(p.begin(), p.end(), [](const PlanePoint& a, const PlanePoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    p.erase(std::unique(
                p.begin(), p.end(),
                [](const PlanePoint& a, const PlanePoint& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3) {
        return p;
    }
    // Andrew's monotone chain: the lower hull left to right, then the upper right to left.
    std::vector<PlanePoint> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) {
            --k;
        }
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) {
            --k;
        }
        hull[k++] = p[i];
    }
    hull.resize(k - 1);
    return hull;
}

GridResult KrigingGrid(const std::vector<DataPoint>& points, const KrigingOptions& options) {
    for (const DataPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return Failure(GridError::OutOfRange, text::kDataNotFinite);
        }
    }
    if (points.size() < 3) {
        return Failure(GridError::TooFewPoints, text::kTooFewPoints);
    }
    const Extent e = ExtentOf(points);
    const double width = e.xhi - e.xlo, height = e.yhi - e.ylo, zRange = e.zhi - e.zlo;
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(zRange)) {
        return Failure(GridError::OutOfRange, text::kDataRangeTooLarge);
    }
    const std::vector<DataPoint> merged = MergeCoincident(points);
    if (merged.size() < 3) {
        return Failure(GridError::TooFewPoints, text::kTooFewPoints);
    }

    ScaledData d{merged, std::max(width, height), e.zlo + zRange / 2, zRange > 0 ? zRange : 1.0, {},
                 {}};
    std::vector<DataPoint> scaled(merged.size());
    for (const DataPoint& p : merged) {
        d.at.push_back({(p.x - e.xlo) / d.unit, (p.y - e.ylo) / d.unit});
        d.values.push_back((p.z - d.zMid) / d.zScale);
        scaled[d.at.size() - 1] = {d.at.back().x, d.at.back().y, 0.0};
    }
    const std::vector<PlanePoint> hull = ConvexHull(scaled);
    if (hull.size() < 3 || DoubleArea(hull) / 2 <= kFlatArea) {
        return Failure(GridError::Collinear, text::kCollinear);
    }
    Grid grid = BlankGrid(e, d.unit, options.longSideNodes);
    if (!EstimateNodes(grid, e, d, hull, options)) {
        return Failure(GridError::NoNodeInside, text::kNoNodeInside);
    }
    return {std::move(grid), GridError::None, {}};
}

} // namespace orvex
