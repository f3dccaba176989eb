#include "gates/TimeGates.h"

#include "Bytes.h"
#include "TempDir.h"
#include "gates/LineGates.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// ---------------------------------------------------------------------------------------------
// Gate times

TEST(ComputeGateTimes, WorkedExample) {
    GateSettings s{10, 10000, 24};
    const std::vector<int32_t> times = ComputeGateTimes(s, 10, 20000);
    // The last gate is truncated a hair below 10000; the extra time lies inside the curves.
    EXPECT_EQ(times, (std::vector<int32_t>{10,   13,   18,   24,   33,   44,   60,   81,   110,
                                           149,  201,  272,  367,  496,  670,  904,  1221, 1649,
                                           2227, 3007, 4061, 5484, 7405, 9999, 13503}));
    EXPECT_EQ(s.end, 10000);
    EXPECT_EQ(s.start, 10);
    EXPECT_EQ(s.count, 24);
}

TEST(ComputeGateTimes, TwoGatesSpanStartToEnd) {
    GateSettings s{100, 1000, 2};
    const std::vector<int32_t> times = ComputeGateTimes(s, 10, 1000000);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], 100);
    EXPECT_GE(times[1], 999);
    EXPECT_LE(times[1], 1000);
    // The ratio is end / start = 10, so the extra time lies about a decade after the end.
    EXPECT_GE(times[2], 9999);
    EXPECT_LE(times[2], 10000);
}

// Each time is start x r^i with r^(count - 1) = end / start, truncated: the ratio of
// neighbouring times is the same all along.
TEST(ComputeGateTimes, GatesAreAGeometricProgressionFromStartToEnd) {
    struct Case {
        GateSettings settings;
        std::vector<int32_t> times; // the extra time last
    } cases[] = {
        {{500, 4500, 3}, {500, 1500, 4500, 13500}},              // r = 3
        {{7, 700, 3}, {7, 70, 700, 7000}},                       // r = 10
        {{100, 200, 2}, {100, 200, 400}},                        // r = 2
        {{64, 729, 7}, {64, 96, 144, 216, 324, 486, 729, 1093}}, // r = 3 / 2; 1093.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.settings.start << " to " << c.settings.end << " in " << c.settings.count);
        GateSettings s = c.settings;
        EXPECT_EQ(ComputeGateTimes(s, 1, 1000000), c.times);
    }
}

// For any settings: within one microsecond below the exact product (truncation, and a product
// that should be whole but comes out a hair below it), never above.
TEST(ComputeGateTimes, EveryTimeIsTheTruncatedGeometricValue) {
    for (const int32_t start : {1, 10, 37, 1000}) {
        for (const int32_t end : {start + 1, 5000, 12345, 100000}) {
            for (const int32_t count : {2, 3, 7, 24, 60}) {
                if (end <= start) {
                    continue;
                }
                GateSettings s{start, end, count};
                const std::vector<int32_t> times = ComputeGateTimes(s, 1, int64_t{1} << 40);
                ASSERT_EQ(times.size(), static_cast<size_t>(count) + 1);
                for (int32_t i = 0; i <= count; ++i) {
                    const long double exact =
                        start * std::pow(static_cast<long double>(end) / start,
                                         static_cast<long double>(i) / (count - 1));
                    if (exact >= 2e9L) {
                        continue; // an extra time beyond what an int32 holds
                    }
                    const long double whole = std::floor(exact + 1e-9L * exact);
                    EXPECT_LE(times[i], whole) << start << " " << end << " " << count << " " << i;
                    EXPECT_GE(times[i], whole - 1)
                        << start << " " << end << " " << count << " " << i;
                    if (exact - std::floor(exact) > 1e-6L * exact &&
                        std::ceil(exact) - exact > 1e-6L * exact) {
                        // Well clear of a whole number: exactly the truncated value.
                        EXPECT_EQ(times[i], static_cast<int32_t>(exact))
                            << start << " " << end << " " << count << " " << i;
                    }
                }
                EXPECT_EQ(times[0], start);
            }
        }
    }
}

