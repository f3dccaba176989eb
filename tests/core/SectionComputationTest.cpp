#include "sections/SectionComputation.h"

#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace orvex {
namespace {

using GateTable = std::vector<std::vector<float>>;

std::string Four(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The loops of the worked example: side 1 m with 4 turns, side 1 m with 40 turns.
SectionSettings ExampleLoops() {
    SectionSettings s;
    s.transmitterArea = LoopArea(1.0f);
    s.transmitterTurns = 4;
    s.receiverArea = LoopArea(1.0f);
    s.receiverTurns = 40;
    return s;
}

// The resistivity whose raw depth at t microseconds is h: h = sqrt(t rho / (4 pi)).
double ResistivityForDepth(double h, double t) {
    return 4.0 * std::numbers::pi * h * h / t;
}

// ---------------------------------------------------------------------------------------------
// Resistivity and raw depth

TEST(SectionComputationTest, WorkedExampleGivesResistivityAndRawDepth) {
    const GateTable gates = {{1000.0f, 100.0f}};
    const std::vector<int32_t> times = {100, 1000};
    const SectionTable rho = ComputeResistivity(gates, times, 2, ExampleLoops());
    ASSERT_EQ(rho.size(), 1u);
    ASSERT_EQ(rho[0].size(), 2u);
    EXPECT_EQ(Four(rho[0][0]), "86.4564");
    EXPECT_EQ(Four(rho[0][1]), "8.6456");

    // A second point of resistivity 0 has raw depth 0, so nothing is shifted away and with a
    // coefficient of 1 every depth is 3 times its raw depth.
    SectionTable withZero = rho;
    withZero.push_back({0.0, 0.0});
    const SectionTable depth = ComputeDepth(withZero, times, 1.0);
    ASSERT_EQ(depth.size(), 2u);
    EXPECT_EQ(Four(depth[0][0] / 3.0), "26.2297");
    EXPECT_EQ(Four(depth[0][1] / 3.0), "26.2297");
    EXPECT_EQ(depth[1], (std::vector<double>{0.0, 0.0}));
}

TEST(SectionComputationTest, ResistivityFollowsLoopsAndSideSquaredInSinglePrecision) {
    // rho ~ (N A)^(2/3) for each loop: doubling the turns of both loops gives 16^(1/3) times.
    SectionSettings doubled = ExampleLoops();
    doubled.transmitterTurns = 8;
    doubled.receiverTurns = 80;
    const GateTable gates = {{1000.0f}};
    const double base = ComputeResistivity(gates, {100}, 1, ExampleLoops())[0][0];
    EXPECT_NEAR(ComputeResistivity(gates, {100}, 1, doubled)[0][0] / base, std::cbrt(16.0), 1e-12);

    // A side typed as 0.1 is squared as a float: 0.1f * 0.1f, not 0.01.
    EXPECT_EQ(LoopArea(0.1f), static_cast<double>(0.1f * 0.1f));
    EXPECT_NE(LoopArea(0.1f), 0.1 * 0.1);
    EXPECT_EQ(LoopArea(2.0f), 4.0);
}

TEST(SectionComputationTest, ResistivityUsesOnlyTheFirstGateCountColumns) {
    const GateTable gates = {{1000.0f, 100.0f, 5.0f}, {1000.0f, 100.0f, 5.0f}};
    const SectionTable rho = ComputeResistivity(gates, {100, 1000, 3000, 4000}, 2, ExampleLoops());
    ASSERT_EQ(rho.size(), 2u);
    for (const auto& row : rho) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(Four(row[0]), "86.4564");
        EXPECT_EQ(Four(row[1]), "8.6456");
    }
}

// ---------------------------------------------------------------------------------------------
// Depth shift and stretch

TEST(SectionComputationTest, DepthIsShiftedToTheShallowestAndStretched) {
    const std::vector<int32_t> times = {100, 400};
    // Raw depths 10, 30 / 20, 50.
    const SectionTable rho = {
        {ResistivityForDepth(10, 100), ResistivityForDepth(30, 400)},
        {ResistivityForDepth(20, 100), ResistivityForDepth(50, 400)},
    };
    struct Case {
        double coefficient;
        std::vector<std::vector<double>> expected;
    };
    const Case cases[] = {
        {2.0, {{0, 120}, {60, 240}}},
        {0.5, {{0, 30}, {15, 60}}},
        {0.0, {{0, 0}, {0, 0}}},
        {-1.0, {{0, -60}, {-30, -120}}},
    };
    for (const auto& c : cases) {
        const SectionTable depth = ComputeDepth(rho, times, c.coefficient);
        ASSERT_EQ(depth.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_EQ(depth[i].size(), 2u);
            for (size_t j = 0; j < 2; ++j) {
                EXPECT_NEAR(depth[i][j], c.expected[i][j], 1e-9)
                    << "coefficient " << c.coefficient << " at " << i << "," << j;
            }
        }
    }
}

TEST(SectionComputationTest, DepthSearchStartsAtOneMillion) {
    // Raw depths 2e6 and 3e6: the shift subtracts 1e6, not the true minimum 2e6.
    const SectionTable rho = {{ResistivityForDepth(2e6, 1)}, {ResistivityForDepth(3e6, 1)}};
    const SectionTable depth = ComputeDepth(rho, {1}, 1.0);
    EXPECT_NEAR(depth[0][0], 3e6, 1e-3);
    EXPECT_NEAR(depth[1][0], 6e6, 1e-3);
}

TEST(SectionComputationTest, UndefinedDepthNeverBecomesTheShallowest) {
    // A negative resistivity has no square root; the other depths shift by their own minimum.
    const SectionTable rho = {{-5.0, ResistivityForDepth(10, 100), ResistivityForDepth(20, 100)}};
    const SectionTable depth = ComputeDepth(rho, {100, 100, 100}, 2.0);
    EXPECT_TRUE(std::isnan(depth[0][0]));
    EXPECT_NEAR(depth[0][1], 0.0, 1e-9);
    EXPECT_NEAR(depth[0][2], 60.0, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Fan end equalisation

TEST(SectionComputationTest, FanEndsScaleTheShallowerEndRowOnly) {
    struct Case {
        const char* what;
        SectionTable depth;
        SectionTable expected;
    };
    const Case cases[] = {
        {"last end deeper: row 0 scaled by b/a",
         {{1, 4, 2}, {7, 7, 7}, {3, 8, 6}},
         {{2, 8, 4}, {7, 7, 7}, {3, 8, 6}}},
        {"first end deeper: last row scaled by a/b",
         {{3, 9, 6}, {1, 1, 1}, {3, 1.5, 0}},
         {{3, 9, 6}, {1, 1, 1}, {9, 4.5, 0}}},
        {"equal ends: last row times 1", {{0, 4}, {4, 2}}, {{0, 4}, {4, 2}}},
        {"first end at 1: skipped", {{0, 1}, {5, 10}}, {{0, 1}, {5, 10}}},
        {"last end at 1: skipped", {{5, 10}, {1, 0.5}}, {{5, 10}, {1, 0.5}}},
        {"negative depths: skipped", {{0, -4}, {-6, -8}}, {{0, -4}, {-6, -8}}},
        {"one point", {{0, 3, 12}}, {{0, 3, 12}}},
    };
    for (const auto& c : cases) {
        SectionTable depth = c.depth;
        EqualiseFanEnds(depth);
        EXPECT_EQ(depth, c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation and scaling

TEST(SectionComputationTest, NormalisationMapsSmallestTo10AndLargestTo95) {
    SectionTable rho = {{4, 2}, {6, 10}};
    NormaliseResistivity(rho);
    EXPECT_EQ(rho, (SectionTable{{31.25, 10}, {52.5, 95}}));

    // One point: the row alone spans 10..95, and the search starts at [0][0] even when that is
    // the largest value.
    SectionTable one = {{100, 20, 60}};
    NormaliseResistivity(one);
    EXPECT_EQ(one, (SectionTable{{95, 10, 52.5}}));
}

TEST(SectionComputationTest, ScaleValuesIgnoresMissingArrayAndEmptyCounts) {
    std::vector<double> v = {1, 2, 3};
    ScaleValues(nullptr, 3, 2.0);
    ScaleValues(v.data(), 0, 2.0);
    ScaleValues(v.data(), -1, 2.0);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
    ScaleValues(v.data(), 2, -0.5);
    EXPECT_EQ(v, (std::vector<double>{-0.5, -1, 3}));
}

// ---------------------------------------------------------------------------------------------
// What keeps an export from writing non-numbers

TEST(SectionComputationTest, SectionProblemRefusesUnusableGateValuesAndFlatTables) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SectionTable varied = {{1, 2}, {3, 4}};
    struct Case {
        const char* what;
        GateTable gates;
        int32_t gateCount;
        SectionTable rho;
        bool refused;
    };
    const Case cases[] = {
        {"usable", {{10, 5}, {8, 2}}, 2, varied, false},
        {"gate value 0", {{10, 0}, {8, 2}}, 2, varied, true},
        {"negative gate value", {{10, 5}, {-8, 2}}, 2, varied, true},
        {"infinite gate value", {{10, inf}, {8, 2}}, 2, varied, true},
        {"undefined gate value", {{10, 5}, {nan, 2}}, 2, varied, true},
        {"bad value beyond the gate count", {{10, 5, 0}, {8, 2, -1}}, 2, varied, false},
        {"every resistivity equal", {{10, 5}, {8, 2}}, 2, {{7, 7}, {7, 7}}, true},
        {"one point, equal gates", {{10, 5}}, 2, {{3, 3}}, true},
        {"infinite resistivity", {{10, 5}, {8, 2}}, 2, {{1, 2}, {3, HUGE_VAL}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SectionProblem(c.gates, c.gateCount, c.rho).empty(), !c.refused) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The formula against the physics of a simulated survey

// A noise-free line over a half-space whose normalised curves are sampled at gate times where
// the decay stands far above the record's late level. The late-time formula with 632000 reads
// 1000 x the model resistivity. The point current is truncated to whole amperes, so the
// simulated current lies just above a whole number and is large enough that the truncation
// costs well under 1 %.
class SimulatedHalfSpaceTest : public ::testing::Test {
protected:
    static constexpr int kPoints = 11;
    const std::vector<int32_t> gateTimes = {200, 400, 700, 1000, 1500, 2000};

    static SimulationOptions Options(double background, double zone) {
        SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = kPoints;
        o.measurements = 2;
        o.sampleInterval = 10;
        o.zeroIndex = 100;
        o.recordLength = 2100; // to 20000 us
        o.current = 100.3;
        o.backgroundResistivity = background;
        o.zoneResistivity = zone;
        o.zoneStart = 0.4;
        o.zoneEnd = 0.6;
        o.noise = 0.0;
        o.baseline = 0.0;
        return o;
    }

    // The resistivity of every point at every gate; `clear` marks the gate values that stand at
    // least 50 times above the curve's last sample.
    SectionTable Resistivity(const SimulationOptions& o) {
        SurveyStore store;
        SimulateSurvey(o, store);
        EXPECT_EQ(store.lineCount(), 1);
        GateTable gates;
        clear.clear();
        for (const auto& point : store.lines.front()->points) {
            ComputePointCurve(*point);
            EXPECT_NEAR(point->peakCurrent, 100, 1);
            const std::vector<float>& curve = point->curve->values;
            std::vector<float> row;
            std::vector<bool> rowClear;
            for (int32_t t : gateTimes) {
                const float v =
                    curve[static_cast<size_t>(point->zeroIndex + t / point->sampleInterval)];
                row.push_back(v);
                rowClear.push_back(v >= 50.0f * curve.back());
            }
            gates.push_back(row);
            clear.push_back(rowClear);
        }
        SectionSettings loops;
        loops.transmitterArea = LoopArea(static_cast<float>(o.loops.transmitterSide));
        loops.transmitterTurns = o.loops.transmitterTurns;
        loops.receiverArea = LoopArea(static_cast<float>(o.loops.receiverSide));
        loops.receiverTurns = o.loops.receiverTurns;
        return ComputeResistivity(gates, gateTimes, static_cast<int32_t>(gateTimes.size()), loops);
    }

    std::vector<std::vector<bool>> clear;
};

TEST_F(SimulatedHalfSpaceTest, HalfSpaceReadsAThousandTimesItsResistivity) {
    for (double rho : {1.0, 5.0, 20.0, 100.0}) {
        const SectionTable table = Resistivity(Options(rho, rho));
        ASSERT_EQ(table.size(), static_cast<size_t>(kPoints));
        for (size_t i = 0; i < table.size(); ++i) {
            int checked = 0;
            for (size_t j = 0; j < gateTimes.size(); ++j) {
                if (clear[i][j]) {
                    ++checked;
                    EXPECT_NEAR(table[i][j] / (1000.0 * rho), 1.0, 0.03)
                        << "rho " << rho << ", point " << i << ", " << gateTimes[j] << " us";
                }
            }
            EXPECT_GE(checked, 4) << "rho " << rho << ", point " << i;
        }
    }
}

TEST_F(SimulatedHalfSpaceTest, ConductiveZoneReadsLowerAcrossIt) {
    // Points 4, 5 and 6 of 0..10 lie in the zone (fractions 0.4 to 0.6).
    const SectionTable table = Resistivity(Options(20.0, 4.0));
    ASSERT_EQ(table.size(), static_cast<size_t>(kPoints));
    for (size_t j = 0; j < gateTimes.size(); ++j) {
        for (size_t i = 0; i < table.size(); ++i) {
            ASSERT_TRUE(clear[i][j]) << "point " << i << ", " << gateTimes[j] << " us";
            const bool inZone = i >= 4 && i <= 6;
            EXPECT_NEAR(table[i][j] / (inZone ? 4000.0 : 20000.0), 1.0, 0.03)
                << "point " << i << ", " << gateTimes[j] << " us";
        }
        EXPECT_LT(table[4][j], table[3][j]);
        EXPECT_LT(table[6][j], table[7][j]);
    }
}

} // namespace
} // namespace orvex
