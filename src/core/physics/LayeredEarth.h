#pragma once

#include <limits>
#include <string>
#include <vector>

namespace orvex {

// Air in a model: no conduction at all.
inline constexpr double kAir = std::numeric_limits<double>::infinity();

// Rock in layers perpendicular to the loop's axis. The regions are listed along the axis in
// increasing z, z = 0 being the loop's plane; `interfaces` are the n boundaries between them in
// metres, strictly increasing, so there are n + 1 resistivities (ohm-m, or kAir). A loop lying
// on a boundary (an interface at 0) sits on the surface of the rock beyond it.
struct LayeredEarth {
    std::vector<double> resistivities;
    std::vector<double> interfaces;

    static LayeredEarth Homogeneous(double resistivity) { return {{resistivity}, {}}; }
    // The loop on the surface of rock of this resistivity, air behind it.
    static LayeredEarth HalfSpace(double resistivity) { return {{kAir, resistivity}, {0.0}}; }
};

// Why a model cannot be computed, or an empty text when it can.
std::string EarthProblem(const LayeredEarth& earth);

// The model's parameters, in the order the derivatives of a response come in: the logarithm of
// the resistivity of every region that is not air, then the logarithm of the thickness of every
// region bounded on both sides. When a region thickens, the loop keeps its distance to the
// boundaries behind it (smaller z) in the regions behind the loop's, and to the boundaries
// ahead of it (larger z) in the regions ahead; the loop's own region, when bounded on both
// sides, grows ahead of the loop.
struct EarthParameter {
    enum Kind { LogResistivity, LogThickness } kind;
    int region;
};
std::vector<EarthParameter> EarthParameters(const LayeredEarth& earth);

} // namespace orvex
