/*
 * Validates a layered model and lists its fit parameters. EarthProblem returns the first rule a
 * model breaks. EarthParameters lists the log resistivities of regions that are not air, followed
 * by the log thicknesses of regions bounded on both sides.
 */
#include "physics/LayeredEarth.h"

#include <cmath>

namespace orvex {

std::string EarthProblem(const LayeredEarth& earth) {
    const auto& rho = earth.resistivities;
    const auto& z = earth.interfaces;
    if (rho.empty()) {
        return "a model needs at least one resistivity";
    }
    if (rho.size() != z.size() + 1) {
        return "a model of n interfaces needs n + 1 resistivities";
    }
    for (double r : rho) {
        // The negated test also rejects NaN; kAir, being infinite, passes.
        if (!(r > 0.0)) {
            return "resistivities must be positive";
        }
    }
    for (size_t i = 0; i < z.size(); ++i) {
        if (!std::isfinite(z[i])) {
            return "interfaces must be finite depths in metres";
        }
        // Strict, so two interfaces at the same depth are rejected.
        if (i > 0 && !(z[i] > z[i - 1])) {
            return "interfaces must be strictly increasing";
        }
    }
    return {};
}

std::vector<EarthParameter> EarthParameters(const LayeredEarth& earth) {
    std::vector<EarthParameter> parameters;
    const int regions = static_cast<int>(earth.resistivities.size());
    for (int j = 0; j < regions; ++j) {
        if (earth.resistivities[j] != kAir) {
            parameters.push_back({EarthParameter::LogResistivity, j});
        }
    }
    // Only regions bounded on both sides have a thickness. HalfSpace(100) therefore yields one
    // parameter, the log resistivity of region 1.
    for (int j = 1; j + 1 < regions; ++j) {
        parameters.push_back({EarthParameter::LogThickness, j});
    }
    return parameters;
}

} // namespace orvex
