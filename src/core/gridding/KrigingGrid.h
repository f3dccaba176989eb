#pragma once

#include "formats/SectionData.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// The value Surfer's grids hold at nodes without an estimate.
inline constexpr double kBlankValue = 1.70141e38;

// A regular grid of nodes; node (i, j) lies at (xlo + i * dx, ylo + j * dy) and row j is stored
// from the lowest y upwards.
struct Grid {
    int nx = 0, ny = 0;
    double xlo = 0.0, xhi = 0.0, ylo = 0.0, yhi = 0.0;
    std::vector<double> z; // nx * ny values, kBlankValue at blank nodes

    double Dx() const { return (xhi - xlo) / (nx - 1); }
    double Dy() const { return (yhi - ylo) / (ny - 1); }
    double X(int i) const { return i == nx - 1 ? xhi : xlo + i * Dx(); }
    double Y(int j) const { return j == ny - 1 ? yhi : ylo + j * Dy(); }
    double At(int i, int j) const { return z[static_cast<size_t>(j) * nx + i]; }
    bool IsBlank(int i, int j) const { return At(i, j) >= kBlankValue; }
};

struct PlanePoint {
    double x = 0.0, y = 0.0;
};

struct KrigingOptions {
    double slope = 1.0;        // of the linear variogram g(h) = slope * h; the estimate does
                               // not depend on it
    size_t allDataLimit = 250; // up to this many points every node uses all of them
    size_t neighbours = 64;    // else the nodes use this many nearest points
    int longSideNodes = 100;   // nodes along the longer side of the data's extent
};

enum class GridError { None, TooFewPoints, Collinear, OutOfRange, NoNodeInside };

struct GridResult {
    std::optional<Grid> grid;
    GridError error = GridError::None;
    std::string message;
};

// Points at the same place (closer together than a ten-billionth of the data's extent) become
// one, at the mean of their places with the mean of their values.
std::vector<DataPoint> MergeCoincident(const std::vector<DataPoint>& points);

// The corners of the convex hull, counter-clockwise, without collinear points.
std::vector<PlanePoint> ConvexHull(const std::vector<DataPoint>& points);

// Ordinary point kriging with a linear variogram (no nugget, isotropic) and no drift, over the
// data's extent: longSideNodes nodes along the longer side and as near the same spacing as the
// shorter side allows. Nodes outside the data's convex hull are blank; a node on a data point
// takes its value. Never writes NaN or infinity: a node whose system cannot be solved is blank.
GridResult KrigingGrid(const std::vector<DataPoint>& points, const KrigingOptions& options = {});

} // namespace orvex
