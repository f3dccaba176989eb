// The grid against the plain computation of every node on its own: the nearest points found by
// sorting all of them, the bordered kriging system of the variogram built afresh and solved by
// LU with partial pivoting. The grid updates one factorisation from node to node, in covariance
// form, on all cores; every node must come out the same within 1e-12 of the data's range.
#include "gridding/KrigingGrid.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace orvex {
namespace {

// Inside a counter-clockwise convex polygon or within `tolerance` of its outline.
bool Inside(const std::vector<PlanePoint>& hull, const PlanePoint& p, double tolerance) {
    for (size_t i = 0; i < hull.size(); ++i) {
        const PlanePoint& a = hull[i];
        const PlanePoint& b = hull[(i + 1) % hull.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross < -tolerance * std::hypot(b.x - a.x, b.y - a.y)) {
            return false;
        }
    }
    return true;
}

// The grid computed node by node, on the nodes of `layout`: the data in units of the longer
// side from the lower left corner and the values centred and scaled by their range, as the grid
// takes them; blank outside the hull.
Grid PlainGrid(const std::vector<DataPoint>& points, const Grid& layout,
               const KrigingOptions& options) {
    double xlo = points[0].x, xhi = xlo, ylo = points[0].y, yhi = ylo, zlo = points[0].z, zhi = zlo;
    for (const DataPoint& p : points) {
        xlo = std::min(xlo, p.x);
        xhi = std::max(xhi, p.x);
        ylo = std::min(ylo, p.y);
        yhi = std::max(yhi, p.y);
        zlo = std::min(zlo, p.z);
        zhi = std::max(zhi, p.z);
    }
    const double unit = std::max(xhi - xlo, yhi - ylo);
    const double zMid = zlo + (zhi - zlo) / 2, zScale = zhi > zlo ? zhi - zlo : 1.0;
    const std::vector<DataPoint> merged = MergeCoincident(points);
    std::vector<DataPoint> scaled;
    for (const DataPoint& p : merged) {
        scaled.push_back({(p.x - xlo) / unit, (p.y - ylo) / unit, (p.z - zMid) / zScale});
    }
    const std::vector<PlanePoint> hull = ConvexHull(scaled);
    const size_t n = scaled.size() <= options.allDataLimit
                         ? scaled.size()
                         : std::min(options.neighbours, scaled.size());

    Grid grid = layout;
    std::fill(grid.z.begin(), grid.z.end(), kBlankValue);
    std::vector<std::pair<double, size_t>> byDistance(scaled.size());
    for (int j = 0; j < grid.ny; ++j) {
        for (int i = 0; i < grid.nx; ++i) {
            const PlanePoint q{(grid.X(i) - xlo) / unit, (grid.Y(j) - ylo) / unit};
            if (!Inside(hull, q, 1e-9)) {
                continue;
            }
            for (size_t p = 0; p < scaled.size(); ++p) {
                const double dx = scaled[p].x - q.x, dy = scaled[p].y - q.y;
                byDistance[p] = {dx * dx + dy * dy, p};
            }
            std::sort(byDistance.begin(), byDistance.end());
            double& node = grid.z[static_cast<size_t>(j) * grid.nx + i];
            if (byDistance[0].first <= 1e-18) {
                node = merged[byDistance[0].second].z;
                continue;
            }
            std::vector<size_t> chosen;
            for (size_t c = 0; c < n; ++c) {
                chosen.push_back(byDistance[c].second);
            }
            std::sort(chosen.begin(), chosen.end());
            // sum_j w_j g(p_i - p_j) + m = z_i, sum_j w_j = 0; the estimate is
            // sum_i w_i g(q - p_i) + m.
            Eigen::MatrixXd a = Eigen::MatrixXd::Ones(n + 1, n + 1);
            Eigen::VectorXd rhs = Eigen::VectorXd::Zero(n + 1);
            for (size_t r = 0; r < n; ++r) {
                for (size_t c = 0; c < n; ++c) {
                    const DataPoint& u = scaled[chosen[r]];
                    const DataPoint& v = scaled[chosen[c]];
                    a(r, c) = std::sqrt((u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y));
                }
                rhs(r) = scaled[chosen[r]].z;
            }
            a(n, n) = 0.0;
            const Eigen::VectorXd w = a.partialPivLu().solve(rhs);
            double estimate = w(n);
            for (size_t r = 0; r < n; ++r) {
                const DataPoint& u = scaled[chosen[r]];
                estimate += w(r) * std::hypot(u.x - q.x, u.y - q.y);
            }
            node = zMid + estimate * zScale;
        }
    }
    return grid;
}

// A roof/floor section as the export writes it: points along the line, gates at depths growing
// geometrically and differing a little from point to point, four decimals.
std::vector<DataPoint> Section(int points, int gates, double x0, double growth) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    const auto written = [](double v) { return std::round(v * 1e4) / 1e4; };
    std::vector<DataPoint> section;
    for (int i = 0; i < points; ++i) {
        const double x = x0 + 5.0 * (i + 1);
        for (int j = 0; j < gates; ++j) {
            const double depth = 8.0 * std::pow(growth, j) * (1 + 0.08 * std::sin(i / 9.0));
            const double z = 52.5 + 30 * std::sin(x / 120) * std::cos(depth / 90) +
                             8 * std::sin(x / 37 + depth / 50) + noise(random);
            section.push_back({written(x), written(-depth), written(z)});
        }
    }
    return section;
}

