#include "physics/Sounding.h"

#include "gates/LineGates.h"
#include "physics/ApparentResistivity.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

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

// d ln(response) / d ln(rho) at t, the response less its value at tLast.
double ResponseSlope(const SoundingSettings& s, double t, double tLast, double rho, double ramp) {
    auto response = [&](double r) {
        auto at = [&](double time) {
            return ramp > 0 ? RampVoltage(s.space, s.loops, time, r, ramp)
                            : StepVoltage(s.space, s.loops, time, r);
        };
        return at(t) - (tLast > t ? at(tLast) : 0.0);
    };
    constexpr double kStep = 1e-4;
    return (std::log(response(rho * std::exp(kStep))) -
            std::log(response(rho * std::exp(-kStep)))) /
           (2 * kStep);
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
