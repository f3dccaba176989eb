#include "signal/SignalProcessing.h"

#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orvex {
namespace {

constexpr double kTaps[21] = {0.0074, 0.0094, 0.0154, 0.0248, 0.0366, 0.0496, 0.0627,
                              0.0745, 0.0838, 0.0898, 0.0919, 0.0898, 0.0838, 0.0745,
                              0.0627, 0.0496, 0.0366, 0.0248, 0.0154, 0.0094, 0.0074};

std::vector<uint32_t> Bits(const std::vector<float>& v) {
    std::vector<uint32_t> out;
    for (float f : v) {
        out.push_back(std::bit_cast<uint32_t>(f));
    }
    return out;
}

std::vector<float> Noise(size_t n, float amplitude, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

// One output of the filter, summed in order of the taps: the sequential reference that the
// filter's four outputs at a time must match bit for bit.
float FilterWindow(const std::vector<float>& x, size_t i) {
    double y = 0.0;
    for (int t = 0; t <= 20; ++t) {
        y += kTaps[t] * static_cast<double>(x[i + t]);
    }
    return static_cast<float>(y);
}

std::vector<float> HalfDifference(const std::vector<float>& c1, const std::vector<float>& c2) {
    std::vector<float> a(c1.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<float>(std::fabs(static_cast<double>(c2[i] - c1[i])) * 0.5);
    }
    return a;
}

// ---------------------------------------------------------------------------------------------
// AlignVoltages

struct Records {
    std::vector<float> v1, v2;
};

// Records of `count` samples with probes `a` (voltage1) and `b` (voltage2) at `probe`; the other
// samples are noise of either sign, so they would move the offsets if they were looked at.
Records WithProbes(int32_t count, int32_t probe, float a, float b) {
    Records r{Noise(count, 50.0f, 11), Noise(count, 50.0f, 12)};
    r.v1[probe] = a;
    r.v2[probe] = b;
    return r;
}

std::vector<float> Minus(const std::vector<float>& v, float offset) {
    std::vector<float> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        out[i] = v[i] - offset;
    }
    return out;
}

struct ProbeCase {
    int32_t count;
    int32_t zeroIndex;
};

class AlignVoltagesShortRecord : public testing::TestWithParam<ProbeCase> {};

TEST_P(AlignVoltagesShortRecord, ShiftsBothRecordsByTheirProbes) {
    const auto [count, zeroIndex] = GetParam();
    const int32_t probe = zeroIndex + 500;

    // voltage1 positive at the probe: lowered by 3 + 1e-6, voltage2 raised by 2 + 1e-6.
    Records r = WithProbes(count, probe, 3.0f, -2.0f);
    const Records in = r;
    AlignVoltages(r.v1.data(), r.v2.data(), count, zeroIndex);
    const float lo = 3.0f + 1e-6f;
    const float hi = -2.0f - 1e-6f;
    ASSERT_NE(lo, 3.0f);
    EXPECT_EQ(Bits(r.v1), Bits(Minus(in.v1, lo)));
    EXPECT_EQ(Bits(r.v2), Bits(Minus(in.v2, hi)));
    EXPECT_LT(r.v1[probe], 0.0f); // the probes end just either side of zero
    EXPECT_GT(r.v2[probe], 0.0f);

    // The same with the signs swapped: voltage2 is the positive record now.
    r = WithProbes(count, probe, -3.0f, 2.0f);
    const Records swapped = r;
    AlignVoltages(r.v1.data(), r.v2.data(), count, zeroIndex);
    EXPECT_EQ(Bits(r.v2), Bits(Minus(swapped.v2, 2.0f + 1e-6f)));
    EXPECT_EQ(Bits(r.v1), Bits(Minus(swapped.v1, -3.0f - 1e-6f)));
}

INSTANTIATE_TEST_SUITE_P(Probes, AlignVoltagesShortRecord,
                         testing::Values(ProbeCase{600, 0}, ProbeCase{1000, 10},
                                         ProbeCase{600, -500}, ProbeCase{600, 99}));

TEST(AlignVoltages, LongRecordTakesTheTailFrom1000OnAndTheProbe) {
    const int32_t count = 1200;
    const int32_t zeroIndex = 10;
    for (bool voltage1Positive : {true, false}) {
        SCOPED_TRACE(voltage1Positive ? "voltage1 positive" : "voltage2 positive");
        // The positive record stays above 5 in its tail, the negative one below -5, except:
        std::vector<float> pos = Noise(count, 20.0f, 21);
        std::vector<float> neg = Noise(count, 20.0f, 22);
        for (int32_t i = 1000; i < count; ++i) {
            pos[i] = 5.0f + std::fabs(pos[i]);
            neg[i] = -5.0f - std::fabs(neg[i]);
        }
        pos[510] = 3.0f; // probe
        neg[510] = -2.0f;
        pos[999] = -1000.0f; // before the tail: ignored
        neg[999] = 1000.0f;

        // A tail that never passes the probes leaves the probes as the extremes.
        std::vector<float> p = pos, n = neg;
        float* v1 = voltage1Positive ? p.data() : n.data();
        float* v2 = voltage1Positive ? n.data() : p.data();
        AlignVoltages(v1, v2, count, zeroIndex);
        EXPECT_EQ(Bits(p), Bits(Minus(pos, 3.0f + 1e-6f)));
        EXPECT_EQ(Bits(n), Bits(Minus(neg, -2.0f - 1e-6f)));

        // Tail samples below the positive probe and above the negative one become the extremes;
        // sample 1000 is the first one that counts.
        pos[1000] = 1.25f;
        neg[1199] = -0.5f;
        p = pos, n = neg;
        v1 = voltage1Positive ? p.data() : n.data();
        v2 = voltage1Positive ? n.data() : p.data();
        AlignVoltages(v1, v2, count, zeroIndex);
        EXPECT_EQ(Bits(p), Bits(Minus(pos, 1.25f + 1e-6f)));
        EXPECT_EQ(Bits(n), Bits(Minus(neg, -0.5f - 1e-6f)));
    }
}

// The tail is scanned in eight lanes and a remainder: wherever the extremes lie from sample 1000
// on, they are the ones found, and a sample that is not a number is passed over.
TEST(AlignVoltages, FindsTheTailExtremesInEveryLaneAndTheRemainder) {
    const int32_t count = 1000 + 8 * 3 + 5;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool withNaN : {false, true}) {
        for (int32_t at = 1000; at < count; ++at) {
            SCOPED_TRACE(testing::Message() << "extremes at " << at << (withNaN ? ", NaN" : ""));
            std::vector<float> pos(count), neg(count);
            for (int32_t i = 0; i < count; ++i) {
                pos[i] = 10.0f + 0.25f * static_cast<float>(i % 7);
                neg[i] = -10.0f - 0.25f * static_cast<float>(i % 5);
            }
            pos[500] = 12.0f; // probes, zero index 0
            neg[500] = -12.0f;
            const int32_t negAt = count - 1 - (at - 1000); // the other way round
            pos[at] = 2.5f;
            neg[negAt] = -1.5f;
            if (withNaN) {
                // One in each lane and in the remainder, away from the extremes.
                for (int32_t i = 1000; i < count; i += 3) {
                    if (i != at && i != negAt) {
                        pos[i] = nan;
                        neg[i] = nan;
                    }
                }
            }
            std::vector<float> p = pos, n = neg;
            AlignVoltages(p.data(), n.data(), count, 0);
            EXPECT_EQ(Bits(p), Bits(Minus(pos, 2.5f + 1e-6f)));
            EXPECT_EQ(Bits(n), Bits(Minus(neg, -1.5f - 1e-6f)));
        }
    }
}