// The end is lowered to the last sample time; an extra time at or past it becomes
// M - M mod dt - dt.
TEST(ComputeGateTimes, EndCutAndExtraTimeClamp) {
    struct Case {
        int64_t last;
        int32_t dt;
        int32_t end, extra;
    } cases[] = {
        {20000, 10, 10000, 13503}, // all inside: nothing changes
        {13504, 10, 10000, 13503}, // just inside
        {13503, 10, 10000, 13490}, // extra time on the last sample: 13503 - 3 - 10
        {12000, 10, 10000, 11990}, // end inside, extra beyond
        {10000, 10, 10000, 9990},  // end on the last sample
        {5000, 10, 5000, 4990},    // end cut
        {5005, 10, 5005, 4990},    // end cut to a time between samples: 5005 - 5 - 10
        {5000, 20, 5000, 4980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last " << c.last << " dt " << c.dt);
        GateSettings s{10, 10000, 24};
        const std::vector<int32_t> times = ComputeGateTimes(s, c.dt, c.last);
        ASSERT_EQ(times.size(), 25u);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(times[0], 10);
        EXPECT_GE(times[23], c.end - 1);
        EXPECT_LE(times[23], c.end);
        EXPECT_EQ(times[24], c.extra);
        for (size_t j = 1; j < 24; ++j) {
            EXPECT_GT(times[j], times[j - 1]);
        }
    }
}

TEST(ComputeGateTimes, CutEndGivesItsOwnProgression) {
    GateSettings cut{10, 10000, 24};
    GateSettings typed{10, 5000, 24};
    const std::vector<int32_t> a = ComputeGateTimes(cut, 10, 5000);
    const std::vector<int32_t> b = ComputeGateTimes(typed, 10, 100000);
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end() - 1),
              std::vector<int32_t>(b.begin(), b.end() - 1));
}

// ---------------------------------------------------------------------------------------------
// Gate values

std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), 4 * values.size());
    return bits;
}

float GeometricMean(double a, double b) {
    return static_cast<float>(std::exp(0.5 * std::log(b) + 0.5 * std::log(a)));
}

float GeometricMean(double a, double b, double c) {
    return static_cast<float>(std::exp((std::log(a) + std::log(b) + std::log(c)) / 3.0));
}

// Gates at 10, 20, 30, ... us with dt 10 and zero index 3: gate j reads sample 4 + j. The curve
// holds `atGates` there (the last one at the extra time) and large values elsewhere, so that a
// neighbouring sample read by mistake shows.
struct HandMade {
    static constexpr int32_t kDt = 10;
    static constexpr int32_t kZero = 3;

    explicit HandMade(const std::vector<float>& atGates) {
        curve.assign(atGates.size() + 8, 1.0e6f);
        for (size_t j = 0; j < atGates.size(); ++j) {
            times.push_back(static_cast<int32_t>(kDt * (j + 1)));
            curve[kZero + 1 + j] = atGates[j];
        }
    }
    std::vector<float> Compute() const { return ComputeGateValues(curve, kZero, times, kDt); }

    std::vector<float> curve;
    std::vector<int32_t> times;
};

TEST(ComputeGateValues, TakesTheNearestSample) {
    std::vector<float> curve;
    for (int i = 0; i < 200; ++i) {
        curve.push_back(1000.0f - static_cast<float>(i));
    }
    // dt 10, zero index 2: 14 us -> 1.4 + 2.5 -> 3; 15 us -> 4 (halves round up); 26 us -> 5;
    // 1004 us -> 102; the extra time 1005 us -> 103 is not stored.
    const std::vector<float> v = ComputeGateValues(curve, 2, {14, 15, 26, 1004, 1005}, 10);
    EXPECT_EQ(v, (std::vector<float>{curve[3], curve[4], curve[5], curve[102]}));
}

TEST(ComputeGateValues, NeverReadsOutsideTheCurve) {
    std::vector<float> curve;
    for (int i = 0; i < 20; ++i) {
        curve.push_back(1000.0f - 10.0f * static_cast<float>(i));
    }
    // Zero index 5: 140 us is the last sample (19); 150 us and the extra time lie beyond it
    // and read the last sample instead.
    const std::vector<float> v = ComputeGateValues(curve, 5, {10, 100, 140, 150, 100000}, 10);
    EXPECT_EQ(v, (std::vector<float>{curve[6], curve[15], curve[19], curve[19]}));
}

