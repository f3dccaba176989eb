/*
 * Derives point-level values from a point's measurements: a mean half-difference current record, a
 * current estimated from it, and a normalised voltage curve cached on the point. ComputePointCurve
 * averages the voltage half-differences, pins the last sample near zero, divides by the
 * measurement count and the truncated current, then shifts the curve so its minimum sits at
 * kOffsetMargin. The curve is stored with a fresh id and curveValid set, so later calls do nothing
 * until curveValid is cleared.
 */
#include "survey/PointCurve.h"

#include "signal/SignalProcessing.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace orvex {

namespace {

constexpr double kCurveMargin = 1e-6;
constexpr double kSmallestCurrent = 0.0001;

} // namespace

std::vector<float> PointCurrentRecord(const SurveyPoint& point) {
    if (point.measurements.empty() || point.measurements.front()->currentCount <= 0) {
        return {};
    }
    // The first measurement's count sets the record length; a longer measurement adds only its
    // first nc samples.
    const int32_t nc = point.measurements.front()->currentCount;
    std::vector<float> sumI(nc, 0.0f);
    for (const auto& m : point.measurements) {
        // The reader only admits records of the point's first counts; the bounds keep a
        // differently sized measurement from reading out of range all the same.
        const int32_t mc = std::min(nc, m->currentCount);
        for (int32_t i = 0; i < mc; ++i) {
            sumI[i] += std::fabs((m->current2[i] - m->current1[i]) * 0.5f);
        }
    }
    const int32_t count = point.measurementCount();
    for (float& v : sumI) {
        v = v / static_cast<float>(count);
    }
    return sumI;
}

float PointCurrent(const SurveyPoint& point) {
    const std::vector<float> record = PointCurrentRecord(point);
    // A current no int32 can hold (only from garbage samples) is capped.
    return std::min(EstimateCurrent(record.data(), static_cast<int32_t>(record.size())),
                    2147483520.0f);
}

void ComputePointCurve(SurveyPoint& point) {
    if (point.curveValid || point.measurements.empty()) {
        return;
    }
    const Measurement& first = *point.measurements.front();
    const int32_t nc = first.currentCount;
    const int32_t nv = first.voltageCount;
    if (nv <= 0 || nc <= 0) {
        return;
    }
    std::vector<float> sumV(nv, 0.0f);
    for (const auto& m : point.measurements) {
        const int32_t mv = std::min(nv, m->voltageCount);
        for (int32_t i = 0; i < mv; ++i) {
            sumV[i] += std::fabs((m->voltage2[i] - m->voltage1[i]) * 0.5f);
        }
    }
    const int32_t count = point.measurementCount();
    // Truncated towards zero.
    int32_t peak = static_cast<int32_t>(PointCurrent(point));
    // An estimate below one ampere truncates to 0 and is replaced by 1, so the division below
    // stays finite.
    if (peak == 0) {
        peak = 1;
    }
    point.peakCurrent = peak;

    // Subtracting the last sum makes the final value kCurveMargin before scaling; e.g. sums 5, 3,
    // 2 with count 2 and peak 4 give (3+1e-6)/8, (1+1e-6)/8, 1e-6/8.
    const double last = sumV[nv - 1];
    for (float& v : sumV) {
        const float lifted = static_cast<float>(static_cast<double>(v) + kCurveMargin - last);
        v = lifted / static_cast<float>(count) / static_cast<float>(peak);
    }
    // The minimum, not necessarily the last sample, is moved to kOffsetMargin, so no value lies
    // below it.
    const float shift = *std::min_element(sumV.begin(), sumV.end()) - kOffsetMargin;
    for (float& v : sumV) {
        v = v - shift;
    }
    auto curve = std::make_unique<NormalisedCurve>();
    curve->values = std::move(sumV);
    // One counter for every point; pre-increment from 0 makes the first id 1.
    static std::atomic<uint64_t> lastId{0};
    curve->id = ++lastId;
    point.curve = std::move(curve);
    point.curveValid = true;
}

float MeasurementNormalisedVoltage(const Measurement& m, int32_t i) {
    // Amplitudes at or below kSmallestCurrent divide by 1 instead; i must lie below the size of
    // both voltage records.
    const float current =
        static_cast<double>(m.currentAmplitude) > kSmallestCurrent ? m.currentAmplitude : 1.0f;
    const float half = ((m.voltage2[i] - m.voltage1[i]) / current) * 0.5f;
    return static_cast<float>(std::fabs(static_cast<double>(half)) + 1e-6);
}

} // namespace orvex