struct UnchangedCase {
    std::string name;
    int32_t count;
    int32_t zeroIndex;
    float a, b; // probe values, at z + 500 when that lies in the record
};

class AlignVoltagesUnchanged : public testing::TestWithParam<UnchangedCase> {};

TEST_P(AlignVoltagesUnchanged, LeavesBothRecordsAsTheyAre) {
    const UnchangedCase& c = GetParam();
    Records r{Noise(c.count, 50.0f, 31), Noise(c.count, 50.0f, 32)};
    const int64_t probe = int64_t{c.zeroIndex} + 500;
    if (probe >= 0 && probe < c.count) {
        r.v1[probe] = c.a;
        r.v2[probe] = c.b;
    } else {
        // Probe-like values everywhere: nothing may be taken from inside the record.
        for (int32_t i = 0; i < c.count; ++i) {
            r.v1[i] = 3.0f + std::fabs(r.v1[i]);
            r.v2[i] = -2.0f - std::fabs(r.v2[i]);
        }
    }
    const Records in = r;
    AlignVoltages(r.v1.data(), r.v2.data(), c.count, c.zeroIndex);
    EXPECT_EQ(Bits(r.v1), Bits(in.v1));
    EXPECT_EQ(Bits(r.v2), Bits(in.v2));
}

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(Cases, AlignVoltagesUnchanged,
                         testing::Values(UnchangedCase{"BothPositive", 1200, 0, 3.0f, 2.0f},
                                         UnchangedCase{"BothNegative", 600, 0, -3.0f, -2.0f},
                                         UnchangedCase{"Voltage1Zero", 600, 0, 0.0f, -2.0f},
                                         UnchangedCase{"Voltage2Zero", 600, 0, 3.0f, 0.0f},
                                         UnchangedCase{"NegativeZero", 600, 0, -0.0f, 2.0f},
                                         UnchangedCase{"ProbeBeforeRecord", 600, -501, 0, 0},
                                         UnchangedCase{"ProbeAtCount", 600, 100, 0, 0},
                                         UnchangedCase{"ProbePastShortRecord", 400, 0, 0, 0},
                                         UnchangedCase{"LargestZeroIndex", 600, kMaxInt, 0, 0},
                                         UnchangedCase{"SmallestZeroIndex", 600, kMinInt, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// SmoothFir21

TEST(SmoothFir21, FewerThan22ValuesStayAsTheyAre) {
    for (int32_t n : {0, 1, 2, 21}) {
        std::vector<float> x = Noise(n, 100.0f, 41);
        const std::vector<float> in = x;
        SmoothFir21(x.data(), n);
        EXPECT_EQ(Bits(x), Bits(in)) << n;
    }
}

TEST(SmoothFir21, TwentyTwoValuesAllBecomeTheFirst) {
    std::vector<float> x = Noise(22, 100.0f, 42);
    const float first = x[0];
    SmoothFir21(x.data(), 22);
    EXPECT_EQ(Bits(x), Bits(std::vector<float>(22, first)));
}

// An impulse gives back the taps: output k (12 <= k <= n - 12) is the window from k - 11, which
// meets an impulse at a with tap a - (k - 11); the first twelve outputs hold the window from 0
// and the last eleven the input at n - 22.
TEST(SmoothFir21, AnImpulseGivesBackTheTaps) {
    const int32_t n = 60;
    {
        SCOPED_TRACE("impulse in the middle");
        std::vector<float> x(n, 0.0f);
        x[30] = 1.0f;
        SmoothFir21(x.data(), n);
        std::vector<float> expected(n, 0.0f);
        for (int32_t k = 21; k <= 41; ++k) {
            expected[k] = static_cast<float>(kTaps[41 - k]);
        }
        EXPECT_EQ(Bits(x), Bits(expected));
    }
    {
        SCOPED_TRACE("impulse at the start");
        std::vector<float> x(n, 0.0f);
        x[0] = 1.0f;
        SmoothFir21(x.data(), n);
        std::vector<float> expected(n, 0.0f);
        std::fill(expected.begin(), expected.begin() + 12, 0.0074f);
        EXPECT_EQ(Bits(x), Bits(expected));
    }
    {
        // In 40 values the impulse at 18 (n - 22) is read by every window: by the first with
        // tap 18, by the last (from 17) with tap 1; the held end is the input there itself.
        SCOPED_TRACE("impulse at n - 22");
        std::vector<float> x(40, 0.0f);
        x[18] = 1.0f;
        SmoothFir21(x.data(), 40);
        std::vector<float> expected(40, 1.0f);
        std::fill(expected.begin(), expected.begin() + 12, static_cast<float>(kTaps[18]));
        for (int32_t k = 12; k <= 28; ++k) {
            expected[k] = static_cast<float>(kTaps[18 - (k - 11)]);
        }
        EXPECT_EQ(Bits(x), Bits(expected));
    }
}

TEST(SmoothFir21, AConstantComesOutTimesTheSumOfTheTaps) {
    const int32_t n = 50;
    std::vector<float> x(n, 10000.0f);
    SmoothFir21(x.data(), n);
    // The taps add up to 0.9999; the last eleven values are the input, unfiltered.
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_FLOAT_EQ(x[k], k <= n - 12 ? 9999.0f : 10000.0f) << k;
    }
}

// The filter works out four outputs at a time; each must have the bits of the sequential sum,
// for every length's remainder.
TEST(SmoothFir21, DelaysTheOutputBy11AndHoldsBothEnds) {
    for (int32_t n : {23, 24, 40, 301}) {
        SCOPED_TRACE(n);
        const std::vector<float> in = Noise(n, 1000.0f, 43 + n);
        std::vector<float> x = in;
        SmoothFir21(x.data(), n);

        std::vector<float> expected(n);
        for (int32_t k = 0; k < n; ++k) {
            if (k < 12) {
                expected[k] = FilterWindow(in, 0);
            } else if (k <= n - 12) {
                expected[k] = FilterWindow(in, k - 11);
            } else {
                expected[k] = in[n - 22];
            }
        }
        EXPECT_EQ(Bits(x), Bits(expected));
    }
}

// ---------------------------------------------------------------------------------------------
// SmoothAfterSpike

struct SpikeCase {
    std::string name;
    std::vector<float> in, expected;
};

std::vector<float> Fill22(std::vector<float> head, float rest) {
    head.resize(22, rest);
    return head;
}

class SmoothAfterSpikeBy22 : public testing::TestWithParam<SpikeCase> {};

// With 22 values the smoothed copy holds the first value everywhere, so every sample the
// smoothing touches can be worked out by hand.
TEST_P(SmoothAfterSpikeBy22, BlendsAroundTheSettlePointAndReplacesAfterIt) {
    std::vector<float> p = GetParam().in;
    ASSERT_EQ(p.size(), 22u);
    SmoothAfterSpike(p.data(), 22);
    EXPECT_EQ(p, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothAfterSpikeBy22,
    testing::Values(
        // Spike at 2; 50001 is still unsettled, 50000 settles (j = 4): 2..6 blended, 7.. replaced.
        SpikeCase{"SettleLevelIsInclusive", Fill22({1, 2, 100000, 50001, 50000, 3, 7}, 9),
                  Fill22({1, 2, 50000.5f, 25001, 25000.5f, 2, 4}, 1)},
        // Largest magnitude at the end, negative: nothing settles after it (j = 22).
        SpikeCase{"SpikeAtTheEnd",
                  [] {
                      std::vector<float> v = Fill22({4}, 0);
                      v[21] = -90000;
                      return v;
                  }(),
                  [] {
                      std::vector<float> v = Fill22({4}, 0);
                      v[20] = 2;
                      v[21] = -44998;
                      return v;
                  }()},
        // Equal magnitudes: the first one is the spike (b = 1, j = 2), so 5 is replaced.
        SpikeCase{"FirstOfEqualSpikes", Fill22({-7, 8, -8, 1, 3}, 1),
                  Fill22({-7, 0.5f, -7.5f, -3, -2}, -7)},
        // Spike at 0: the blend starts at 0.
        SpikeCase{"SpikeAtTheStart", Fill22({9, 1, 0, 0}, 0), Fill22({9, 5, 4.5f, 4.5f}, 9)}),
    [](const auto& info) { return info.param.name; });

// In a longer sequence the filtered copy of a spike is the taps around it (see the impulse
// above): the spike and its neighbours are blended with it for two samples either side of the
// first settled sample, and replaced by it from the third on.
TEST(SmoothAfterSpike, ASpikeInALongSequenceIsBlendedThenReplacedByItsFilteredCopy) {
    const int32_t n = 60;
    std::vector<float> p(n, 0.0f);
    p[30] = 100000.0f;
    std::vector<float> q(n, 0.0f); // 100000 times tap 41 - k at k = 21 ... 41
    for (int32_t k = 21; k <= 41; ++k) {
        q[k] = static_cast<float>(kTaps[41 - k] * 100000.0);
    }
    // The spike at 30 has settled at 31: 29 ... 33 blended, 34 on replaced, 0 ... 28 kept.
    std::vector<float> expected = p;
    for (int32_t k = 29; k <= 33; ++k) {
        expected[k] = (q[k] + p[k]) * 0.5f;
    }
    for (int32_t k = 34; k < n; ++k) {
        expected[k] = q[k];
    }
    SmoothAfterSpike(p.data(), n);
    EXPECT_EQ(Bits(p), Bits(expected));
    EXPECT_EQ(p[30], (8980.0f + 100000.0f) * 0.5f); // tap 11 is 0.0898
}

TEST(SmoothAfterSpike, ASpikeThatSettlesSlowlyIsBlendedAroundItsFirstSettledSample) {
    const int32_t n = 60;
    std::vector<float> p(n, 0.0f);
    // Still above 50000 in size at 31 and 32; settled at 33 (j = 33).
    const std::vector<std::pair<int32_t, float>> spike{
        {30, 100000.0f}, {31, -80000.0f}, {32, 60000.0f}, {33, 1000.0f}};
    std::vector<double> q(n, 0.0); // the filtered copy: the taps of every sample of the spike
    for (int32_t k = 12; k <= n - 12; ++k) {
        for (const auto& [at, value] : spike) {
            const int32_t tap = at - (k - 11);
            if (tap >= 0 && tap <= 20) {
                q[k] += kTaps[tap] * value;
            }
        }
    }
    for (const auto& [at, value] : spike) {
        p[at] = value;
    }
    std::vector<double> expected(p.begin(), p.end());
    for (int32_t k = 31; k <= 35; ++k) {
        expected[k] = (q[k] + p[k]) * 0.5;
    }
    for (int32_t k = 36; k < n; ++k) {
        expected[k] = q[k];
    }
    SmoothAfterSpike(p.data(), n);
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_NEAR(p[k], expected[k], 1e-6 * 100000.0) << k;
    }
    EXPECT_EQ(p[30], 100000.0f); // before the blend: kept
    EXPECT_NE(p[36], 0.0f);      // replaced by the filtered copy
}

// ---------------------------------------------------------------------------------------------
// EstimateCurrent and CurrentAmplitude

struct EstimateCase {
    std::string name;
    std::vector<float> a;
    float expected;
};

class EstimateCurrentCases : public testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateCurrentCases, MeanUpToTheMaximum) {
    const EstimateCase& c = GetParam();
    const float got = EstimateCurrent(c.a.data(), static_cast<int32_t>(c.a.size()));
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(c.expected))
        << got << " vs " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateCurrentCases,
    testing::Values(
        // Maximum at 1, which is the only term (index 0 never counts).
        EstimateCase{"Constant10", std::vector<float>(100, 10.0f), 10.0f},
        EstimateCase{"FiveTermsUpToTheMaximum", {0, 1, 2, 3, 4, 5, 6, 7, 8, 3}, 6.0f},
        // 9 at 3 and 4: the first is taken; A[0] = -3 is no term.
        EstimateCase{"TiesKeepTheEarlierIndex", {-3, 1, 5, 9, 9, 2, 0}, 5.0f},
        EstimateCase{"LastSampleIsNoCandidate", {0, 1, 2, 3, 4, 50}, 2.5f},
        // Everything below zero: the start value -16 is passed, and the mean is made positive.
        EstimateCase{"NegativeMeanMadePositive", {10, -6, -2, -9}, 4.0f},
        // The smoothed first difference is (c0 * 100 + 100) / 2 = 50.37, below the plateau; the
        // raw difference (100) would be above it.
        EstimateCase{"StartsFromTheSmoothedDifference",
                     [] {
                         std::vector<float> v(30, 60.0f);
                         v[0] = -40.0f;
                         return v;
                     }(),
                     60.0f},
        // No sample beyond the start value: no term to average, and no NaN either.
        EstimateCase{"AllZero", std::vector<float>(50, 0.0f), 0.0f},
        EstimateCase{"NothingAboveTheFirstDifference", {-10, 5, 3, 2}, 0.0f},
        EstimateCase{"NaNStart", {0, std::numeric_limits<float>::quiet_NaN(), 1, 2}, 0.0f},
        EstimateCase{"TwoSamplesHaveNoCandidate", {1, 5}, 0.0f},
        EstimateCase{"OneSample", {7}, 0.0f}, EstimateCase{"NoSample", {}, 0.0f}),
    [](const auto& info) { return info.param.name; });

