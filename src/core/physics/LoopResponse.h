#pragma once

namespace orvex {

// The magnetic permeability of free space, and of the rock, in H/m. Pi is written out (the same
// double as std::numbers::pi): the widgets, built as C++17, see this header through the decay
// view.
inline constexpr double kMu0 = 4e-7 * 3.141592653589793;

// The transient response of a central (coincident) loop at its centre, after a step-off of
// the transmitter current, in SI units inside: times in seconds, resistivity in ohm-m, fields
// in A/m per ampere in one turn. The square loops are replaced by the circular loop of the
// same area.

// Where the loop is: inside homogeneous rock (underground), or on the surface of it.
enum class Space { Whole, Half };

struct LoopGeometry {
    double transmitterSide = 1.0; // m
    int transmitterTurns = 4;
    double receiverSide = 1.0; // m
    int receiverTurns = 40;

    double Radius() const;    // of the circle of the transmitter's area
    double Area() const;      // of the transmitter, m^2
    double AreaTurns() const; // of the receiver, m^2
};

// The bracket of the half-space's dh_z/dt, 3 erf x - (2 / sqrt pi) x (3 + 2x^2) e^(-x^2), with
// its series where the closed form would subtract nearly equal terms (x < 0.5).
double HalfSpaceRateBracket(double x);

// h_z(t) and dh_z/dt(t) of a loop of radius a, after a step-off at t = 0 (t > 0).
double StepField(Space space, double t, double resistivity, double radius);
double StepFieldRate(Space space, double t, double resistivity, double radius);
// dh_z/dt of the loop's dipole (its moment per ampere and turn is `area`): the late-time limit.
double DipoleFieldRate(Space space, double t, double resistivity, double area);

// The program's normalised voltage in uV/A from dh_z/dt: mu0 q N_tx |dh_z/dt| x 1e6.
double NormalisedVoltage(const LoopGeometry& loops, double fieldRate);

// Normalised voltage (uV/A) at t microseconds after a step-off, of the finite loop or of its
// dipole, and after a linear ramp-off of `ramp` microseconds that ends at t = 0.
double StepVoltage(Space space, const LoopGeometry& loops, double tMicroseconds,
                   double resistivity);
double DipoleVoltage(Space space, const LoopGeometry& loops, double tMicroseconds,
                     double resistivity);
double RampVoltage(Space space, const LoopGeometry& loops, double tMicroseconds, double resistivity,
                   double rampMicroseconds);

} // namespace orvex
