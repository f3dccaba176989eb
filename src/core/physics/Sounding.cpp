#include "physics/Sounding.h"

#include "gates/LineGates.h"
#include "physics/ApparentResistivity.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex {

const char* GateFlagName(GateFlag flag) {
    switch (flag) {
    case GateFlag::Ok:
        return "ok";
    case GateFlag::NotPositive:
        return "not_positive";
    case GateFlag::BelowNoiseFloor:
        return "below_noise_floor";
    case GateFlag::NoSolution:
        return "no_solution";
    case GateFlag::TwoSolutions:
        return "two_solutions";
    }
    return "";
}

namespace {

// The curve removes the level of its last sample, at tLast, and with it the decay that is left
// there; the resistivities are those whose response less its value at tLast gives the gate's
// value. The late-time one in closed form: the dipole's voltage is K(t) rho^(-3/2).
double LateResistivity(const SoundingSettings& s, double t, double tLast, double value) {
    double k = DipoleVoltage(s.space, s.loops, t, 1.0);
    if (tLast > t) {
        k -= DipoleVoltage(s.space, s.loops, tLast, 1.0);
    }
    return std::pow(k / value, 2.0 / 3.0);
}

// The homogeneous rock's response of this resistivity at t, less its value at tLast.
double Response(const SoundingSettings& s, double t, double tLast, double rho, double ramp) {
    return HomogeneousResponse(s.space, s.loops, t, rho, ramp, tLast);
}

// d ln(response) / d ln(rho) at t, the response less its value at tLast.
double ResponseSlope(const SoundingSettings& s, double t, double tLast, double rho, double ramp) {
    constexpr double kStep = 1e-4;
    return (std::log(Response(s, t, tLast, rho * std::exp(kStep), ramp)) -
            std::log(Response(s, t, tLast, rho * std::exp(-kStep), ramp))) /
           (2 * kStep);
}

// The gate computation averages the logarithms of neighbouring values and of their times. For a
// power law the average is the curve at the averaged time; where the curve bends (after the
// ramp, and where the removal of the last sample takes its toll) it is not. Per gate, the factor
// between what the gate computation makes of a rock's own curve and that curve at the averaged
// time, for homogeneous rock of this resistivity.
std::vector<double> SmoothingFactors(const SoundingSettings& s, const SurveyPoint& point,
                                     const std::vector<int32_t>& gateTimes, int32_t sampleInterval,
                                     const GateStatistics& stats, double tLast, double ramp,
                                     double rho) {
    // The rock's curve in the curve's units, written at the samples the gates take only.
    std::vector<float> curve(point.curve->values.size(), 0.0f);
    const auto last = static_cast<int64_t>(curve.size()) - 1;
    for (int32_t gateTime : gateTimes) {
        const int64_t k = GateSampleIndex(gateTime, point.zeroIndex, sampleInterval, last);
        const double t = static_cast<double>((k - point.zeroIndex) * sampleInterval);
        const double at = t > 0 ? t : 0.5 * sampleInterval;
        curve[static_cast<size_t>(k)] = static_cast<float>(
            Response(s, at, tLast, rho, ramp) / stats.currentScale + stats.curveZero);
    }
    std::vector<double> times;
    const std::vector<float> gated =
        ComputeGateValues(curve, point.zeroIndex, gateTimes, sampleInterval, &times);
    std::vector<double> factors(gated.size(), 1.0);
    for (size_t g = 0; g < gated.size(); ++g) {
        const double direct = Response(s, times[g], tLast, rho, ramp);
        const double smoothed = (gated[g] - stats.curveZero) * stats.currentScale;
        if (direct > 0 && smoothed > 0) {
            factors[g] = smoothed / direct;
        }
    }
    return factors;
}

} // namespace

std::optional<double> MeasuredRampMicroseconds(const SurveyPoint& point, int32_t sampleInterval) {
    const std::vector<float> record = PointCurrentRecord(point);
    const float level = PointCurrent(point);
    const std::optional<double> samples =
        TurnOffRampSamples(record.data(), static_cast<int32_t>(record.size()), level);
    if (!samples || sampleInterval <= 0) {
        return std::nullopt;
    }
    return *samples * sampleInterval;
}

namespace {

// The all-time resistivities as the rock's response at the times the values stand for: the
// smoothing's bend, for homogeneous rock of the gates' median resistivity, taken off by one
// Newton step on log rho.
void TakeOffTheSmoothingsBend(const SoundingSettings& settings, const SurveyPoint& point,
                              const std::vector<int32_t>& gateTimes, int32_t sampleInterval,
                              double tLast, Sounding& out) {
    std::vector<double> found;
    for (const SoundingGate& g : out.gates) {
        if (std::isfinite(g.allResistivity)) {
            found.push_back(g.allResistivity);
        }
    }
    if (found.empty()) {
        return;
    }
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    const std::vector<double> factors =
        SmoothingFactors(settings, point, gateTimes, sampleInterval, out.statistics, tLast,
                         out.rampMicroseconds, found[found.size() / 2]);
    for (size_t i = 0; i < out.gates.size(); ++i) {
        SoundingGate& g = out.gates[i];
        if (!std::isfinite(g.allResistivity) || factors[i] == 1.0) {
            continue;
        }
        const double slope =
            ResponseSlope(settings, g.sampleTime, tLast, g.allResistivity, out.rampMicroseconds);
        if (std::isfinite(slope) && slope != 0.0) {
            g.allResistivity *= std::exp(-std::log(factors[i]) / slope);
            g.depth = DiffusionDepth(g.sampleTime, g.allResistivity);
        }
    }
}

} // namespace

