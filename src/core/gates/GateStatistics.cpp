/*
 * Estimates the errors of a point's gate values and the noise level of its normalised curve. The
 * curve is computed first. The tail noise comes from a robust spread of the differences between
 * neighbouring late samples and sets the noise floor. Each gate's error is then either that tail
 * noise or, with enough full-length measurements, the standard error of their spread at the gate's
 * sample.
 */
#include "gates/GateStatistics.h"

#include "gates/TimeGates.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr int64_t kFewestTailSamples = 20;
constexpr double kSmallestCurrent = 0.0001;       // A; below it a record's current is not trusted
constexpr double kMadToSigma = 1.482602218505602; // of a normal distribution

// The vector is taken by value because nth_element reorders it. For an even size, the mean of the
// two middle values comes from the element at mid and the largest element before it. For
// {4,1,3,2}: mid=2, the element there is 3, the largest before it is 2, and the median is 2.5. An
// empty vector gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1) {
        return upper;
    }
    return 0.5 *
           (upper + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)));
}

// A standard deviation that a few spikes in the tail do not inflate.
double RobustSigma(const std::vector<double>& v) {
    const double centre = Median(v);
    std::vector<double> deviations(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        deviations[i] = std::fabs(v[i] - centre);
    }
    // The median absolute deviation, scaled to a standard deviation.
    return kMadToSigma * Median(std::move(deviations));
}

} // namespace

GateStatistics ComputeGateStatistics(SurveyPoint& point, const std::vector<int32_t>& gateTimes,
                                     int32_t sampleInterval) {
    GateStatistics out;
    ComputePointCurve(point);
    if (!point.curve || point.curve->values.empty() || gateTimes.size() < 2 ||
        sampleInterval <= 0) {
        return out;
    }
    const std::vector<float>& curve = point.curve->values;
    const auto samples = static_cast<int64_t>(curve.size());
    const int64_t last = samples - 1;
    const size_t gates = gateTimes.size() - 1;

    out.curveZero = curve.back();
    const double measured = PointCurrent(point);
    // A measured current at or below 0.0001 A falls back to peakCurrent, which makes currentScale
    // 1.
    const double current = measured > kSmallestCurrent ? measured : point.peakCurrent;
    out.currentScale = point.peakCurrent / current;

    // The tail: the last tenth of the record after time zero, at least 20 samples.
    const int64_t afterZero = std::max<int64_t>(samples - 1 - point.zeroIndex, 0);
    // For example, 1001 samples with zeroIndex 1 give afterZero 999 and a tail of max(99, 20) =
    // 99. With 10 samples the cap gives a tail of 9.
    const int64_t tailLength =
        std::min(std::max(afterZero / 10, kFewestTailSamples), std::max<int64_t>(samples - 1, 0));
    std::vector<double> tail, steps;
    for (int64_t i = samples - tailLength; i < samples; ++i) {
        tail.push_back(curve[static_cast<size_t>(i)]);
        // Differences start at the tail's second sample, so there are tailLength - 1 of them.
        if (i > samples - tailLength) {
            steps.push_back(double{curve[static_cast<size_t>(i)]} -
                            curve[static_cast<size_t>(i - 1)]);
        }
    }
    // The difference of two independent samples has sqrt 2 times one sample's deviation, hence the
    // division.
    out.tailNoise = RobustSigma(steps) / std::sqrt(2.0);
    out.noiseFloor = Median(tail) + kNoiseFloorSigmas * out.tailNoise;

    // The measurements whose records reach the curve's last sample.
    std::vector<const Measurement*> full;
    for (const auto& m : point.measurements) {
        // Only measurements that cover every sample are used, so the indices up to last stay
        // within their records.
        if (m->voltageCount >= samples && static_cast<int64_t>(m->voltage1.size()) >= samples &&
            static_cast<int64_t>(m->voltage2.size()) >= samples) {
            full.push_back(m.get());
        }
    }
    out.measurements = static_cast<int32_t>(full.size());
    out.errorsFromSpread = out.measurements >= kFewestStacksForSpread;
    out.standardErrors.assign(gates, out.tailNoise * std::sqrt(2.0));
    if (!out.errorsFromSpread) {
        return out;
    }
    auto half = [](const Measurement& m, int64_t i) {
        const auto k = static_cast<size_t>(i);
        return double{std::fabs((m.voltage2[k] - m.voltage1[k]) * 0.5f)};
    };
    const double n = static_cast<double>(full.size());
    std::vector<double> values(full.size());
    for (size_t g = 0; g < gates; ++g) {
        const int64_t k = GateSampleIndex(gateTimes[g], point.zeroIndex, sampleInterval, last);
        double mean = 0.0;
        for (size_t m = 0; m < full.size(); ++m) {
            const double amplitude = full[m]->currentAmplitude;
            const double own = amplitude > kSmallestCurrent ? amplitude : current;
            // Each value has its last-sample level removed, as the curve removes it. It is divided
            // by the measurement's own current, or by the point's current when its own is too
            // small.
            values[m] = (half(*full[m], k) - half(*full[m], last)) / own;
            mean += values[m];
        }
        mean /= n;
        double squares = 0.0;
        for (const double v : values) {
            squares += (v - mean) * (v - mean);
        }
        // In uV/A of the measured current; the curve's units differ by currentScale.
        const double standardError = std::sqrt(squares / (n - 1.0) / n);
        // Curve values times currentScale are in these units, so dividing puts the error in the
        // curve's units.
        out.standardErrors[g] = standardError / out.currentScale;
    }
    return out;
}

bool AboveNoiseFloor(const GateStatistics& statistics, double gateValue) {
    // The positivity test still applies when the noise floor is zero or negative.
    return gateValue > 0 && gateValue > statistics.noiseFloor;
}

} // namespace orvex
