#pragma once

#include "physics/LayeredEarth.h"
#include "physics/LoopResponse.h"

#include <vector>

namespace orvex {

struct LayeredResponse {
    std::vector<double> values; // uV/A, positive while the field decays
    // d value / d parameter for every time, the parameters as EarthParameters lists them;
    // empty unless asked for.
    std::vector<std::vector<double>> derivatives;
};

// The normalised voltage (uV/A) of the central loop in the layered earth at each time
// (microseconds, positive) after the end of a linear ramp-off of rampMicroseconds (0: a
// step-off). The earth must have no EarthProblem.
//
// The field of the loop's own region, taken as a whole space, is the closed form; what the
// other regions reflect is integrated over the wavenumber (BesselQuadrature) at the points of
// the Laplace domain that the inverse transform needs (LaplaceWindow). The derivatives are
// those of the same computation, carried through the reflection recursion backwards.
LayeredResponse ComputeLayeredResponse(const LayeredEarth& earth, const LoopGeometry& loops,
                                       const std::vector<double>& timesMicroseconds,
                                       double rampMicroseconds, bool withDerivatives);

} // namespace orvex