// An advance fan: rays from the face centre every 15 degrees.
std::vector<DataPoint> Fan(int depths) {
    std::vector<DataPoint> fan;
    for (int k = 0; k <= 12; ++k) {
        const double a = k * 15 * 3.141592653589793 / 180;
        for (int s = 1; s <= depths; ++s) {
            const double d = s * 100.0 / depths;
            fan.push_back({std::round(d * std::cos(a) * 1e4) / 1e4,
                           std::round(d * std::sin(a) * 1e4) / 1e4, 10 + d / 2 + (k % 3)});
        }
    }
    return fan;
}

// Points anywhere in a rectangle far from the origin, with some of them twice at one place.
std::vector<DataPoint> Scattered(size_t count, double x0, double y0) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> x(0.0, 300.0), y(-120.0, 0.0), noise(-3.0, 3.0);
    std::vector<DataPoint> points;
    for (size_t n = 0; n < count; ++n) {
        const double px = x(random), py = y(random);
        points.push_back(
            {x0 + px, y0 + py, 50 + 30 * std::sin(px / 40) * std::cos(py / 25) + noise(random)});
        if (n % 50 == 0) {
            points.push_back({x0 + px, y0 + py, 20 + noise(random)});
        }
    }
    return points;
}

// Points on whole numbers with nodes halfway between them: nodes equally far from many points,
// where the choice among equals decides which points a node uses.
std::vector<DataPoint> Lattice(int side) {
    std::vector<DataPoint> points;
    for (int i = 0; i <= side; ++i) {
        for (int j = 0; j <= side; ++j) {
            points.push_back({static_cast<double>(i), static_cast<double>(j),
                              std::sin(i * 0.7) * std::cos(j * 0.3) * 40 + i});
        }
    }
    return points;
}

struct Case {
    std::string name;
    std::vector<DataPoint> points;
    int nodes;         // along the longer side
    size_t neighbours; // nearest points per node
};

TEST(KrigingGrid, EveryNodeEqualsThePlainComputationWithin1e12OfTheRange) {
    const Case cases[] = {
        {"deep section", Section(100, 24, 0.0, 1.2035), 60, 64},
        {"shallow section far from the origin", Section(120, 24, 3.5e6, 1.133), 100, 64},
        {"dense fan", Fan(30), 60, 64},
        {"fan of all its points", Fan(10), 100, 64},
        {"scattered with coincident points", Scattered(600, -4.2e5, 2.9e6), 70, 64},
        {"scattered, 16 nearest", Scattered(600, 0.0, 0.0), 70, 16},
        {"lattice", Lattice(24), 49, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrigingOptions options;
        options.longSideNodes = c.nodes;
        options.neighbours = c.neighbours;
        const GridResult r = KrigingGrid(c.points, options);
        ASSERT_TRUE(r.grid) << r.message;
        const Grid& g = *r.grid;
        const Grid plain = PlainGrid(c.points, g, options);
        const auto [lo, hi] =
            std::minmax_element(c.points.begin(), c.points.end(),
                                [](const DataPoint& a, const DataPoint& b) { return a.z < b.z; });
        const double tolerance = 1e-12 * (hi->z - lo->z);
        int estimated = 0;
        double worst = 0.0;
        for (int j = 0; j < g.ny; ++j) {
            for (int i = 0; i < g.nx; ++i) {
                ASSERT_EQ(g.IsBlank(i, j), plain.IsBlank(i, j)) << i << "," << j;
                if (!g.IsBlank(i, j)) {
                    worst = std::max(worst, std::fabs(g.At(i, j) - plain.At(i, j)));
                    ASSERT_NEAR(g.At(i, j), plain.At(i, j), tolerance) << i << "," << j;
                    ++estimated;
                }
            }
        }
        EXPECT_GT(estimated, g.nx * g.ny / 3);
        std::printf("%s: %d nodes, largest difference %.2g of the range\n", c.name.c_str(),
                    estimated, worst / (hi->z - lo->z));
    }
}

} // namespace
} // namespace orvex
