#pragma once

#include "physics/LoopResponse.h"

namespace orvex {

// The resistivity of the homogeneous rock whose dipole gives the observed normalised voltage
// (uV/A) at t microseconds: the late-time apparent resistivity in ohm-m.
double LateTimeResistivity(Space space, const LoopGeometry& loops, double tMicroseconds,
                           double voltsPerAmpere);

// The normalised voltage (uV/A) of homogeneous rock at t microseconds, after a linear ramp-off of
// rampMicroseconds (0: a step), less its value at referenceMicroseconds when that is later: the
// full response the all-time resistivity is solved for.
double HomogeneousResponse(Space space, const LoopGeometry& loops, double tMicroseconds,
                           double resistivity, double rampMicroseconds,
                           double referenceMicroseconds = 0.0);

enum class ResistivityFit { Found, NoSolution, TwoSolutions };

struct AllTimeResistivity {
    double resistivity = 0.0; // ohm-m; of the latest branch when there are two
    ResistivityFit fit = ResistivityFit::NoSolution;
};

// The resistivity of the homogeneous rock whose full response (the finite loop, after a linear
// ramp-off of `rampMicroseconds`, 0 for a step) gives the observed value at t microseconds,
// searched between 0.001 and 1e6 ohm-m. The response of one time is not monotonic in the
// resistivity: a value above its peak has no solution, and one that two branches give is
// flagged with the solution of the late-time branch.
// With a reference time after t, the value is one from which the level at that time has been
// taken away (as the program's curves take away the level of their last sample), and the
// rock's response at the reference time is taken away from its response at t likewise.
AllTimeResistivity AllTimeApparentResistivity(Space space, const LoopGeometry& loops,
                                              double tMicroseconds, double voltsPerAmpere,
                                              double rampMicroseconds = 0.0,
                                              double referenceMicroseconds = 0.0);

// How deep the currents have diffused at t microseconds in rock of this resistivity, in m:
// sqrt(2 t rho / mu0).
double DiffusionDepth(double tMicroseconds, double resistivity);

} // namespace orvex