// The estimate worked out the long way: every difference, all of them smoothed after their
// spike, then the running maximum from the first smoothed difference.
float EstimateCurrentTheLongWay(const std::vector<float>& a) {
    const auto n = static_cast<int32_t>(a.size());
    if (n < 2) {
        return 0.0f;
    }
    std::vector<float> d(a.size() - 1);
    for (int32_t i = 0; i < n - 1; ++i) {
        d[i] = a[i + 1] - a[i];
    }
    SmoothAfterSpike(d.data(), n - 1);
    float best = d[0];
    int32_t k = 0;
    for (int32_t i = 1; i <= n - 2; ++i) {
        if (a[i] > best) {
            best = a[i];
            k = i;
        }
    }
    float s = 0.0f;
    int terms = 0;
    for (int32_t i = k; i >= k - 4 && i >= 1; --i) {
        s += a[i];
        ++terms;
    }
    const float result =
        terms == 0 ? 0.0f : static_cast<float>(std::fabs(static_cast<double>(s / terms)));
    return std::isfinite(result) ? result : 0.0f;
}

// The estimate smooths only the one difference it uses: the same bits as smoothing them all,
// whether the spike settles at once, within two samples (the blend reaches the first
// difference) or later, for records shorter and longer than the filter.
TEST(EstimateCurrent, EqualsSmoothingEveryDifference) {
    std::mt19937 rng(77);
    int blended = 0;
    for (const size_t n : {2u, 3u, 5u, 22u, 23u, 24u, 40u, 300u}) {
        for (int spikeAt = -1; spikeAt < 6; ++spikeAt) {
            for (const float settle : {1.0f, 0.3f}) {
                SCOPED_TRACE(testing::Message() << n << " samples, spike at " << spikeAt);
                std::vector<float> a = Noise(n, 40.0f, rng());
                if (spikeAt >= 0 && static_cast<size_t>(spikeAt) < n) {
                    // A spike that falls below the settle level after one or several samples.
                    for (size_t i = static_cast<size_t>(spikeAt), j = 0; i < n && j < 6; ++i, ++j) {
                        a[i] += 400000.0f * std::pow(settle, static_cast<float>(j));
                    }
                }
                const float fast = EstimateCurrent(a.data(), static_cast<int32_t>(n));
                const float slow = EstimateCurrentTheLongWay(a);
                EXPECT_EQ(std::bit_cast<uint32_t>(fast), std::bit_cast<uint32_t>(slow))
                    << fast << " vs " << slow;
                std::vector<float> d(n > 1 ? n - 1 : 0);
                for (size_t i = 0; i + 1 < n; ++i) {
                    d[i] = a[i + 1] - a[i];
                }
                const float first = d.empty() ? 0.0f : d[0];
                SmoothAfterSpike(d.data(), static_cast<int32_t>(d.size()));
                blended += !d.empty() && d[0] != first;
            }
        }
    }
    EXPECT_GT(blended, 3); // the cases reach the branch where the first difference is smoothed
}

