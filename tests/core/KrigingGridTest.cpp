/*
 * Tests KrigingGrid against answers that can be worked out independently, in both the all-data
 * regime and the nearest-points regime. It checks that data values come back exactly at their
 * nodes, that nodes match a separate ordinary kriging solve, and that the grid holds up under
 * constant, mirrored, rescaled and extreme data. It then checks the grid's layout, the blanking
 * outside the convex hull and the refusal of data that spans no area. Helpers build point sets
 * from fixed seeds, so every run sees the same data. Parameterised tests run once per entry of
 * kRegimes.
 */
#include "gridding/KrigingGrid.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvex {
namespace {

// Both ways the grid is computed: one system of all the data (up to 250 points), and a system
// of the 64 nearest points per node beyond that, on a coarser grid to keep the test quick.
struct Regime {
    const char* name;
    size_t points;
    int nodes; // along the longer side
};
// 60 points lie under the 250-point all-data limit and 400 lie above it, so each regime is
// exercised once. The coarser 40-node grid keeps the per-node neighbourhood searches of the second
// regime short.
const Regime kRegimes[] = {{"AllData", 60, 100}, {"Neighbourhood", 400, 40}};

// Only the node count along the longer side is set; every other option keeps its default.
KrigingOptions OptionsOf(const Regime& regime) {
    KrigingOptions options;
    options.longSideNodes = regime.nodes;
    return options;
}

// Lets gtest print a failing parameter by its regime name rather than as raw bytes.
void PrintTo(const Regime& regime, std::ostream* out) {
    *out << regime.name;
}

// Gives test names such as KrigingRegime/ReproducesEveryDataValueAtItsNode/AllData.
std::string RegimeName(const testing::TestParamInfo<Regime>& info) {
    return info.param.name;
}

// Distinct points on the whole numbers of a square [0, side], the four corners among them, so
// that the nodes of a grid of side + 1 nodes fall on whole numbers too; values from 10 to 95.
std::vector<DataPoint> PointsOnNodes(size_t count, int side, double x0, double y0, unsigned seed) {
    // The result depends only on the seed, so each test always grids the same data.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, side);
    std::uniform_real_distribution<double> value(10.0, 95.0);
    // Seeding the set with the four corners pins the data extent to exactly [0, side] on both
    // axes. count must not exceed the (side + 1)^2 distinct places, or the loop never ends; 60
    // points on side 99 leave 10000 places.
    std::set<std::pair<int, int>> used{{0, 0}, {side, 0}, {0, side}, {side, side}};
    while (used.size() < count) {
        // A repeated pair is ignored by the set, so the loop keeps drawing until the points are
        // distinct.
        used.insert({coordinate(random), coordinate(random)});
    }
    std::vector<DataPoint> points;
    // The set yields pairs sorted by i and then j, and the values are drawn in that order.
    for (const auto& [i, j] : used) {
        points.push_back({x0 + i, y0 + j, value(random)});
    }
    return points;
}

// Points anywhere in a rectangle, with values from a smooth field plus noise.
std::vector<DataPoint> ScatteredPoints(size_t count, unsigned seed, double width = 200.0,
                                       double height = 80.0) {
    std::mt19937 random(seed);
    // y runs from -height to 0, so every point lies at or below the x axis.
    std::uniform_real_distribution<double> x(0.0, width), y(-height, 0.0), noise(-3.0, 3.0);
    std::vector<DataPoint> points;
    for (size_t n = 0; n < count; ++n) {
        const double px = x(random), py = y(random);
        // The smooth part stays within 50 ± 30 and the noise adds at most ±3.
        points.push_back({px, py, 50 + 30 * std::sin(px / 40) * std::cos(py / 25) + noise(random)});
    }
    return points;
}

// Ordinary kriging with g(h) = h written out: the weights w and the multiplier m of
//   sum_j w_j |p_i - p_j| + m = |p_i - q|   for every point i,   sum_j w_j = 1
// by Gaussian elimination, and the estimate sum w_i z_i.
double Kriged(const std::vector<DataPoint>& points, double qx, double qy) {
    const size_t n = points.size();
    // Filling with 1.0 sets the multiplier column n, the whole last row and the right-hand side of
    // that row (sum w = 1) in one step. Row i, column n + 1 is then overwritten with the distance
    // to q.
    std::vector<std::vector<double>> a(n + 1, std::vector<double>(n + 2, 1.0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            a[i][j] = std::hypot(points[i].x - points[j].x, points[i].y - points[j].y);
        }
        a[i][n + 1] = std::hypot(points[i].x - qx, points[i].y - qy);
    }
    // The multiplier does not appear in the sum-of-weights equation.
    a[n][n] = 0.0;
    // Gauss-Jordan elimination with partial pivoting clears each column above and below its pivot,
    // which leaves a diagonal system.
    for (size_t c = 0; c <= n; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r <= n; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        std::swap(a[c], a[pivot]);
        for (size_t r = 0; r <= n; ++r) {
            if (r != c) {
                const double f = a[r][c] / a[c][c];
                // Columns before c are already zero in every other row, so the update can start at
                // c.
                for (size_t k = c; k <= n + 1; ++k) {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    // Row swaps do not matter here: after elimination, row i holds only its diagonal entry, so w_i
    // = a[i][n+1] / a[i][i]. Row n, the multiplier, is left out of the sum.
    double estimate = 0.0;
    for (size_t i = 0; i < n; ++i) {
        estimate += a[i][n + 1] / a[i][i] * points[i].z;
    }
    return estimate;
}

// ASSERT returns only from this helper, so callers go on after a failure, but gtest still marks
// the test failed.
void ExpectNoNanOrInfinity(const Grid& g) {
    for (double v : g.z) {
        ASSERT_TRUE(std::isfinite(v));
        // Written as < or == so that a NaN fails the check, and so does any value above the blank
        // value.
        ASSERT_TRUE(v < kBlankValue || v == kBlankValue);
    }
}

// ---------------------------------------------------------------------------------------------
// Known answers

class KrigingRegime : public testing::TestWithParam<Regime> {};
INSTANTIATE_TEST_SUITE_P(KrigingGrid, KrigingRegime, testing::ValuesIn(kRegimes), RegimeName);

TEST_P(KrigingRegime, ReproducesEveryDataValueAtItsNode) {
    // Also far from the origin, where survey coordinates of a mine lie.
    for (const auto& [x0, y0] : {std::pair{0.0, 0.0}, std::pair{3.5e6, -4.2e5}}) {
        const int side = GetParam().nodes - 1;
        const std::vector<DataPoint> points = PointsOnNodes(GetParam().points, side, x0, y0, 11);
        const GridResult r = KrigingGrid(points, OptionsOf(GetParam()));
        ASSERT_TRUE(r.grid) << r.message;
        const Grid& g = *r.grid;
        ASSERT_EQ(g.nx, side + 1);
        ASSERT_EQ(g.ny, side + 1);
        EXPECT_EQ(g.xlo, x0);
        EXPECT_EQ(g.xhi, x0 + side);
        EXPECT_EQ(g.ylo, y0);
        EXPECT_EQ(g.yhi, y0 + side);
        for (const DataPoint& p : points) {
            // The truncating cast recovers node indexes because each point sits exactly on a node.
            const int i = static_cast<int>(p.x - x0), j = static_cast<int>(p.y - y0);
            // Exact equality: a datum on a node must come back unchanged, not merely close.
            ASSERT_EQ(g.At(i, j), p.z) << "node " << i << "," << j << " from " << x0;
        }
        ExpectNoNanOrInfinity(g);
    }
}

TEST_P(KrigingRegime, EveryNodeIsTheKrigingEstimateOfItsNearestPoints) {
    const std::vector<DataPoint> points = ScatteredPoints(GetParam().points, 17);
    const GridResult r = KrigingGrid(points, OptionsOf(GetParam()));
    ASSERT_TRUE(r.grid) << r.message;
    const Grid& g = *r.grid;
    // Every point is used up to 250, otherwise the 64 nearest; for example 60 gives 60 and 400
    // gives 64.
    const size_t used = std::min<size_t>(points.size() <= 250 ? points.size() : 64, points.size());
    int compared = 0;
    for (int j = 0; j < g.ny; j += 3) { // every third node each way is enough, and quicker
        for (int i = 0; i < g.nx; i += 3) {
            if (g.IsBlank(i, j)) {
                continue;
            }
            // A full sort of a copy by distance to the node finds the nearest points independently
            // of the grid's own search.
            std::vector<DataPoint> nearest = points;
            std::sort(nearest.begin(), nearest.end(), [&](const DataPoint& a, const DataPoint& b) {
                return std::hypot(a.x - g.X(i), a.y - g.Y(j)) <
                       std::hypot(b.x - g.X(i), b.y - g.Y(j));
            });
            nearest.resize(used);
            // Values lie roughly between 17 and 83, so 1e-8 is an absolute tolerance far below
            // their size.
            ASSERT_NEAR(g.At(i, j), Kriged(nearest, g.X(i), g.Y(j)), 1e-8) << i << "," << j;
            ++compared;
        }
    }
    // The stride of 3 visits about one node in nine, so more than one in twenty compared means
    // most visited nodes are estimated.
    EXPECT_GT(compared, g.nx * g.ny / 20);
}

// The kriging weights sum to 1, so any node estimated from a constant field must equal that
// constant.
TEST_P(KrigingRegime, AConstantFieldStaysConstant) {
    std::vector<DataPoint> points = ScatteredPoints(GetParam().points, 5);
    for (DataPoint& p : points) {
        p.z = 42.5;
    }
    const GridResult r = KrigingGrid(points, OptionsOf(GetParam()));
    ASSERT_TRUE(r.grid) << r.message;
    int estimated = 0;
    for (double v : r.grid->z) {
        if (v != kBlankValue) {
            EXPECT_NEAR(v, 42.5, 1e-9);
            ++estimated;
        }
    }
    // More than half the nodes must be estimated, so the test cannot pass on a grid that is mostly
    // blank.
    EXPECT_GT(estimated, r.grid->nx * r.grid->ny / 2);
}

TEST_P(KrigingRegime, DataSymmetricAboutAnAxisGiveASymmetricGrid) {
    // Mirror images about x = 0 with the same values.
    std::vector<DataPoint> half = ScatteredPoints(GetParam().points / 2, 9, 100.0);
    std::vector<DataPoint> points;
    for (const DataPoint& p : half) {
        // The 0.5 shift keeps every point off x = 0, so no point coincides with its own mirror
        // image.
        points.push_back({p.x + 0.5, p.y, p.z});
        points.push_back({-p.x - 0.5, p.y, p.z});
    }
    const GridResult r = KrigingGrid(points, OptionsOf(GetParam()));
    ASSERT_TRUE(r.grid) << r.message;
    const Grid& g = *r.grid;
    EXPECT_DOUBLE_EQ(g.xlo, -g.xhi);
    int compared = 0;
    for (int j = 0; j < g.ny; ++j) {
        // Node i is paired with node nx - 1 - i. Blankness must mirror as well as the values.
        for (int i = 0; i < g.nx / 2; ++i) {
            const double left = g.At(i, j), right = g.At(g.nx - 1 - i, j);
            ASSERT_EQ(left == kBlankValue, right == kBlankValue) << i << "," << j;
            if (left != kBlankValue) {
                EXPECT_NEAR(left, right, 1e-9) << i << "," << j;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100);
}

// Scaling a linear variogram scales the whole system alike, so the weights and the estimate must
// not change.
TEST_P(KrigingRegime, TheVariogramSlopeDoesNotChangeTheEstimate) {
    const std::vector<DataPoint> points = ScatteredPoints(GetParam().points, 3);
    const GridResult unit = KrigingGrid(points, OptionsOf(GetParam()));
    ASSERT_TRUE(unit.grid) << unit.message;
    for (double slope : {1e-3, 0.37, 1e4}) {
        KrigingOptions options = OptionsOf(GetParam());
        options.slope = slope;
        const GridResult other = KrigingGrid(points, options);
        ASSERT_TRUE(other.grid) << other.message;
        ASSERT_EQ(other.grid->z.size(), unit.grid->z.size());
        for (size_t n = 0; n < unit.grid->z.size(); ++n) {
            const double a = unit.grid->z[n], b = other.grid->z[n];
            ASSERT_EQ(a == kBlankValue, b == kBlankValue) << n;
            if (a != kBlankValue) {
                // The tolerance is relative for large values and absolute below 1.
                ASSERT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(a))) << "slope " << slope;
            }
        }
    }
}

TEST_P(KrigingRegime, NearlyCoincidentPointsAndHugeValuesGiveNoNanOrInfinity) {
    std::vector<DataPoint> points = ScatteredPoints(GetParam().points, 21);
    // Pairs a hair apart, just too far to be taken as one point, with opposite values.
    for (size_t n = 0; n + 1 < points.size(); n += 7) {
        // Every seventh point gets a partner 3e-8 away with the opposite value, for example (x, y,
        // z) followed by (x + 3e-8, y, -z).
        points[n + 1] = {points[n].x + 3e-8, points[n].y, -points[n].z};
    }
    for (DataPoint& p : points) {
        // Values reach about 1e32 while their range stays finite.
        p.z *= 1e30;
    }
    const GridResult r = KrigingGrid(points, OptionsOf(GetParam()));
    ASSERT_TRUE(r.grid) << r.message;
    ExpectNoNanOrInfinity(*r.grid);
}

TEST(KrigingGrid, CoincidentPointsAreOneWithTheMeanOfTheirValues) {
    // 30 distinct points on whole numbers of [0, 99], so node (i, j) lies at (i, j).
    std::vector<DataPoint> points = PointsOnNodes(30, 99, 0, 0, 4);
    points.push_back({50, 50, 10});
    points.push_back({50, 50, 20});
    points.push_back({50, 50, 60});
    // Drops any generated point at (50, 50), so only the three appended points remain there; their
    // mean is (10 + 20 + 60) / 3 = 30.
    points.erase(std::remove_if(points.begin(), points.end() - 3,
                                [](const DataPoint& p) { return p.x == 50 && p.y == 50; }),
                 points.end() - 3);
    const GridResult r = KrigingGrid(points);
    ASSERT_TRUE(r.grid) << r.message;
    EXPECT_DOUBLE_EQ(r.grid->At(50, 50), 30.0);
    // Merging turns the three coincident points into one, so the count falls by 2.
    EXPECT_EQ(MergeCoincident(points).size(), points.size() - 2);
}

// ---------------------------------------------------------------------------------------------
// Grid limits and blanking

TEST(KrigingGrid, TheLongerSideHas100NodesAndTheShorterTheSameSpacing) {
    struct Case {
        double width, height;
        int nx, ny;
    };
    // The long side has 99 cells. For 990 x 99 the spacing is 10, giving 9.9 cells and so 10 cells
    // and 11 nodes. For 1000 x 143.6 the spacing is about 10.10, giving about 14.2 cells and so 14
    // cells and 15 nodes. For 1000 x 1 the short side is held at one cell and 2 nodes.
    for (const Case& c :
         {Case{990, 99, 100, 11}, Case{99, 990, 11, 100}, Case{1000, 143.6, 100, 15},
          Case{500, 500, 100, 100}, Case{1000, 1, 100, 2}}) {
        const std::vector<DataPoint> points = {
            {0, 0, 1}, {c.width, 0, 2}, {0, c.height, 3}, {c.width, c.height, 4}};
        const GridResult r = KrigingGrid(points);
        ASSERT_TRUE(r.grid) << r.message;
        EXPECT_EQ(r.grid->nx, c.nx) << c.width << " x " << c.height;
        EXPECT_EQ(r.grid->ny, c.ny) << c.width << " x " << c.height;
        EXPECT_EQ(r.grid->xhi, c.width);
        EXPECT_EQ(r.grid->yhi, c.height);
        // Below half a long-side cell the short side would round to zero cells.
        if (c.height >= 0.5 * c.width / 99) { // else the shorter side is one cell, however thin
            const int shortCells = std::min(r.grid->nx, r.grid->ny) - 1;
            // Rounding the short side's cell count moves the spacing by at most half a long-side
            // cell spread over the short cells.
            EXPECT_NEAR(r.grid->Dx(), r.grid->Dy(),
                        0.5 * std::max(r.grid->Dx(), r.grid->Dy()) / shortCells);
        }
    }
}

TEST(KrigingGrid, NodesOutsideTheConvexHullAreBlank) {
    // A right triangle with its hypotenuse on x + y = 99: nodes on it are inside.
    const std::vector<DataPoint> points = {{0, 0, 10},   {99, 0, 20},  {0, 99, 30},
                                           {20, 20, 40}, {30, 50, 50}, {49.5, 49.5, 60}};
    const GridResult r = KrigingGrid(points);
    ASSERT_TRUE(r.grid) << r.message;
    const Grid& g = *r.grid;
    ASSERT_EQ(g.nx, 100);
    for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
            // With 100 nodes over [0, 99], node (i, j) lies at (i, j), so a node is blank exactly
            // when i + j > 99.
            EXPECT_EQ(g.IsBlank(i, j), i + j > 99) << i << "," << j;
        }
    }
}

TEST(KrigingGrid, AFanIsBlankOutsideItsOutline) {
    // Rays from the face centre, as an advance section file lays out its points (four decimals).
    const auto written = [](double v) { return std::round(v * 1e4) / 1e4; };
    std::vector<DataPoint> points;
    for (int k = 0; k <= 12; ++k) {
        // 13 rays from 0 to 180 degrees give a half-disc of radius 100.
        const double a = k * 15 * 3.141592653589793 / 180;
        for (double d = 10; d <= 100; d += 10) {
            points.push_back({written(d * std::cos(a)), written(d * std::sin(a)), 10 + d / 2});
        }
    }
    const GridResult r = KrigingGrid(points);
    ASSERT_TRUE(r.grid) << r.message;
    const Grid& g = *r.grid;
    const std::vector<PlanePoint> hull = ConvexHull(points);
    EXPECT_EQ(hull.size(), 13u); // the 13 ray ends
    // The top corners of the box lie outside the half-disc.
    EXPECT_TRUE(g.IsBlank(0, g.ny - 1));
    EXPECT_TRUE(g.IsBlank(g.nx - 1, g.ny - 1));
    EXPECT_FALSE(g.IsBlank(g.nx / 2, g.ny / 2));
    for (int j = 0; j < g.ny; ++j) {
        for (int i = 0; i < g.nx; ++i) {
            // The 1e-3 margin allows for the four-decimal rounding of the ray ends.
            if (std::hypot(g.X(i), g.Y(j)) > 100 + 1e-3) {
                EXPECT_TRUE(g.IsBlank(i, j)) << i << "," << j;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Data that cannot be gridded

TEST(KrigingGrid, RefusesDataThatSpansNoArea) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<DataPoint> points;
        GridError error;
    };
    // Five points at two places merge to two points, which are too few. The repeated (5, -10) on
    // the vertical line merges away as well, leaving a line.
    const Case cases[] = {
        {"no point", {}, GridError::TooFewPoints},
        {"one point", {{1, 2, 3}}, GridError::TooFewPoints},
        {"two points", {{0, 0, 1}, {5, 5, 2}}, GridError::TooFewPoints},
        {"five points at two places",
         {{0, 0, 1}, {5, 5, 2}, {0, 0, 3}, {5, 5, 4}, {0, 0, 5}},
         GridError::TooFewPoints},
        {"on a horizontal line", {{0, -5, 1}, {5, -5, 2}, {10, -5, 3}}, GridError::Collinear},
        {"on a vertical line",
         {{5, 0, 1}, {5, -10, 2}, {5, -20, 3}, {5, -30, 4}, {5, -10, 9}},
         GridError::Collinear},
        {"on a slanted line", {{0, 0, 1}, {1, 2, 2}, {2, 4, 3}, {3, 6, 4}}, GridError::Collinear},
        {"a coordinate that is no number",
         {{0, 0, 1}, {1, 0, 2}, {0, nan, 3}},
         GridError::OutOfRange},
        {"an extent beyond the numbers",
         {{-1e308, 0, 1}, {1e308, 0, 2}, {0, 1, 3}},
         GridError::OutOfRange},
    };
    for (const Case& c : cases) {
        const GridResult r = KrigingGrid(c.points);
        EXPECT_FALSE(r.grid) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
        // Each refusal must also carry a message.
        EXPECT_FALSE(r.message.empty()) << c.what;
    }
}

} // namespace
} // namespace orvex