TEST(ComputeGateValues, RisingValuesAreMadeToDecay) {
    struct Case {
        const char* name;
        std::vector<float> atGates; // the last one at the extra time
        std::vector<float> expected;
    } cases[] = {
        // The rise at gate 2 becomes the geometric mean of its neighbours.
        {"mean", {1000, 500, 800, 100, 90}, {1000, 500, GeometricMean(500, 100), 100}},
        // The mean of 500 and 900 still lies above 500: gate 2 takes 500; gate 3 then rises
        // over the changed gate 2 and takes the mean of 500 and the next value.
        {"held", {1000, 500, 800, 900, 90}, {1000, 500, 500, GeometricMean(500, 90)}},
        {"first gate", {100, 400, 50, 40, 30}, {100, GeometricMean(100, 50), 50, 40}},
        // The extra value rises: it is held at the last gate before it smooths the last gate.
        {"extra", {1000, 500, 300, 15, 900}, {1000, 500, 300, GeometricMean(300, 15, 15)}},
        {"flat", {50, 50, 50, 50, 50}, {50, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandMade h(c.atGates);
        const std::vector<float> v = h.Compute();
        EXPECT_EQ(Bits(v), Bits(c.expected));
    }
}

TEST(ComputeGateValues, SmoothsValuesBelowTwentyOnly) {
    const float below = std::nextafter(20.0f, 0.0f);
    const float above = std::nextafter(20.0f, 100.0f);
    {
        SCOPED_TRACE("20 itself");
        const HandMade h({100, 20, 10, 8, 5});
        const float v2 = GeometricMean(20, 10, 8);
        EXPECT_EQ(Bits(h.Compute()), Bits({100, 20, v2, GeometricMean(v2, 8, 5)}));
    }
    {
        SCOPED_TRACE("just above 20");
        const HandMade h({100, above, 20, 20, 20});
        EXPECT_EQ(Bits(h.Compute()), Bits({100, above, 20, 20}));
    }
    {
        // Each smoothed value is the mean with the already smoothed one before it.
        SCOPED_TRACE("just below 20");
        const HandMade h({100, below, 10, 8, 5});
        const float v1 = GeometricMean(100, below, 10);
        const float v2 = GeometricMean(v1, 10, 8);
        EXPECT_NE(v1, below);
        EXPECT_EQ(Bits(h.Compute()), Bits({100, v1, v2, GeometricMean(v2, 8, 5)}));
    }
    {
        // The first gate is never smoothed, however small; the last one takes the extra value as
        // its right neighbour.
        SCOPED_TRACE("first gate");
        const HandMade h({10, 5, 4, 3, 2});
        const float v1 = GeometricMean(10, 5, 4);
        const float v2 = GeometricMean(v1, 4, 3);
        EXPECT_EQ(Bits(h.Compute()), Bits({10, v1, v2, GeometricMean(v2, 3, 2)}));
    }
    {
        // A curve that hovers around 20 and rises on the way. Decay enforcement first:
        //   gate 2 (20.5 after 20): mean of 20 and 19.5, below 20, taken;
        //   gate 5 (21 after 19.5): mean of 19.5 and 18, taken;
        //   gate 7 (20 after 18): mean of 18 and `below` lies above 18, so 18; gates 8 and 9 the
        //   same (means with `above` and 19); the extra value 19 is held at 18.
        // Then every gate below 20 but the first two is smoothed, each with the smoothed one
        // before it.
        SCOPED_TRACE("around 20");
        const HandMade h({25, 20, 20.5f, 19.5f, 19.5f, 21, 18, 20, below, above, 19});
        const float e2 = GeometricMean(20, 19.5);
        const float e5 = GeometricMean(19.5, 18);
        std::vector<float> expected{25, 20};
        expected.push_back(GeometricMean(20, e2, 19.5));
        expected.push_back(GeometricMean(expected.back(), 19.5, 19.5));
        expected.push_back(GeometricMean(expected.back(), 19.5, e5));
        expected.push_back(GeometricMean(expected.back(), e5, 18));
        for (int gate = 6; gate <= 9; ++gate) {
            expected.push_back(GeometricMean(expected.back(), 18, 18));
        }
        EXPECT_EQ(Bits(h.Compute()), Bits(expected));
    }
}

// The sample nearest each time, rounded half up: zeroIndex + (t + dt / 2) / dt in whole numbers.
std::vector<float> NearestSamples(const std::vector<float>& curve, int32_t zeroIndex,
                                  const std::vector<int32_t>& times, int32_t dt) {
    std::vector<float> v;
    for (const int32_t t : times) {
        v.push_back(curve.at(static_cast<size_t>(zeroIndex + (2 * t + dt) / (2 * dt))));
    }
    return v;
}

// What holds for every curve: the first gate is its nearest sample, and the values never rise
// from one gate to the next (decay enforcement leaves them falling, and the means of three
// falling values fall too).
void ExpectFirstSampleAndNoRise(const std::vector<float>& v, const std::vector<float>& sampled) {
    ASSERT_EQ(v.size() + 1, sampled.size());
    EXPECT_EQ(v[0], sampled[0]);
    for (size_t j = 1; j < v.size(); ++j) {
        EXPECT_LE(v[j], v[j - 1]) << "gate " << j;
        EXPECT_GT(v[j], 0.0f) << "gate " << j;
    }
}

TEST(ComputeGateValues, NoisyCurvesNeverRise) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (const float floor : {0.5f, 15.0f, 20.5f}) {
        SCOPED_TRACE(testing::Message() << "floor " << floor);
        // A decay down to well below 20, with noise that rises every few samples, above
        // `floor`.
        std::vector<float> curve(3000);
        for (size_t i = 0; i < curve.size(); ++i) {
            const float decay = 5000.0f * std::exp(-static_cast<float>(i) / 300.0f);
            curve[i] = floor + decay * (1.0f + jitter(rng));
        }
        for (const int32_t count : {2, 5, 24, 60}) {
            SCOPED_TRACE(testing::Message() << count << " gates");
            GateSettings s{20, 25000, count};
            const std::vector<int32_t> times = ComputeGateTimes(s, 10, (3000 - 1 - 50) * 10);
            const std::vector<float> v = ComputeGateValues(curve, 50, times, 10);
            ASSERT_EQ(v.size(), static_cast<size_t>(count));
            const std::vector<float> sampled = NearestSamples(curve, 50, times, 10);
            ExpectFirstSampleAndNoRise(v, sampled);
            if (floor > 20.0f) {
                // Nothing is smoothed. A gate not above the one before keeps its sample; one
                // above it takes the mean of its neighbours, or the one before when that is
                // still above.
                for (size_t j = 1; j < v.size(); ++j) {
                    const float mean = GeometricMean(v[j - 1], sampled[j + 1]);
                    EXPECT_EQ(v[j], sampled[j] <= v[j - 1] ? sampled[j] : std::min(mean, v[j - 1]))
                        << "gate " << j;
                }
            }
        }
    }
}

TEST(ComputeGateValues, SimulatedCurvesNeverRise) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 3;
    o.measurements = 2;
    SurveyStore store;
    SimulateSurvey(o, store);
    for (const auto& p : store.lines.front()->points) {
        ComputePointCurve(*p);
        ASSERT_TRUE(p->curve);
        const std::vector<float>& curve = p->curve->values;
        const int64_t last =
            (static_cast<int64_t>(curve.size()) - 1 - p->zeroIndex) * p->sampleInterval;
        for (const GateSettings wanted :
             {GateSettings{10, 10000, 24}, GateSettings{100, 1000000, 40}}) {
            GateSettings s = wanted;
            const std::vector<int32_t> times = ComputeGateTimes(s, p->sampleInterval, last);
            const std::vector<float> v =
                ComputeGateValues(curve, p->zeroIndex, times, p->sampleInterval);
            ExpectFirstSampleAndNoRise(
                v, NearestSamples(curve, p->zeroIndex, times, p->sampleInterval));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Gate cache files

TEST(GateCachePath, IsTheLineFileInTheDataFolder) {
    EXPECT_EQ(GateCachePath("/data/proj", 7), std::filesystem::path("/data/proj/_L0007.ht"));
    EXPECT_EQ(GateCachePath("/data/proj", 12345).filename(), "_L12345.ht");
}

TEST(SaveGateCache, WritesHeaderThenPointByPointGateByGate) {
    TempDir dir;
    const auto file = dir / "_L0003.ht";
    // A longer file from before is replaced, not overwritten in part.
    WriteBytes(file, std::vector<uint8_t>(500, 0xEE));
    const std::vector<std::vector<float>> values{{1.5f, 2.25f, -3.0f}, {4.0f, 1e-6f, 6.5e7f}};
    ASSERT_TRUE(SaveGateCache(file, GateSettings{100, 5000, 3}, values));
    Bytes expected;
    expected.i32(100).i32(5000).i32(3);
    expected.f32(1.5f).f32(2.25f).f32(-3.0f);
    expected.f32(4.0f).f32(1e-6f).f32(6.5e7f);
    EXPECT_EQ(ReadBytes(file), expected.data);
}

TEST(SaveGateCache, ThePointsNumbersFollowTheRows) {
    TempDir dir;
    const auto file = dir / "_L0003.ht";
    ASSERT_TRUE(
        SaveGateCache(file, GateSettings{100, 5000, 2}, {{1.5f, 2.0f}, {3.0f, 4.0f}}, {7, -12}));
    Bytes expected;
    expected.i32(100).i32(5000).i32(2).f32(1.5f).f32(2.0f).f32(3.0f).f32(4.0f);
    expected.i32(7).i32(-12).i32(2);
    expected.data.insert(expected.data.end(), {'P', 'T', 'N', 'O'});
    EXPECT_EQ(ReadBytes(file), expected.data);
    // Read by order, the rows are the same.
    EXPECT_EQ(*LoadGateCache(file, GateSettings{100, 5000, 2}, 2),
              (std::vector<std::vector<float>>{{1.5f, 2.0f}, {3.0f, 4.0f}}));
}

// After the line has lost a point the rows go back to their own points, and a point the file
// does not know gets none; a file without numbers is read by order.
TEST(LoadGateCacheForPoints, GivesEachPointItsOwnRow) {
    TempDir dir;
    const auto file = dir / "_L0001.ht";
    const GateSettings s{100, 5000, 2};
    ASSERT_TRUE(SaveGateCache(file, s, {{1, 1}, {2, 2}, {3, 3}}, {10, 11, 12}));
    using Rows = std::vector<std::vector<float>>;
    EXPECT_EQ(*LoadGateCacheForPoints(file, s, {10, 12}), (Rows{{1, 1}, {3, 3}}));
    EXPECT_EQ(*LoadGateCacheForPoints(file, s, {12, 13, 10}), (Rows{{3, 3}, {}, {1, 1}}));
    EXPECT_FALSE(LoadGateCacheForPoints(file, GateSettings{100, 5000, 3}, {10}));
    ASSERT_TRUE(SaveGateCache(file, s, {{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(*LoadGateCacheForPoints(file, s, {10, 12}), (Rows{{1, 1}, {2, 2}}));
}

// Found by fuzzing: a count of gates no setting can have, with numbers announcing two billion
// rows, once overflowed the size the file should have.
TEST(LoadGateCacheForPoints, RefusesCountsNoSettingCanHave) {
    TempDir dir;
    const auto file = dir / "_L0001.ht";
    Bytes b;
    b.i32(1).i32(2).i32(0x40000000).i32(0x7fffffff);
    b.data.insert(b.data.end(), {'P', 'T', 'N', 'O'});
    WriteBytes(file, b.data);
    EXPECT_FALSE(LoadGateCacheForPoints(file, GateSettings{1, 2, 0x40000000}, {1, 2}));
    EXPECT_FALSE(LoadGateCacheForPoints(file, GateSettings{1, 2, 3}, {1, 2}));
}

TEST(OpenLineGates, HandValuesStayWithTheirPointsWhenAPointIsDeleted) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 4;
    o.measurements = 1;
    SurveyStore store;
    SimulateSurvey(o, store);
    TempDir dir;
    SurveyLine& line = *store.lines.front();
    const GateSettings wanted{100, 5000, 6};
    OpenedLineGates opened;
    ASSERT_EQ(OpenLineGates(line, o.sampleInterval, wanted, dir.path(), true, opened),
              GateProblem::None);
    // The values as the dialog keeps them: each point's first gate set by hand to its number.
    std::vector<std::vector<float>> edited = opened.values;
    std::vector<int32_t> numbers;
    for (size_t p = 0; p < line.points.size(); ++p) {
        edited[p][0] = static_cast<float>(line.points[p]->pointNumber);
        numbers.push_back(line.points[p]->pointNumber);
    }
    ASSERT_TRUE(SaveGateCache(GateCachePath(dir.path(), line.lineNumber), opened.computed.settings,
                              edited, numbers));
    size_t position = 0;
    ASSERT_TRUE(store.TakePoint(line.lineNumber, numbers[1], position));
    OpenedLineGates reopened;
    ASSERT_EQ(OpenLineGates(line, o.sampleInterval, wanted, dir.path(), true, reopened),
              GateProblem::None);
    ASSERT_EQ(reopened.values.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(reopened.values[p][0], static_cast<float>(line.points[p]->pointNumber)) << p;
    }
}

TEST(SaveGateCache, FailsQuietlyWhereItCannotWrite) {
    TempDir dir;
    EXPECT_FALSE(SaveGateCache(dir / "missing" / "_L0001.ht", GateSettings{1, 2, 2}, {{1, 2}}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

class LoadGateCacheTest : public ::testing::Test {
protected:
    // Two points with three gates, settings 100 / 5000 / 3.
    static Bytes File() {
        Bytes b;
        b.i32(100).i32(5000).i32(3);
        for (float v : {9.0f, 8.0f, 7.0f, 6.0f, 5.5f, 4.25f}) {
            b.f32(v);
        }
        return b;
    }
    std::optional<std::vector<std::vector<float>>> Load(const Bytes& bytes, GateSettings s,
                                                        int32_t points) {
        WriteBytes(file, bytes.data);
        return LoadGateCache(file, s, points);
    }

    TempDir dir;
    std::filesystem::path file = dir / "_L0001.ht";
    const GateSettings settings{100, 5000, 3};
};

TEST_F(LoadGateCacheTest, ReadsTheValuesWhenTheSettingsMatch) {
    const auto values = Load(File(), settings, 2);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::vector<std::vector<float>>{{9, 8, 7}, {6, 5.5f, 4.25f}}));
}

TEST_F(LoadGateCacheTest, TakesAsManyPointsAsTheLineHas) {
    const auto values = Load(File(), settings, 1);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::vector<std::vector<float>>{{9, 8, 7}}));
}

TEST_F(LoadGateCacheTest, IgnoresOtherSettings) {
    for (const GateSettings other : {GateSettings{101, 5000, 3}, GateSettings{100, 4999, 3},
                                     GateSettings{100, 5000, 2}, GateSettings{100, 5000, 4}}) {
        SCOPED_TRACE(testing::Message() << other.start << " " << other.end << " " << other.count);
        EXPECT_FALSE(Load(File(), other, 2));
    }
}

TEST_F(LoadGateCacheTest, IgnoresShortAndMissingFiles) {
    EXPECT_FALSE(LoadGateCache(dir / "_L0002.ht", settings, 2));
    Bytes oneShort = File();
    oneShort.data.resize(oneShort.size() - 1);
    EXPECT_FALSE(Load(oneShort, settings, 2));
    EXPECT_FALSE(Load(File(), settings, 3)); // a line with more points than the file
    Bytes header;
    header.i32(100).i32(5000).i32(3);
    EXPECT_FALSE(Load(header, settings, 1));
    Bytes torn;
    torn.i32(100).i32(5000);
    EXPECT_FALSE(Load(torn, settings, 0));
    EXPECT_FALSE(Load(Bytes(), settings, 0));
}

// Found by fuzzing: a header announcing a billion gates for a line of no points once made the
// reader allocate a row of 4 GB.
TEST_F(LoadGateCacheTest, RefusesGateCountsNoSettingCanHave) {
    const GateSettings huge{1000, 262144, 0x40100022};
    Bytes header;
    header.i32(huge.start).i32(huge.end).i32(huge.count);
    EXPECT_FALSE(Load(header, huge, 0));
}

TEST(DeleteGateCaches, RemovesTheFilesOfEveryLineAndNothingElse) {
    TempDir dir;
    SurveyStore store;
    for (int line : {1, 7, 12}) {
        store.AddLine(line);
    }
    store.AddLine(4); // a line without a cache file
    const std::vector<std::string> kept{"_L0003.ht", "_L0007.ht.bak", "0001_0001.dat", "_L7.ht",
                                        "L0012.ht"};
    for (const char* name : {"_L0001.ht", "_L0007.ht", "_L0012.ht"}) {
        WriteBytes(dir / name, {1, 2, 3});
    }
    for (const std::string& name : kept) {
        WriteBytes(dir / name, {4, 5, 6});
    }
    DeleteGateCaches(dir.path(), store);
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        left.insert(e.path().filename().string());
    }
    EXPECT_EQ(left, std::set<std::string>(kept.begin(), kept.end()));
}

} // namespace
} // namespace orvex
