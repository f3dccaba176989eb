// The errors of a point's gates: stacks of a known decay with seeded Gaussian noise of known
// sigma, whose standard errors and tail noise must come back as sigma / sqrt N within the
// statistics' own uncertainty; a tail of pure noise is flagged. Also the turn-off ramp measured
// from current records, and the times that smoothed gate values stand for.
#include "gates/GateStatistics.h"

#include "gates/TimeGates.h"
#include "physics/Sounding.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

namespace orvex {
namespace {

constexpr int32_t kInterval = 10; // us
constexpr int32_t kZero = 50;
constexpr int32_t kSamples = 1000; // to 9490 us
constexpr float kCurrent = 5.0f;   // A, a whole number: the curve's current is exact
constexpr int32_t kCurrentSamples = 200;
constexpr int32_t kRampEnd = 150;

// A decay in uV/A: 1000 (t / 100 us)^-2, cut to nothing from `cut` us on.
double Decay(double t, double cut) {
    return t >= cut ? 0.0 : 1000.0 * std::pow(std::max(t, 5.0) / 100.0, -2.0);
}

// A point of `stacks` measurements of the decay driven by 5 A, each voltage record carrying
// independent Gaussian noise of sigma uV; the current falls linearly over rampSamples samples.
SurveyStore Stacks(int stacks, double sigma, uint64_t seed, double cut = 1e9,
                   double rampSamples = 3.0) {
    SurveyStore store;
    store.AddPoint(1, 1);
    SurveyPoint& point = *store.FindPoint(1, 1);
    point.sampleInterval = kInterval;
    point.zeroIndex = kZero;
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> gauss(0.0, sigma);
    for (int m = 1; m <= stacks; ++m) {
        std::vector<float> c1(kCurrentSamples), c2(kCurrentSamples);
        for (int j = 0; j < kCurrentSamples; ++j) {
            const double left = kRampEnd - j;
            const double level = left >= rampSamples ? 1.0 : left <= 0 ? 0.0 : left / rampSamples;
            c1[j] = static_cast<float>(kCurrent * level);
            c2[j] = -c1[j];
        }
        std::vector<float> v1(kSamples), v2(kSamples);
        for (int i = 0; i < kSamples; ++i) {
            const double signal = kCurrent * Decay((i - kZero) * double{kInterval}, cut);
            v1[i] = static_cast<float>(-signal + gauss(rng));
            v2[i] = static_cast<float>(signal + gauss(rng));
        }
        store.AddMeasurement(1, 1, m, c1, c2, v1, v2);
    }
    return store;
}

const std::vector<int32_t> kGateTimes = GeometricGateTimes(100, 5000, 16, 17);

TEST(GateStatistics, StandardErrorsMatchTheNoiseOfTheStacks) {
    // sigma 0.05 uV per record: the half-difference over 5 A gives 0.05 / 5 / sqrt 2 uV/A a
    // sample, and with the last sample's level removed, 0.01 uV/A a measurement.
    constexpr double kSigma = 0.05;
    for (const int stacks : {4, 12, 48}) {
        SurveyStore store = Stacks(stacks, kSigma, 7 + stacks);
        SurveyPoint& point = *store.FindPoint(1, 1);
        const GateStatistics s = ComputeGateStatistics(point, kGateTimes, kInterval);
        const double expected = kSigma / kCurrent / std::sqrt(double(stacks));
        ASSERT_TRUE(s.errorsFromSpread);
        EXPECT_EQ(s.measurements, stacks);
        ASSERT_EQ(s.standardErrors.size(), kGateTimes.size() - 1);
        EXPECT_NEAR(s.currentScale, 1.0, 1e-6);
        // A standard deviation of n - 1 degrees of freedom is off by 1 / sqrt(2 (n - 1)) of
        // itself; the mean square over the gates, by that over the square root of their number.
        const double spread = 1.0 / std::sqrt(2.0 * (stacks - 1));
        double squares = 0.0;
        for (const double e : s.standardErrors) {
            EXPECT_NEAR(e / expected, 1.0, 4.5 * spread);
            squares += e * e;
        }
        const double rms = std::sqrt(squares / double(s.standardErrors.size()));
        EXPECT_NEAR(rms / expected, 1.0, 3.5 * spread / std::sqrt(double(s.standardErrors.size())))
            << stacks << " stacks";
        // The tail's noise is that of one sample of the mean curve.
        EXPECT_NEAR(s.tailNoise / (expected / std::sqrt(2.0)), 1.0, 0.4);
    }
}

TEST(GateStatistics, TooFewStacksTakeTheirErrorsFromTheTail) {
    constexpr double kSigma = 0.05;
    for (const int stacks : {1, 2}) {
        SurveyStore store = Stacks(stacks, kSigma, 99 + stacks);
        SurveyPoint& point = *store.FindPoint(1, 1);
        const GateStatistics s = ComputeGateStatistics(point, kGateTimes, kInterval);
        EXPECT_FALSE(s.errorsFromSpread);
        const double expected = kSigma / kCurrent / std::sqrt(double(stacks));
        for (const double e : s.standardErrors) {
            EXPECT_DOUBLE_EQ(e, s.tailNoise * std::sqrt(2.0));
            EXPECT_NEAR(e / expected, 1.0, 0.4) << stacks << " stacks";
        }
    }
}

TEST(GateStatistics, ATailOfPureNoiseIsFlaggedAndTheDecayIsNot) {
    // The decay stops at 2000 us; after it the records hold noise alone.
    SurveyStore store = Stacks(6, 0.05, 5, 2000.0);
    SurveyPoint& point = *store.FindPoint(1, 1);
    const std::vector<int32_t> times = GeometricGateTimes(100, 9000, 20, 21);
    ComputePointCurve(point);
    const std::vector<float> values =
        ComputeGateValues(point.curve->values, point.zeroIndex, times, kInterval);
    Sounding sounding;
    SoundingSettings settings;
    settings.rampMicroseconds = 0.0;
    ASSERT_EQ(ComputeSounding(point, times, values, kInterval, settings, sounding),
              SoundingProblem::None);
    for (const SoundingGate& g : sounding.gates) {
        if (g.time < 1200) {
            EXPECT_TRUE(AboveNoiseFloor(sounding.statistics, values[&g - &sounding.gates[0]]));
            EXPECT_NE(g.flag, GateFlag::BelowNoiseFloor) << g.time;
            EXPECT_NE(g.flag, GateFlag::NotPositive) << g.time;
        } else if (g.time > 2500) {
            EXPECT_TRUE(g.flag == GateFlag::BelowNoiseFloor || g.flag == GateFlag::NotPositive)
                << g.time << " us: " << GateFlagName(g.flag);
        }
    }
}

TEST(GateStatistics, APointWithoutMeasurementsHasNoErrors) {
    SurveyStore store;
    store.AddPoint(1, 1);
    EXPECT_TRUE(ComputeGateStatistics(*store.FindPoint(1, 1), kGateTimes, kInterval)
                    .standardErrors.empty());
}

TEST(TurnOffRamp, MeasuredFromLinearRampsOfAnyLength) {
    for (const double samples : {1.0, 3.0, 4.0, 10.5, 37.25}) {
        SurveyStore store = Stacks(2, 0.0, 1, 1e9, samples);
        const SurveyPoint& point = *store.FindPoint(1, 1);
        const std::optional<double> ramp = MeasuredRampMicroseconds(point, kInterval);
        ASSERT_TRUE(ramp) << samples;
        EXPECT_NEAR(*ramp, samples * kInterval, 1e-3 * kInterval) << samples;
    }
}

TEST(TurnOffRamp, RecordsWithoutATurnOffGiveNone) {
    const std::vector<float> flat(50, 3.0f), zero(50, 0.0f);
    std::vector<float> rising(50);
    for (int i = 0; i < 50; ++i) {
        rising[i] = static_cast<float>(i);
    }
    for (const std::vector<float>* record :
         std::vector<const std::vector<float>*>{&flat, &zero, &rising}) {
        EXPECT_FALSE(TurnOffRampSamples(record->data(), 50, 3.0f));
    }
    EXPECT_FALSE(TurnOffRampSamples(flat.data(), 50, 0.0f));
    EXPECT_FALSE(TurnOffRampSamples(flat.data(), 0, 3.0f));
}

TEST(TurnOffRamp, TheSimulatorsRampComesBack) {
    for (const double ramp : {40.0, 80.0, 150.0}) {
        SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 1;
        o.rampTime = ramp;
        SurveyStore store;
        SimulateSurvey(o, store);
        const std::optional<double> measured =
            MeasuredRampMicroseconds(*store.lines[0]->points[0], o.sampleInterval);
        ASSERT_TRUE(measured);
        EXPECT_NEAR(*measured, ramp, 0.5) << ramp;
    }
}

TEST(GateValueTimes, SmoothedValuesOfAPowerLawLieOnItAtTheirTimes) {
    // Every value below 20 is smoothed and every gate time falls between samples; the values
    // must be those of the decay at the times given for them.
    std::vector<float> curve(2000);
    auto decay = [](double t) { return 50.0 * std::pow(t / 100.0, -2.5); };
    for (int i = 0; i < 2000; ++i) {
        curve[i] = static_cast<float>(decay(std::max((i - kZero) * double{kInterval}, 5.0)));
    }
    const std::vector<int32_t> times = GeometricGateTimes(103, 17000, 23, 24);
    std::vector<double> valueTimes;
    const std::vector<float> values =
        ComputeGateValues(curve, kZero, times, kInterval, &valueTimes);
    EXPECT_EQ(values, ComputeGateValues(curve, kZero, times, kInterval));
    ASSERT_EQ(valueTimes.size(), values.size());
    for (size_t j = 0; j < values.size(); ++j) {
        EXPECT_NEAR(values[j] / decay(valueTimes[j]), 1.0, 2e-6) << times[j];
        EXPECT_NEAR(valueTimes[j] / times[j], 1.0, 0.06) << times[j];
    }
}

} // namespace
} // namespace orvex