// A transmitter current in both half-periods: ramp up, a noisy plateau, a fast turn-off.
void Waveform(float amps, uint32_t seed, size_t n, std::vector<float>& c1, std::vector<float>& c2) {
    const std::vector<float> noise1 = Noise(n, 0.05f, seed);
    const std::vector<float> noise2 = Noise(n, 0.05f, seed + 1000);
    c1.resize(n);
    c2.resize(n);
    for (size_t i = 0; i < n; ++i) {
        float w = amps;
        if (i < 20) {
            w = amps * static_cast<float>(i) / 20.0f;
        } else if (i >= n - 50) {
            w = 0.0f;
        }
        c1[i] = -w + noise1[i];
        c2[i] = w + noise2[i];
    }
}

TEST(CurrentAmplitude, ConstantHalfDifferenceOfEitherSignGives10) {
    const std::vector<float> minus(40, -10.0f), plus(40, 10.0f);
    EXPECT_EQ(CurrentAmplitude(minus.data(), plus.data(), 40), 10.0f);
    EXPECT_EQ(CurrentAmplitude(plus.data(), minus.data(), 40), 10.0f);
    EXPECT_EQ(CurrentAmplitude(minus.data(), plus.data(), 1), 0.0f);
    EXPECT_EQ(CurrentAmplitude(nullptr, nullptr, 0), 0.0f);
}

