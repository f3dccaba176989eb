#include "gridding/KrigingGrid.h"

#include "services/Messages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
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
    void Nearest(const PlanePoint& q, size_t k,
                 std::vector<std::pair<double, uint32_t>>& out) const {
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

    // The same k nearest points when at least k points lie within the squared distance `bound`
    // of q (as the nearest points of a node close by do): every point within it is looked at,
    // and the k nearest kept, the nearest first and the farthest last, the rest in no order.
    void NearestWithin(const PlanePoint& q, size_t k, double bound,
                       std::vector<std::pair<double, uint32_t>>& out) const {
        out.clear();
        const double r = std::sqrt(bound) * (1 + 1e-12);
        const int i0 = std::clamp(static_cast<int>((q.x - r) / cw_), 0, cx_ - 1);
        const int i1 = std::clamp(static_cast<int>((q.x + r) / cw_), 0, cx_ - 1);
        const int j0 = std::clamp(static_cast<int>((q.y - r) / ch_), 0, cy_ - 1);
        const int j1 = std::clamp(static_cast<int>((q.y + r) / ch_), 0, cy_ - 1);
        for (int j = j0; j <= j1; ++j) {
            const size_t row = static_cast<size_t>(j) * cx_;
            for (uint32_t n = start_[row + i0]; n < start_[row + i1 + 1]; ++n) {
                const uint32_t index = order_[n];
                const double dx = points_[index].x - q.x, dy = points_[index].y - q.y;
                const double d = dx * dx + dy * dy;
                if (d <= bound) {
                    out.push_back({d, index});
                }
            }
        }
        if (out.size() > k) {
            std::nth_element(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k - 1),
                             out.end());
            out.resize(k);
        }
        if (out.size() > 1) {
            std::iter_swap(out.begin(), std::min_element(out.begin(), out.end()));
            std::iter_swap(out.end() - 1, std::max_element(out.begin() + 1, out.end()));
        }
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

// The kriging system of a set of data points in covariance form, factored as L L^T and kept up
// to date as points leave the set and join it, so that neighbouring nodes, whose nearest points
// differ in a few, need not factor it anew.
//
// With the linear variogram g(h) = h (its slope does not change the estimate) the dual system of
// ordinary kriging is
//     G a + b 1 = z,   1^T a = 0,   G_ij = |p_i - p_j|,
// and the estimate at q is sum a_i |q - p_i| + b. Since 1^T a = 0, G a = -K a for the covariance
// K = c 1 1^T - G, which is positive definite once c is large against the set's extent. Then
//     a = K^-1 (b 1 - z),   b = 1^T K^-1 z / 1^T K^-1 1,
// and with K = L L^T, y = L^-1 z and u = L^-1 1: b = u.y / u.u and a = L^-T (b u - y).
// y and u are carried through every change of L as two more rows below it would be.
class CovarianceSystem {
public:
    CovarianceSystem(const std::vector<PlanePoint>& at, const std::vector<double>& values,
                     size_t capacity)
        : at_(at), values_(values), capacity_(capacity), l_(capacity * capacity), xs_(capacity),
          ys_(capacity), y_(capacity), u_(capacity), a_(capacity), column_(capacity) {
        members_.reserve(capacity);
    }

    const std::vector<uint32_t>& Members() const { return members_; }
    const std::vector<PlanePoint>& Points() const { return at_; }

    // Factors the system of these points, in this order, from scratch; false when it is
    // singular.
    bool Factor(const std::vector<uint32_t>& order) {
        members_ = order;
        const size_t n = members_.size();
        double reach = 0.0;
        for (size_t i = 0; i < n; ++i) {
            xs_[i] = at_[members_[i]].x;
            ys_[i] = at_[members_[i]].y;
            reach = std::max(reach, Distance(at_[members_[i]], at_[members_[0]]));
        }
        // c at least the set's diameter; larger only when that is not enough.
        for (double c = 2 * std::max(reach, 1e-300); c < 1e300; c *= 16) {
            c_ = c;
            for (size_t j = 0; j < n; ++j) {
                double* column = &l_[j * capacity_];
                column[j] = c;
                FillCovariances(j + 1, n, at_[members_[j]], column);
            }
            if (Cholesky(n)) {
                for (size_t i = 0; i < n; ++i) {
                    y_[i] = values_[members_[i]];
                    u_[i] = 1.0;
                }
                ForwardSolve(n, y_.data());
                ForwardSolve(n, u_.data());
                return true;
            }
            if (reach == 0.0) {
                break;
            }
        }
        members_.clear();
        return false;
    }

    // Takes out the point at this position: the columns after it are rotated into the place of
    // its row.
    void Remove(size_t position) {
        const size_t n = members_.size();
        // Its column below the diagonal, and its parts of y and u, are what the rest must take up.
        double* x = column_.data();
        const double* gone = &l_[position * capacity_];
        const size_t tail = n - 1 - position;
        std::copy(gone + position + 1, gone + n, x);
        double xy = y_[position], xu = u_[position];
        // Its row out of the columns before it, its column out of the matrix.
        for (size_t j = 0; j < position; ++j) {
            double* column = &l_[j * capacity_];
            std::copy(column + position + 1, column + n, column + position);
        }
        for (size_t j = position; j + 1 < n; ++j) {
            const double* from = &l_[(j + 1) * capacity_];
            double* to = &l_[j * capacity_];
            std::copy(from + j + 1, from + n, to + j);
        }
        std::copy(xs_.begin() + position + 1, xs_.begin() + n, xs_.begin() + position);
        std::copy(ys_.begin() + position + 1, ys_.begin() + n, ys_.begin() + position);
        std::copy(y_.begin() + position + 1, y_.begin() + n, y_.begin() + position);
        std::copy(u_.begin() + position + 1, u_.begin() + n, u_.begin() + position);
        members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
        // The trailing block absorbs x x^T by rotations, which y and u follow.
        for (size_t k = 0; k < tail; ++k) {
            const size_t d = position + k;
            double* column = &l_[d * capacity_];
            const double r = std::sqrt(column[d] * column[d] + x[k] * x[k]);
            const double cs = column[d] / r, sn = x[k] / r;
            column[d] = r;
            for (size_t i = k + 1; i < tail; ++i) {
                const double lv = column[position + i], xv = x[i];
                column[position + i] = cs * lv + sn * xv;
                x[i] = cs * xv - sn * lv;
            }
            const double yv = y_[d], uv = u_[d];
            y_[d] = cs * yv + sn * xy;
            xy = cs * xy - sn * yv;
            u_[d] = cs * uv + sn * xu;
            xu = cs * xu - sn * uv;
        }
        solved_ = false;
    }

    // Adds a point at the end; false when the system would be singular (or the offset too small
    // for it), and then the system must be factored anew.
    bool Append(uint32_t point) {
        const size_t n = members_.size();
        double* row = column_.data();
        const PlanePoint& p = at_[point];
        FillCovariances(0, n, p, row);
        ForwardSolve(n, row);
        double pivot = c_, ly = 0.0, lu = 0.0;
        for (size_t i = 0; i < n; ++i) {
            pivot -= row[i] * row[i];
            ly += row[i] * y_[i];
            lu += row[i] * u_[i];
        }
        if (!(pivot > c_ * kSingularPivot)) {
            members_.clear();
            return false;
        }
        const double d = std::sqrt(pivot);
        for (size_t j = 0; j < n; ++j) {
            l_[j * capacity_ + n] = row[j];
        }
        l_[n * capacity_ + n] = d;
        xs_[n] = p.x;
        ys_[n] = p.y;
        y_[n] = (values_[point] - ly) / d;
        u_[n] = (1.0 - lu) / d;
        members_.push_back(point);
        solved_ = false;
        return true;
    }

    // The dual weights of the current points; false when they are not finite.
    bool Solve() {
        const size_t n = members_.size();
        double uy = 0.0, uu = 0.0;
        for (size_t i = 0; i < n; ++i) {
            uy += u_[i] * y_[i];
            uu += u_[i] * u_[i];
        }
        b_ = uy / uu;
        for (size_t i = 0; i < n; ++i) {
            a_[i] = b_ * u_[i] - y_[i];
        }
        // L^T a = w, from the last row up.
        for (size_t j = n; j-- > 0;) {
            const double* column = &l_[j * capacity_];
            double sum = a_[j];
            for (size_t i = j + 1; i < n; ++i) {
                sum -= column[i] * a_[i];
            }
            a_[j] = sum / column[j];
        }
        solved_ = std::isfinite(b_) && std::all_of(a_.begin(), a_.begin() + n,
                                                   [](double w) { return std::isfinite(w); });
        return solved_;
    }

    bool Solved() const { return solved_; }

    double Estimate(const PlanePoint& q) const {
        double sum = b_;
        for (size_t i = 0; i < members_.size(); ++i) {
            const double dx = xs_[i] - q.x, dy = ys_[i] - q.y;
            sum += a_[i] * std::sqrt(dx * dx + dy * dy);
        }
        return sum;
    }

private:
    static double Distance(const PlanePoint& a, const PlanePoint& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }

    // out[i] = c - |member i - p| for the members [first, last), from their coordinates side by
    // side, which vectorises.
    void FillCovariances(size_t first, size_t last, const PlanePoint& p, double* out) const {
        for (size_t i = first; i < last; ++i) {
            const double dx = xs_[i] - p.x, dy = ys_[i] - p.y;
            out[i] = c_ - std::sqrt(dx * dx + dy * dy);
        }
    }

    // In place, column by column; false at a pivot too small against c.
    bool Cholesky(size_t n) {
        for (size_t k = 0; k < n; ++k) {
            double* column = &l_[k * capacity_];
            if (!(column[k] > c_ * kSingularPivot)) {
                return false;
            }
            const double d = std::sqrt(column[k]);
            column[k] = d;
            for (size_t i = k + 1; i < n; ++i) {
                column[i] /= d;
            }
            for (size_t j = k + 1; j < n; ++j) {
                double* later = &l_[j * capacity_];
                const double f = column[j];
                for (size_t i = j; i < n; ++i) {
                    later[i] -= f * column[i];
                }
            }
        }
        return true;
    }

    // v = L^-1 v for the first n rows, column by column.
    void ForwardSolve(size_t n, double* v) const {
        size_t j = 0;
        // Four columns at a time, each row of v taking them in the same order as one at a time.
        for (; j + 4 <= n; j += 4) {
            const double* c0 = &l_[j * capacity_];
            const double* c1 = c0 + capacity_;
            const double* c2 = c1 + capacity_;
            const double* c3 = c2 + capacity_;
            const double w0 = v[j] / c0[j];
            const double w1 = (v[j + 1] - w0 * c0[j + 1]) / c1[j + 1];
            const double w2 = (v[j + 2] - w0 * c0[j + 2] - w1 * c1[j + 2]) / c2[j + 2];
            const double w3 =
                (v[j + 3] - w0 * c0[j + 3] - w1 * c1[j + 3] - w2 * c2[j + 3]) / c3[j + 3];
            v[j] = w0;
            v[j + 1] = w1;
            v[j + 2] = w2;
            v[j + 3] = w3;
            for (size_t i = j + 4; i < n; ++i) {
                v[i] = v[i] - w0 * c0[i] - w1 * c1[i] - w2 * c2[i] - w3 * c3[i];
            }
        }
        for (; j < n; ++j) {
            const double* column = &l_[j * capacity_];
            const double w = v[j] / column[j];
            v[j] = w;
            for (size_t i = j + 1; i < n; ++i) {
                v[i] -= w * column[i];
            }
        }
    }

    const std::vector<PlanePoint>& at_;
    const std::vector<double>& values_;
    size_t capacity_;
    std::vector<uint32_t> members_;
    std::vector<double> l_;       // column-major, capacity_ rows per column, lower triangle used
    std::vector<double> xs_, ys_; // the members' coordinates
    std::vector<double> y_, u_, a_, column_;
    double c_ = 1.0, b_ = 0.0;
    bool solved_ = false;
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

// A system is factored anew after at most this many nodes of updates, which keeps the rounding
// of the updates from adding up, and whenever that costs less than the updates would.
constexpr int kMostUpdatedNodes = 8;

// What one thread keeps while it estimates rows of nodes with their nearest points.
class RowEstimator {
public:
    RowEstimator(const ScaledData& d, size_t k)
        : system_(d.at, d.values, k), seen_(d.at.size(), 0) {
        nearest.reserve(k);
        order_.reserve(k);
        removed_.reserve(k);
        added_.reserve(k);
    }

    // The nearest points of the node, as NearestSearch gives them.
    std::vector<std::pair<double, uint32_t>> nearest;

    // A new row starts from a new factorisation, so that every row comes out the same whichever
    // thread estimates it and whatever it did before.
    void StartRow() {
        valid_ = false;
        nearest.clear();
    }

    // The squared distance from q that holds the last node's nearest points, and with them at
    // least as many as q needs; false when there is no last node in this row.
    bool Bound(const PlanePoint& q, double& bound) const {
        if (nearest.empty()) {
            return false;
        }
        const std::vector<PlanePoint>& at = system_.Points();
        bound = 0.0;
        for (const auto& n : nearest) {
            const double dx = at[n.second].x - q.x, dy = at[n.second].y - q.y;
            bound = std::max(bound, dx * dx + dy * dy);
        }
        return true;
    }

    // Brings the system to the node's nearest points; false when it is singular.
    bool Fit(const PlanePoint& q) {
        const std::vector<uint32_t>& members = system_.Members();
        bool refactor = !valid_ || updatedNodes_ >= kMostUpdatedNodes;
        if (!refactor) {
            // Stamp the nearest points, then those of them that stay: the rest of the nearest
            // join, the members not stamped leave.
            if (stamp_ > UINT32_MAX - 2) {
                std::fill(seen_.begin(), seen_.end(), 0u);
                stamp_ = 0;
            }
            const uint32_t joining = ++stamp_, staying = ++stamp_;
            for (const auto& n : nearest) {
                seen_[n.second] = joining;
            }
            removed_.clear();
            for (size_t p = 0; p < members.size(); ++p) {
                if (seen_[members[p]] == joining) {
                    seen_[members[p]] = staying;
                } else {
                    removed_.push_back(p);
                }
            }
            added_.clear();
            for (const auto& n : nearest) {
                if (seen_[n.second] == joining) {
                    added_.push_back(n.second);
                }
            }
            if (removed_.empty() && added_.empty()) {
                return system_.Solved();
            }
            // Rough operation counts: a removal rotates the rows after it, a point joins with
            // one triangular solve; a new factorisation is a sixth of the cube.
            const double m = static_cast<double>(members.size());
            double updateCost = static_cast<double>(added_.size()) * (m * m / 2 + 10 * m);
            for (size_t r = 0; r < removed_.size(); ++r) {
                const double tail =
                    m - static_cast<double>(removed_.size() - r) - static_cast<double>(removed_[r]);
                updateCost += 2 * tail * tail;
            }
            const double k = static_cast<double>(nearest.size());
            refactor = updateCost > k * k * k / 6 + 5 * k * k;
            if (!refactor) {
                for (size_t r = removed_.size(); r-- > 0;) {
                    system_.Remove(removed_[r]);
                }
                SortByLeaving(q, added_);
                for (uint32_t point : added_) {
                    if (!system_.Append(point)) {
                        refactor = true;
                        break;
                    }
                }
                ++updatedNodes_;
            }
        }
        if (refactor) {
            order_.clear();
            for (const auto& n : nearest) {
                order_.push_back(n.second);
            }
            SortByLeaving(q, order_);
            valid_ = system_.Factor(order_);
            updatedNodes_ = 0;
            if (!valid_) {
                return false;
            }
        }
        return system_.Solve();
    }

    double Estimate(const PlanePoint& q) const { return system_.Estimate(q); }

private:
    // Points in the order they will leave the nearest points as the node moves on along the row
    // (towards larger x), the last to leave first: those that leave soon are then near the end of
    // the factorisation, where taking them out costs least.
    void SortByLeaving(const PlanePoint& q, std::vector<uint32_t>& points) const {
        const double reach = nearest.back().first;
        const std::vector<PlanePoint>& at = system_.Points();
        const auto leaves = [&](uint32_t n) {
            const double dy = at[n].y - q.y;
            return at[n].x + std::sqrt(std::max(0.0, reach - dy * dy));
        };
        std::sort(points.begin(), points.end(), [&](uint32_t a, uint32_t b) {
            const double la = leaves(a), lb = leaves(b);
            return la > lb || (la == lb && a < b);
        });
    }

    CovarianceSystem system_;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> order_;
    std::vector<size_t> removed_;
    std::vector<uint32_t> added_;
    bool valid_ = false;
    int updatedNodes_ = 0;
};

// Kriges every node inside the hull, rows shared out among the processor's cores; false when no
// node is inside.
bool EstimateNodes(Grid& grid, const Extent& e, const ScaledData& d,
                   const std::vector<PlanePoint>& hull, const KrigingOptions& options) {
    const double width = e.xhi - e.xlo, height = e.yhi - e.ylo, unit = d.unit;
    const std::vector<PlanePoint>& at = d.at;
    const size_t k = std::max<size_t>(1, std::min(options.neighbours, at.size()));
    const NearestSearch search(at, width / unit, height / unit);
    std::vector<uint32_t> all(at.size());
    std::iota(all.begin(), all.end(), 0u);
    // Up to the limit every node uses all the points: one system, solved once.
    std::optional<CovarianceSystem> global;
    if (at.size() <= options.allDataLimit) {
        global.emplace(at, d.values, at.size());
        if (!global->Factor(all) || !global->Solve()) {
            global.reset();
        }
    }

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<RowEstimator> estimators;
    for (unsigned t = 0; t < std::min<unsigned>(threads, static_cast<unsigned>(grid.ny)); ++t) {
        estimators.emplace_back(d, global ? 1 : k);
    }
    std::atomic<int> nextRow{0};
    std::atomic<bool> anyNode{false};
    const auto estimateRows = [&](RowEstimator& estimator) {
        for (int j; (j = nextRow++) < grid.ny;) {
            estimator.StartRow();
            double bound = 0.0;
            for (int i = 0; i < grid.nx; ++i) {
                const PlanePoint q{(grid.X(i) - e.xlo) / unit, (grid.Y(j) - e.ylo) / unit};
                if (!InsideHull(hull, q, kHullTolerance)) {
                    continue;
                }
                if (global || !estimator.Bound(q, bound)) {
                    search.Nearest(q, global ? 1 : k, estimator.nearest);
                } else {
                    search.NearestWithin(q, k, bound, estimator.nearest);
                }
                double& node = grid.z[static_cast<size_t>(j) * grid.nx + i];
                if (estimator.nearest.front().first <= kOnPointTolerance * kOnPointTolerance) {
                    node = d.merged[estimator.nearest.front().second].z;
                    anyNode = true;
                    continue;
                }
                double estimate = 0.0;
                if (global) {
                    estimate = global->Estimate(q);
                } else if (estimator.Fit(q)) {
                    estimate = estimator.Estimate(q);
                } else {
                    continue;
                }
                const double z = d.zMid + estimate * d.zScale;
                if (std::isfinite(z) && std::fabs(z) < kBlankValue) {
                    node = z;
                    anyNode = true;
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < estimators.size(); ++t) {
        try {
            helpers.emplace_back(estimateRows, std::ref(estimators[t]));
        } catch (const std::system_error&) {
            break; // no more threads to be had: the rest of the rows fall to those there are
        }
    }
    estimateRows(estimators[0]);
    for (std::thread& helper : helpers) {
        helper.join();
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