SoundingProblem ComputeSounding(SurveyPoint& point, const std::vector<int32_t>& gateTimes,
                                const std::vector<float>& gateValues, int32_t sampleInterval,
                                const SoundingSettings& settings, Sounding& out) {
    out = {};
    ComputePointCurve(point);
    if (!point.curve || point.measurements.empty() || gateTimes.size() < 2 ||
        gateValues.size() + 1 != gateTimes.size()) {
        return SoundingProblem::NoCurve;
    }
    if (settings.rampMicroseconds) {
        out.rampMicroseconds = *settings.rampMicroseconds;
    } else if (const auto measured = MeasuredRampMicroseconds(point, sampleInterval)) {
        out.rampMicroseconds = *measured;
        out.rampMeasured = true;
    } else {
        return SoundingProblem::NoRamp;
    }
    out.statistics = ComputeGateStatistics(point, gateTimes, sampleInterval);
    const GateStatistics& stats = out.statistics;
    const auto last = static_cast<int64_t>(point.curve->values.size()) - 1;
    const double tLast = static_cast<double>((last - point.zeroIndex) * sampleInterval);
    out.referenceMicroseconds = tLast;
    // The times the values stand for, from the gate computation run again on the curve; the
    // given values are these very values unless the user has edited them.
    std::vector<double> valueTimes;
    ComputeGateValues(point.curve->values, point.zeroIndex, gateTimes, sampleInterval, &valueTimes);
    out.gates.resize(gateValues.size());
    for (size_t g = 0; g < gateValues.size(); ++g) {
        SoundingGate& gate = out.gates[g];
        gate.time = gateTimes[g];
        gate.sampleTime = valueTimes[g];
        const double t = gate.sampleTime;
        gate.value = (gateValues[g] - stats.curveZero) * stats.currentScale;
        gate.standardError = stats.standardErrors[g] * stats.currentScale;
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        gate.lateResistivity = gate.allResistivity = gate.depth = kNone;
        if (!(gate.value > 0) || !std::isfinite(gate.value) || !(t > 0)) {
            gate.flag = GateFlag::NotPositive;
            continue;
        }
        gate.lateResistivity = LateResistivity(settings, t, tLast, gate.value);
        const AllTimeResistivity all = AllTimeApparentResistivity(
            settings.space, settings.loops, t, gate.value, out.rampMicroseconds, tLast);
        if (all.fit != ResistivityFit::NoSolution) {
            gate.allResistivity = all.resistivity;
            gate.allResistivityLogError =
                std::fabs(gate.standardError / gate.value /
                          ResponseSlope(settings, t, tLast, all.resistivity, out.rampMicroseconds));
        }
        gate.depth = DiffusionDepth(t, std::isnan(gate.allResistivity) ? gate.lateResistivity
                                                                       : gate.allResistivity);
        gate.flag = !AboveNoiseFloor(stats, gateValues[g])    ? GateFlag::BelowNoiseFloor
                    : all.fit == ResistivityFit::NoSolution   ? GateFlag::NoSolution
                    : all.fit == ResistivityFit::TwoSolutions ? GateFlag::TwoSolutions
                                                              : GateFlag::Ok;
    }
    TakeOffTheSmoothingsBend(settings, point, gateTimes, sampleInterval, tLast, out);
    return SoundingProblem::None;
}

SoundingProblem ComputePointSounding(const SurveyLine& line, SurveyPoint& point,
                                     int32_t sampleInterval, const GateSettings& gates,
                                     const SoundingSettings& settings, Sounding& out) {
    out = {};
    const LineCurves curves = CollectLineCurves(line);
    LineGates computed;
    if (ComputeLineGates(curves.curves, curves.zeroIndices, sampleInterval, gates, computed) !=
        GateProblem::None) {
        return SoundingProblem::NoCurve;
    }
    for (size_t p = 0; p < line.points.size(); ++p) {
        if (line.points[p].get() == &point && !computed.values[p].empty()) {
            return ComputeSounding(point, computed.times, computed.values[p], sampleInterval,
                                   settings, out);
        }
    }
    return SoundingProblem::NoCurve;
}

GateProblem ComputeLineSoundings(const SurveyLine& line, int32_t sampleInterval,
                                 const GateSettings& gates, const SoundingSettings& settings,
                                 std::vector<Sounding>& out) {
    out.clear();
    const LineCurves curves = CollectLineCurves(line);
    LineGates computed;
    const GateProblem problem =
        ComputeLineGates(curves.curves, curves.zeroIndices, sampleInterval, gates, computed);
    if (problem != GateProblem::None) {
        return problem;
    }
    out.resize(line.points.size());
    for (size_t p = 0; p < line.points.size(); ++p) {
        if (!computed.values[p].empty()) {
            ComputeSounding(*line.points[p], computed.times, computed.values[p], sampleInterval,
                            settings, out[p]);
        }
    }
    return GateProblem::None;
}

} // namespace orvex