// Recorded waveforms start from no current, so the smoothed first difference, where the running
// maximum starts, lies far below the plateau: the estimate is the mean of the largest sample
// and the four before it, summed in that order.
TEST(CurrentAmplitude, RecordedWaveformsGiveTheMeanOfTheFiveSamplesUpToTheLargest) {
    const struct {
        uint32_t seed;
        bool spike;
        size_t largest; // where the largest sample lies, when known
    } cases[] = {{61, false, 0}, {62, false, 0}, {63, true, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::vector<float> c1, c2;
        Waveform(12.9f, c.seed, 300, c1, c2);
        if (c.spike) {
            // A switching spike of 300000 early in the record that settles only slowly.
            for (int i = 0; i < 15; ++i) {
                c2[40 + i] += 600000.0f * std::exp(-static_cast<float>(i) / 3.0f);
            }
        }
        const std::vector<float> a = HalfDifference(c1, c2);
        size_t k = 1;
        for (size_t i = 2; i + 1 < a.size(); ++i) {
            if (a[i] > a[k]) {
                k = i;
            }
        }
        if (c.spike) {
            ASSERT_EQ(k, c.largest);
        }
        ASSERT_GE(k, 5u);
        const float sum = 0.0f + a[k] + a[k - 1] + a[k - 2] + a[k - 3] + a[k - 4];
        const float expected = sum / 5.0f;
        const float got = CurrentAmplitude(c1.data(), c2.data(), 300);
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected))
            << got << " vs " << expected;
        EXPECT_EQ(std::bit_cast<uint32_t>(EstimateCurrent(a.data(), 300)),
                  std::bit_cast<uint32_t>(expected));
        if (!c.spike) {
            EXPECT_NEAR(got, 12.9f, 0.1f);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ComputePointCurve

struct Record {
    std::vector<float> c1, c2, v1, v2;
};

// A noisy decay of opposite polarity in the two half-periods.
Record NoisyRecord(float amps, uint32_t seed, size_t nv = 1500) {
    Record r;
    Waveform(amps, seed, 300, r.c1, r.c2);
    const std::vector<float> n1 = Noise(nv, 2.0f, seed + 1);
    const std::vector<float> n2 = Noise(nv, 2.0f, seed + 2);
    r.v1.resize(nv);
    r.v2.resize(nv);
    for (size_t i = 0; i < nv; ++i) {
        const float decay = 1e5f * std::exp(-static_cast<float>(i) / 80.0f);
        r.v1[i] = -decay + n1[i];
        r.v2[i] = decay + n2[i];
    }
    return r;
}

// Constant currents of +-amps and a clean decay whose smallest value is its last.
Record CleanRecord(float amps, float scale, size_t nv = 400) {
    Record r{std::vector<float>(50, -amps), std::vector<float>(50, amps), {}, {}};
    for (size_t i = 0; i < nv; ++i) {
        const float decay = scale * std::exp(-static_cast<float>(i) / 50.0f) + 0.5f;
        r.v1.push_back(-decay);
        r.v2.push_back(decay);
    }
    return r;
}

SurveyPoint& AddTo(SurveyStore& store, int32_t index, const Record& r) {
    store.AddMeasurement(1, 1, index, r.c1, r.c2, r.v1, r.v2);
    return *store.FindPoint(1, 1);
}

TEST(ComputePointCurve, PeakCurrentIsTheWholeNumberOfAmperesAndAtLeastOne) {
    const struct {
        float amps;
        int32_t peak;
    } cases[] = {{12.9f, 12}, {0.4f, 1}, {0.0f, 1}, {-3.5f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amps);
        for (int32_t measurements : {1, 2}) {
            SurveyStore store;
            for (int32_t m = 1; m <= measurements; ++m) {
                AddTo(store, m, CleanRecord(c.amps, 1000.0f));
            }
            SurveyPoint& p = *store.FindPoint(1, 1);
            ComputePointCurve(p);
            EXPECT_EQ(p.peakCurrent, c.peak);
            EXPECT_TRUE(p.curveValid);
        }
    }
}

TEST(ComputePointCurve, LateLevelIsRemovedAndTheMinimumLiftedTo1e6) {
    for (int32_t measurements : {1, 2}) {
        SCOPED_TRACE(measurements);
        SurveyStore store;
        AddTo(store, 1, CleanRecord(12.9f, 1000.0f));
        if (measurements == 2) {
            AddTo(store, 2, CleanRecord(12.9f, 3000.0f));
        }
        SurveyPoint& p = *store.FindPoint(1, 1);
        ComputePointCurve(p);
        ASSERT_NE(p.curve, nullptr);
        ASSERT_EQ(p.curve->count(), 400);
        ASSERT_EQ(p.peakCurrent, 12);

        // Worked out in full: the sum of the half-differences (each record's v2), less the last
        // sum, over N and over 12; then everything moved so that the last value, which was
        // 1e-6 / N / 12, becomes 1e-6.
        const auto n = static_cast<float>(measurements);
        std::vector<float> sum(400, 0.0f);
        for (const auto& m : p.measurements) {
            for (size_t i = 0; i < 400; ++i) {
                sum[i] += m->voltage2[i];
            }
        }
        const float lastBeforeShift = 1e-6f / n / 12.0f;
        std::vector<float> expected(400);
        for (size_t i = 0; i < 400; ++i) {
            const auto lifted = static_cast<float>(static_cast<double>(sum[i]) + 1e-6 -
                                                   static_cast<double>(sum[399]));
            expected[i] = lifted / n / 12.0f - (lastBeforeShift - 1e-6f);
        }
        EXPECT_EQ(Bits(p.curve->values), Bits(expected));
        EXPECT_EQ(p.curve->values.back(), 1e-6f);
        EXPECT_EQ(*std::min_element(p.curve->values.begin(), p.curve->values.end()), 1e-6f);
    }
}

// Two measurements of five voltage samples, worked out by hand. Currents: half-differences of
// 12 and 13 A, mean 12.5, so the whole-number current is 12. Voltages: half-differences of
// either sign summing to 400, 120, 2, 8 and 4; less the last sum, over N = 2 and over 12:
// 396, 116, -2, 4 and 0 twenty-fourths (plus 1e-6 / 24). The least, -2 / 24, is lifted to 1e-6.
TEST(ComputePointCurve, TwoMeasurementsWorkedOutByHand) {
    SurveyStore store;
    AddTo(store, 1,
          Record{std::vector<float>(4, -12.0f),
                 std::vector<float>(4, 12.0f),
                 {-100, -40, -1, -3, -1},
                 {100, 40, 1, 3, 1}});
    AddTo(store, 2,
          Record{std::vector<float>(4, 13.0f),
                 std::vector<float>(4, -13.0f),
                 {300, 80, 1, 5, 3},
                 {-300, -80, -1, -5, -3}});
    SurveyPoint& p = *store.FindPoint(1, 1);
    ComputePointCurve(p);
    ASSERT_NE(p.curve, nullptr);
    EXPECT_EQ(p.peakCurrent, 12);
    const double expected[] = {398.0 / 24 + 1e-6, 118.0 / 24 + 1e-6, 1e-6, 6.0 / 24 + 1e-6,
                               2.0 / 24 + 1e-6};
    ASSERT_EQ(p.curve->values.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // A few units in the last place of a float, and the 1e-6 itself to within 1%.
        EXPECT_NEAR(p.curve->values[i], expected[i], 2.5e-7 * expected[i] + 1e-8) << i;
    }
}

// Noisy measurements against the curve's definition computed in double: the mean absolute
// half-difference, less its last sample, over the whole-number current, lifted so that its
// least value is 1e-6.
TEST(ComputePointCurve, NoisyMeasurementsFollowTheDefinition) {
    SurveyStore store;
    AddTo(store, 1, NoisyRecord(12.9f, 71));
    AddTo(store, 2, NoisyRecord(12.9f, 72));
    AddTo(store, 5, NoisyRecord(12.9f, 73));
    SurveyPoint& p = *store.FindPoint(1, 1);
    ComputePointCurve(p);
    ASSERT_NE(p.curve, nullptr);
    EXPECT_EQ(p.peakCurrent, 12);
    const size_t nv = p.measurements[0]->voltage1.size();
    ASSERT_EQ(p.curve->values.size(), nv);
    std::vector<double> mean(nv, 0.0);
    for (const auto& m : p.measurements) {
        for (size_t i = 0; i < nv; ++i) {
            mean[i] += std::fabs(static_cast<double>(m->voltage2[i]) - m->voltage1[i]) / 2 / 3;
        }
    }
    std::vector<double> curve(nv);
    for (size_t i = 0; i < nv; ++i) {
        curve[i] = (mean[i] - mean[nv - 1]) / 12;
    }
    const double least = *std::min_element(curve.begin(), curve.end());
    // Noise takes the late level below zero here: the shift is more than the margin.
    EXPECT_LT(least, -1e-3);
    const double tolerance = 1e-6 * (*std::max_element(curve.begin(), curve.end()));
    for (size_t i = 0; i < nv; ++i) {
        ASSERT_NEAR(p.curve->values[i], curve[i] - least + 1e-6, tolerance) << i;
    }
    EXPECT_NEAR(*std::min_element(p.curve->values.begin(), p.curve->values.end()), 1e-6f, 1e-7f);
}

TEST(ComputePointCurve, DeletingAMeasurementGivesTheCurveOfTheOneLeft) {
    const Record first = NoisyRecord(12.9f, 81);
    const Record second = NoisyRecord(7.2f, 82);

    SurveyStore both;
    AddTo(both, 1, first);
    SurveyPoint& p = AddTo(both, 2, second);
    ComputePointCurve(p);
    const std::vector<float> curveOfBoth = p.curve->values;
    const int32_t peakOfBoth = p.peakCurrent;

    both.DeleteMeasurement(1, 1, 1); // recomputes at once
    ASSERT_TRUE(p.curveValid);

    SurveyStore only;
    SurveyPoint& q = AddTo(only, 2, second);
    ComputePointCurve(q);

    EXPECT_EQ(p.peakCurrent, q.peakCurrent);
    EXPECT_EQ(Bits(p.curve->values), Bits(q.curve->values));
    EXPECT_NE(peakOfBoth, q.peakCurrent);
    EXPECT_NE(Bits(curveOfBoth), Bits(q.curve->values));
}

TEST(ComputePointCurve, KeepsAValidCurveAndSkipsPointsWithoutSamples) {
    SurveyStore store;
    SurveyPoint& p = AddTo(store, 1, NoisyRecord(12.9f, 91));
    ComputePointCurve(p);
    const std::vector<float> computed = p.curve->values;

    // A valid curve is kept as it is, even when the samples behind it are changed in place.
    p.measurements[0]->voltage2[10] += 5000.0f;
    ComputePointCurve(p);
    EXPECT_EQ(Bits(p.curve->values), Bits(computed));
    p.curveValid = false;
    ComputePointCurve(p);
    EXPECT_NE(Bits(p.curve->values), Bits(computed));

    SurveyPoint empty;
    ComputePointCurve(empty);
    EXPECT_FALSE(empty.curveValid);
    EXPECT_EQ(empty.curve, nullptr);

    const Record r = NoisyRecord(12.9f, 92);
    SurveyStore noVoltage;
    SurveyPoint& nv = *noVoltage.AddPoint(1, 1);
    noVoltage.AddMeasurement(1, 1, 1, r.c1, r.c2, {}, {});
    noVoltage.AddMeasurement(1, 1, 2, r.c1, r.c2, r.v1, r.v2); // only the first one counts
    ComputePointCurve(nv);
    EXPECT_FALSE(nv.curveValid);
    EXPECT_EQ(nv.curve, nullptr);

    SurveyStore noCurrent;
    SurveyPoint& nc = *noCurrent.AddPoint(1, 1);
    noCurrent.AddMeasurement(1, 1, 1, {}, {}, r.v1, r.v2);
    ComputePointCurve(nc);
    EXPECT_FALSE(nc.curveValid);
    EXPECT_EQ(nc.curve, nullptr);
}

// ---------------------------------------------------------------------------------------------
// MeasurementNormalisedVoltage

TEST(MeasurementNormalisedVoltage, DividesByTheCurrentAboveTheSmallestUsableOne) {
    // float(0.0001) lies just below 0.0001, so it is not a usable current.
    ASSERT_LT(static_cast<double>(0.0001f), 0.0001);
    const struct {
        float amplitude;
        float divisor;
    } cases[] = {{12.37f, 12.37f}, {0.00011f, 0.00011f}, {0.0001f, 1.0f}, {0.0f, 1.0f}};
    Measurement m;
    m.voltage1 = {-3.7f, 120.5f, 0.0f, 1e-3f};
    m.voltage2 = {5.3f, -80.25f, 0.0f, 7e-4f};
    m.voltageCount = 4;
    for (const auto& c : cases) {
        m.currentAmplitude = c.amplitude;
        for (int32_t i = 0; i < 4; ++i) {
            const float half = ((m.voltage2[i] - m.voltage1[i]) / c.divisor) * 0.5f;
            const auto expected = static_cast<float>(std::fabs(static_cast<double>(half)) + 1e-6);
            EXPECT_EQ(std::bit_cast<uint32_t>(MeasurementNormalisedVoltage(m, i)),
                      std::bit_cast<uint32_t>(expected))
                << "amplitude " << c.amplitude << ", sample " << i;
        }
    }
}

} // namespace
} // namespace orvex
