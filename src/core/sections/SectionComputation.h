#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

// The loops and the section geometry an export is made with.
// The directions of the advance fan.
inline constexpr int kFanDirections = 13;

struct SectionSettings {
    double transmitterArea = 1.0; // m^2: the side squared in single precision, then widened
    int32_t transmitterTurns = 4;
    double receiverArea = 1.0;
    int32_t receiverTurns = 40;
    double depthCoefficient = 2.0;
    double pointSpacing = 5.0; // m
    std::array<bool, kFanDirections> angleSelected{};
    float fanStartAngle = 0.0f;
    float fanEndAngle = 0.0f;
    std::string sectionFile;
};

// One row per point of the line, one column per gate.
using SectionTable = std::vector<std::vector<double>>;

// The advance fan: direction k of 13, labelled 15k degrees, points 180 - 15k degrees from the
// face's right-hand side: the label 0 along the face to the left, 90 straight ahead, 180 to
// the right.
int FanDirectionDegrees(int k);
double FanDirectionRadians(int k);

// The loops and geometry of a section as the user gives them, in the export dialogs or on the
// command line, with the values both start from: loop sides in metres, turns, the point
// spacing in metres and the depth coefficient.
struct TypedSectionFields {
    double transmitterSide = 1.0;
    int32_t transmitterTurns = 4;
    double receiverSide = 1.0;
    int32_t receiverTurns = 40;
    double pointSpacing = 5.0;
    double depthCoefficient = 2.0;
};

// Into the settings the formulas use: the loop areas from the sides in single precision, the
// spacing and the coefficient rounded to single precision as a typed value is.
void ApplyTypedFields(const TypedSectionFields& typed, SectionSettings& settings);

// The side of a square loop as typed (single precision) to the area the formulas use.
double LoopArea(float side);

// Why the selected directions make no fan: none, or a single ray that spans no area; empty
// when there are two or more.
std::string DirectionProblem(const SectionSettings& settings);

// Apparent resistivity of every gate value: 632000 x (Ntx Atx)^(2/3) x (Nrx Arx)^(2/3) x
// V^(-2/3) x t^(-5/3), V in uV/A, t in us, formed left to right.
SectionTable ComputeResistivity(const std::vector<std::vector<float>>& gateValues,
                                const std::vector<int32_t>& gateTimes, int32_t gateCount,
                                const SectionSettings& settings);

// Depth of every gate value from the resistivity not yet normalised: sqrt(t rho 0.25 / pi),
// shifted so that the shallowest (searched from 1e6) is 0 and stretched by the depth
// coefficient and 3.
SectionTable ComputeDepth(const SectionTable& resistivity, const std::vector<int32_t>& gateTimes,
                          double depthCoefficient);

// Scales the deepest row end of the fan to the other's largest depth when both exceed 1.
void EqualiseFanEnds(SectionTable& depth);

// Maps the table onto 10..95 in place.
void NormaliseResistivity(SectionTable& resistivity);

void ScaleValues(double* values, int32_t count, double factor);

// What makes a table unfit for a file: gate values of 0 or below, or every resistivity the
// same; empty when the export may go on.
std::string SectionProblem(const std::vector<std::vector<float>>& gateValues, int32_t gateCount,
                           const SectionTable& resistivity);

} // namespace orvex
