// The survey simulator: the half-space response it is built on, the physics check against the
// program's own apparent-resistivity formula, the survey it lays out, and the project it writes.
#include "simulation/SurveySimulator.h"

#include "FakeUi.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "physics/LayeredResponse.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::TempDir;

constexpr double kPi = std::numbers::pi;
constexpr double kMu0 = 4e-7 * kPi;

// ---------------------------------------------------------------------------------------------
// Reference values in extended precision

// 3 erf(x) - (2/sqrt(pi)) x (3 + 2x^2) exp(-x^2), Ward and Hohmann's bracket, in long double.
long double ClosedFormLong(long double x) {
    const long double twoOverRootPi = 2.0L / std::sqrt(3.14159265358979323846264338327950288L);
    return 3.0L * std::erf(x) - twoOverRootPi * x * (3.0L + 2.0L * x * x) * std::exp(-x * x);
}

// The same bracket by its Taylor series, in long double: accurate at small x where the closed
// form cancels.
long double SeriesLong(long double x) {
    const long double twoOverRootPi = 2.0L / std::sqrt(3.14159265358979323846264338327950288L);
    long double sum = 0.0L, power = x * x * x * x * x, factorial = 2.0L;
    for (int n = 2; n < 60; ++n) {
        const long double term = 4.0L * n * (n - 1) * power / (factorial * (2 * n + 1));
        sum += (n % 2 == 0) ? term : -term;
        power *= x * x;
        factorial *= n + 1;
    }
    return twoOverRootPi * sum;
}

// The same bracket in double by the closed form, as the simulator would compute it without
// its series.
double ClosedFormDouble(double x) {
    return 3.0 * std::erf(x) - 2.0 / std::sqrt(kPi) * x * (3.0 + 2.0 * x * x) * std::exp(-x * x);
}

// The time (s) at which theta * a equals x on a half-space of resistivity rho:
// theta = sqrt(mu0 sigma / (4 t)).
double TimeForX(double x, double rho, double a) {
    return kMu0 / rho * a * a / (4.0 * x * x);
}

// dB/dt for 1 A (T/s) from the bracket: F(theta a) / (sigma a^3).
long double ReferenceResponse(double t, double rho, double a) {
    const long double sigma = 1.0L / rho;
    const long double x = std::sqrt(static_cast<long double>(kMu0) * sigma / (4.0L * t)) *
                          static_cast<long double>(a);
    const long double f = x < 1.0L ? SeriesLong(x) : ClosedFormLong(x);
    return f / (sigma * a * a * a);
}

double RelativeDifference(long double a, long double b) {
    return static_cast<double>(std::fabs(a - b) / std::fabs(b));
}

// ---------------------------------------------------------------------------------------------
// Half-space response

TEST(HalfSpaceResponse, SeriesAndClosedFormAgreeWhereTheyMeet) {
    const double rho = 1.0, a = 1.0;
    const double below = HalfSpaceStepOffResponse(TimeForX(0.5 - 1e-12, rho, a), rho, a);
    const double above = HalfSpaceStepOffResponse(TimeForX(0.5 + 1e-12, rho, a), rho, a);
    EXPECT_LT(RelativeDifference(below, above), 1e-10) << below << " vs " << above;
    // Each branch, on its own side of the seam, against the extended-precision bracket.
    for (double x : {0.45, 0.49, 0.499999, 0.5 - 1e-12, 0.5, 0.5 + 1e-12, 0.500001, 0.51, 0.55}) {
        const double t = TimeForX(x, rho, a);
        EXPECT_LT(
            RelativeDifference(HalfSpaceStepOffResponse(t, rho, a), ReferenceResponse(t, rho, a)),
            1e-12)
            << "x = " << x;
        // Near the seam both forms are good in double: the series and the closed form agree.
        EXPECT_LT(RelativeDifference(ClosedFormDouble(x), SeriesLong(x)), 1e-10) << "x = " << x;
    }
}

TEST(HalfSpaceResponse, AccurateOverTheWholeDecay) {
    // From early time (theta a large) to very late time (theta a tiny), for a few models.
    for (double rho : {0.5, 8.0, 60.0, 2000.0}) {
        for (double a : {0.5641895835, 2.0, 25.0}) {
            for (double x : {1e-3, 0.01, 0.05, 0.2, 0.4999, 0.5, 0.8, 1.5, 3.0, 6.0}) {
                const double t = TimeForX(x, rho, a);
                const double got = HalfSpaceStepOffResponse(t, rho, a);
                ASSERT_TRUE(std::isfinite(got) && got > 0)
                    << "rho " << rho << " a " << a << " x " << x;
                EXPECT_LT(RelativeDifference(got, ReferenceResponse(t, rho, a)), 1e-12)
                    << "rho " << rho << " a " << a << " x " << x;
            }
        }
    }
}

TEST(HalfSpaceResponse, TheClosedFormAloneWouldLoseItsDigitsAtLateTime) {
    // Why the simulator switches to the series: at theta a = 0.01 the double closed form is
    // off by far more than the series branch is.
    const double x = 0.01;
    const double closedError = RelativeDifference(ClosedFormDouble(x), SeriesLong(x));
    EXPECT_GT(closedError, 1e-9);
    const double rho = 1.0, a = 1.0, t = TimeForX(x, rho, a);
    EXPECT_LT(RelativeDifference(HalfSpaceStepOffResponse(t, rho, a), ReferenceResponse(t, rho, a)),
              1e-13);
}

TEST(HalfSpaceResponse, EarlyTimeTendsToThreeRhoOverACubed) {
    // Ward and Hohmann: at early time dh/dt -> -3 I / (mu0 sigma a^3), so dB/dt -> 3 rho / a^3.
    for (double rho : {1.0, 100.0}) {
        for (double a : {0.5, 3.0}) {
            const double t = TimeForX(8.0, rho, a);
            EXPECT_NEAR(HalfSpaceStepOffResponse(t, rho, a) / (3.0 * rho / (a * a * a)), 1.0,
                        1e-12);
        }
    }
}

// dB/dt ~ I sigma^(3/2) mu0^(5/2) a^2 / (20 pi^(1/2) t^(5/2)) at late time, I = 1 A.
double LateTimeAsymptote(double t, double rho, double a) {
    const double sigma = 1.0 / rho;
    return std::pow(sigma, 1.5) * std::pow(kMu0, 2.5) * a * a /
           (20.0 * std::sqrt(kPi) * std::pow(t, 2.5));
}

TEST(HalfSpaceResponse, LateTimeAsymptoteHolds) {
    for (double rho : {1.0, 8.0, 60.0, 500.0}) {
        for (double a : {0.5641895835, 10.0}) {
            double previous = 1.0;
            for (double x : {0.1, 0.03, 0.01, 0.003}) {
                const double t = TimeForX(x, rho, a);
                const double ratio =
                    HalfSpaceStepOffResponse(t, rho, a) / LateTimeAsymptote(t, rho, a);
                const double deviation = ratio - 1.0;
                // The next term of the series: the ratio is 1 - (5/7) x^2 + ...
                EXPECT_NEAR(deviation, -5.0 / 7.0 * x * x, 0.1 * 5.0 / 7.0 * x * x)
                    << "rho " << rho << " a " << a << " x " << x;
                EXPECT_LT(std::fabs(deviation), previous) << "the asymptote gets better later";
                previous = std::fabs(deviation);
            }
        }
    }
    // In the units the survey uses: rho = 60 ohm m, a 1 m x 1 m loop, 1 ms after turn-off.
    const double a = std::sqrt(1.0 / kPi);
    EXPECT_NEAR(HalfSpaceStepOffResponse(1e-3, 60.0, a) / LateTimeAsymptote(1e-3, 60.0, a), 1.0,
                1e-3);
}

// ---------------------------------------------------------------------------------------------
// The apparent resistivity of the section exports, applied to the simulated voltage

// resistivity = 632000 x (Ntx x Atx)^(2/3) x (Nrx x Arx)^(2/3) x V^(-2/3) x t^(-5/3),
// V in uV/A, t in us, areas in m^2.
double ProgramApparentResistivity(double normalisedVoltage, double timeUs,
                                  const LoopSettings& loops) {
    const double txMoment = loops.transmitterTurns * loops.transmitterSide * loops.transmitterSide;
    const double rxMoment = loops.receiverTurns * loops.receiverSide * loops.receiverSide;
    return 632000.0 * std::pow(txMoment, 2.0 / 3.0) * std::pow(rxMoment, 2.0 / 3.0) *
           std::pow(normalisedVoltage, -2.0 / 3.0) * std::pow(timeUs, -5.0 / 3.0);
}

// The formula's constant with uV/A and us is 1000 times the SI late-time one, so the voltage the
// loop itself sees (gain 1) gives 1000 times the model's resistivity.
TEST(SimulatedVoltage, ProgramsApparentResistivityIsAThousandTimesTheModel) {
    const LoopSettings defaults;
    const double gain = 1.0;
    for (double rho : {2.0, 8.0, 60.0, 300.0, 1500.0}) {
        for (double tUs : {200.0, 1000.0, 5000.0, 20000.0}) {
            const double v = SimulatedNormalisedVoltage(tUs, rho, defaults, gain);
            ASSERT_GT(v, 0.0);
            EXPECT_NEAR(ProgramApparentResistivity(v, tUs, defaults) / (1000.0 * rho), 1.0, 0.01)
                << rho << " ohm m at " << tUs << " us";
        }
    }
}

TEST(SimulatedVoltage, HoldsForOtherLoops) {
    const double gain = 1.0;
    LoopSettings big;
    big.transmitterSide = 3.0;
    big.transmitterTurns = 2;
    big.receiverSide = 0.5;
    big.receiverTurns = 100;
    for (double rho : {5.0, 50.0, 500.0}) {
        for (double tUs : {500.0, 2000.0, 10000.0}) {
            const double v = SimulatedNormalisedVoltage(tUs, rho, big, gain);
            EXPECT_NEAR(ProgramApparentResistivity(v, tUs, big) / (1000.0 * rho), 1.0, 0.01)
                << rho << " ohm m at " << tUs << " us";
        }
    }
}

TEST(SimulatedVoltage, IsTheReceiverVoltageOfTheHalfSpace) {
    // uV per A: turns of both loops x receiver area x dB/dt of a circular loop of the
    // transmitter's area x 1e6 x gain.
    LoopSettings loops;
    loops.transmitterSide = 2.0;
    loops.transmitterTurns = 3;
    loops.receiverSide = 1.5;
    loops.receiverTurns = 20;
    const double a = std::sqrt(4.0 / kPi);
    const double t = 800.0;
    const double expected = 3 * 20 * 2.25 * HalfSpaceStepOffResponse(t * 1e-6, 25.0, a) * 1e6 * 7.0;
    EXPECT_NEAR(SimulatedNormalisedVoltage(t, 25.0, loops, 7.0) / expected, 1.0, 1e-12);
    // A conductive ground gives the larger late-time voltage.
    EXPECT_GT(SimulatedNormalisedVoltage(t, 5.0, loops, 7.0),
              SimulatedNormalisedVoltage(t, 50.0, loops, 7.0));
}

// ---------------------------------------------------------------------------------------------
// The simulated survey

TEST(SimulateSurvey, HasTheAskedLinesPointsAndMeasurements) {
    SimulationOptions o;
    o.lineCount = 3;
    o.firstLine = 4;
    o.pointsPerLine = 7;
    o.firstPoint = 100;
    o.pointStep = 5;
    o.measurements = 2;
    o.recordLength = 800;
    o.currentCount = 500;
    o.currentOffset = 250;
    ASSERT_EQ(ValidateSimulation(o), "");
    SurveyStore store;
    SimulateSurvey(o, store);
    ASSERT_EQ(store.lineCount(), 3);
    for (int l = 0; l < 3; ++l) {
        const SurveyLine& line = *store.lines[l];
        EXPECT_EQ(line.lineNumber, 4 + l);
        ASSERT_EQ(line.pointCount(), 7);
        for (int k = 0; k < 7; ++k) {
            const SurveyPoint& p = *line.points[k];
            EXPECT_EQ(p.pointNumber, 100 + 5 * k);
            EXPECT_EQ(p.sampleInterval, o.sampleInterval);
            EXPECT_EQ(p.zeroIndex, o.zeroIndex);
            EXPECT_EQ(p.currentOffset, 250);
            EXPECT_EQ(p.currentLength, o.currentLength);
            EXPECT_EQ(p.recordLength, 800);
            ASSERT_EQ(p.measurementCount(), 2);
            for (int m = 0; m < 2; ++m) {
                const Measurement& ms = *p.measurements[m];
                EXPECT_EQ(ms.index, m + 1);
                EXPECT_EQ(ms.currentCount, 500);
                EXPECT_EQ(ms.voltageCount, 800);
                ASSERT_EQ(ms.current1.size(), 500u);
                ASSERT_EQ(ms.voltage2.size(), 800u);
            }
        }
    }
}

TEST(SimulateSurvey, PointNumbersHaveGaps) {
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 8;
    o.firstPoint = 1;
    o.gapEvery = 3;
    o.measurements = 1;
    o.recordLength = 600;
    SurveyStore store;
    SimulateSurvey(o, store);
    for (const auto& line : store.lines) {
        std::vector<int> numbers;
        for (const auto& p : line->points) {
            numbers.push_back(p->pointNumber);
        }
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10}));
    }
    o.pointStep = -2;
    o.firstPoint = 40;
    o.gapEvery = 2;
    SurveyStore down;
    SimulateSurvey(o, down);
    std::vector<int> numbers;
    for (const auto& p : down.lines[0]->points) {
        numbers.push_back(p->pointNumber);
    }
    EXPECT_EQ(numbers, (std::vector<int>{40, 38, 34, 32, 28, 26, 22, 20}));
}

TEST(SimulateSurvey, RecordsLookLikeTheInstruments) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 1;
    o.measurements = 1;
    o.noise = 0.0;
    o.recordLength = 1000;
    SurveyStore store;
    SimulateSurvey(o, store);
    const Measurement& m = *store.lines[0]->points[0]->measurements[0];
    // Bipolar current: on before the ramp, off after currentOffset, opposite signs.
    EXPECT_NEAR(m.current1[10], o.current, 0.05 * o.current);
    EXPECT_NEAR(m.current2[10], -m.current1[10], 1e-6);
    EXPECT_EQ(m.current1[o.currentOffset + 1], 0.0f);
    EXPECT_EQ(m.current1.back(), 0.0f);
    EXPECT_NEAR(CurrentAmplitude(m.current1.data(), m.current2.data(), m.currentCount),
                m.current1[10], 1e-4);
    // Voltages of opposite polarity about a common baseline, decaying after time zero.
    const int z = o.zeroIndex;
    const float base = (m.voltage1[0] + m.voltage2[0]) / 2;
    EXPECT_NEAR(base, o.baseline, 0.5 * o.baseline);
    for (int i : {z + 10, z + 100, z + 500}) {
        EXPECT_GT(m.voltage1[i] - base, 0.0f) << i;
        EXPECT_NEAR(m.voltage2[i] - base, -(m.voltage1[i] - base), 1e-3) << i;
    }
    EXPECT_GT(m.voltage1[z + 10], m.voltage1[z + 100]);
    EXPECT_GT(m.voltage1[z + 100], m.voltage1[z + 500]);
}

// With a layered earth every point records the earth's response after the current's ramp; the
// measurements' spread is the noise asked for.
TEST(SimulateSurvey, ALayeredEarthGivesItsResponseAfterTheRampAndTheNoiseAskedFor) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 2;
    o.measurements = 1;
    o.noise = 0.0;
    o.gain = 3.0;
    o.earth = LayeredEarth{{kAir, 80.0, 5.0}, {0.0, 30.0}};
    SurveyStore clean;
    SimulateSurvey(o, clean);
    std::vector<double> times;
    std::vector<int> samples = {o.zeroIndex + 1, o.zeroIndex + 10, o.zeroIndex + 100,
                                o.zeroIndex + 1000};
    for (int i : samples) {
        times.push_back((i - o.zeroIndex) * o.sampleInterval);
    }
    const auto expected = ComputeLayeredResponse(*o.earth, o.loops, times, o.rampTime, false);
    for (const auto& point : clean.lines[0]->points) {
        const Measurement& m = *point->measurements[0];
        for (size_t k = 0; k < samples.size(); ++k) {
            const double v = (m.voltage1[samples[k]] - m.voltage2[samples[k]]) / 2.0;
            EXPECT_NEAR(v / m.current1[10] / o.gain / expected.values[k], 1.0, 1e-4) << times[k];
        }
    }

    o.pointsPerLine = 1;
    o.measurements = 40;
    o.noise = 1e-3;
    SurveyStore noisy;
    SimulateSurvey(o, noisy);
    // At a late sample, across the measurements, after the baseline each has.
    const int late = o.recordLength - 1;
    double sum = 0.0, sumSquares = 0.0;
    for (const auto& m : noisy.lines[0]->points[0]->measurements) {
        const double v = m->voltage1[late] - m->voltage1[0];
        sum += v;
        sumSquares += v * v;
    }
    const double n = o.measurements;
    const double spread = std::sqrt((sumSquares - sum * sum / n) / (n - 1));
    // The difference of two samples of noise has sqrt(2) times its spread; 40 measurements
    // know a spread within about 11 %.
    EXPECT_NEAR(spread / (std::sqrt(2.0) * o.noise), 1.0, 0.35);
}

TEST(SimulateSurvey, SameSeedSameSurveyOtherSeedOther) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 3;
    o.recordLength = 600;
    o.seed = 11;
    SurveyStore a, b, c;
    SimulateSurvey(o, a);
    SimulateSurvey(o, b);
    o.seed = 12;
    SimulateSurvey(o, c);
    const Measurement& ma = *a.lines[0]->points[2]->measurements[1];
    const Measurement& mb = *b.lines[0]->points[2]->measurements[1];
    const Measurement& mc = *c.lines[0]->points[2]->measurements[1];
    EXPECT_EQ(ma.voltage1, mb.voltage1);
    EXPECT_EQ(ma.current2, mb.current2);
    EXPECT_NE(ma.voltage1, mc.voltage1);
}

// The project of `o` written into `dir` and loaded as the program loads it.
std::unique_ptr<ProjectDocument> WriteAndLoad(const TempDir& dir, const SimulationOptions& o,
                                              FakeUi& ui) {
    SurveyStore store;
    SimulateSurvey(o, store);
    const fs::path project = dir / "sim.prj";
    EXPECT_EQ(WriteSimulatedProject(project, store, o), "");
    auto doc = std::make_unique<ProjectDocument>(ui);
    EXPECT_EQ(doc->OpenProjectFile(project), JobResult::Done);
    return doc;
}

TEST(SimulateSurvey, ConductiveZoneShowsAsLargerLateTimeVoltage) {
    TempDir dir;
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 11; // positions 4, 5 and 6 lie in the zone 0.4 ... 0.6
    o.measurements = 2;
    o.recordLength = 1500;
    o.backgroundResistivity = 60.0;
    o.zoneResistivity = 8.0;
    FakeUi ui;
    auto doc = WriteAndLoad(dir, o, ui);
    ASSERT_TRUE(ui.messages.empty());
    const int gate = o.zeroIndex + 100; // 1000 us after turn-off
    for (const auto& line : doc->store.lines) {
        ASSERT_EQ(line->pointCount(), 11);
        std::vector<float> zone, background;
        for (int k = 0; k < 11; ++k) {
            SurveyPoint& p = *line->points[k];
            ComputePointCurve(p);
            ASSERT_TRUE(p.curve);
            (k >= 4 && k <= 6 ? zone : background).push_back(p.curve->values[gate]);
        }
        const float zoneLow = *std::min_element(zone.begin(), zone.end());
        const float backgroundHigh = *std::max_element(background.begin(), background.end());
        // (60 / 8)^(3/2) = 20.5 at late time; allow for the whole-ampere current of the curve.
        EXPECT_GT(zoneLow, 10.0f * backgroundHigh) << "line " << line->lineNumber << ": zone "
                                                   << zoneLow << ", background " << backgroundHigh;
    }
    // And the other way round: a resistive zone gives the smaller voltage.
    TempDir dir2;
    o.zoneResistivity = 600.0;
    FakeUi ui2;
    auto resistive = WriteAndLoad(dir2, o, ui2);
    SurveyPoint& inZone = *resistive->store.lines[0]->points[5];
    SurveyPoint& outside = *resistive->store.lines[0]->points[1];
    ComputePointCurve(inZone);
    ComputePointCurve(outside);
    EXPECT_LT(inZone.curve->values[gate], outside.curve->values[gate]);
}

TEST(SimulateSurvey, LoadedRecordsGiveTheModelResistivityBack) {
    // End to end: simulate, write, load as the program does, take a measurement's normalised
    // voltage at a few gates and apply the program's formula.
    TempDir dir;
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 11;
    o.measurements = 1;
    o.recordLength = 2000;
    FakeUi ui;
    auto doc = WriteAndLoad(dir, o, ui);
    ASSERT_TRUE(ui.messages.empty());
    for (int k : {0, 5}) {
        const double rho = k == 5 ? o.zoneResistivity : o.backgroundResistivity;
        const SurveyPoint& p = *doc->store.lines[0]->points[k];
        const Measurement& m = *p.measurements[0];
        for (int gate : {30, 50, 100}) {
            const int i = p.zeroIndex + gate;
            const double tUs = gate * p.sampleInterval;
            const double v = MeasurementNormalisedVoltage(m, i);
            EXPECT_NEAR(ProgramApparentResistivity(v, tUs, o.loops) / (1000.0 * rho), 1.0, 0.01)
                << "point " << p.pointNumber << " at " << tUs << " us";
        }
    }
}

TEST(WriteSimulatedProject, LoadsWithoutMessagesAndWithTheSimulatedCurrent) {
    TempDir dir;
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 5;
    o.gapEvery = 2;
    o.measurements = 3;
    o.recordLength = 1200;
    o.current = 12.5;
    SurveyStore simulated;
    SimulateSurvey(o, simulated);
    const fs::path project = dir / "written.prj";
    ASSERT_EQ(WriteSimulatedProject(project, simulated, o), "");
    EXPECT_TRUE(fs::is_regular_file(project));
    EXPECT_TRUE(fs::is_regular_file(dir / "written" / "0002_0004.dat"));

    FakeUi ui;
    ProjectDocument doc(ui);
    ASSERT_EQ(doc.OpenProjectFile(project), JobResult::Done);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    EXPECT_EQ(doc.scrambleTables, o.tables);
    EXPECT_EQ(doc.sampleInterval, o.sampleInterval);
    ASSERT_EQ(doc.store.lineCount(), 2);
    for (size_t l = 0; l < 2; ++l) {
        const SurveyLine& line = *doc.store.lines[l];
        const SurveyLine& sim = *simulated.lines[l];
        EXPECT_EQ(line.lineNumber, sim.lineNumber);
        ASSERT_EQ(line.pointCount(), 5);
        for (size_t k = 0; k < 5; ++k) {
            const SurveyPoint& p = *line.points[k];
            const SurveyPoint& s = *sim.points[k];
            EXPECT_EQ(p.pointNumber, s.pointNumber);
            EXPECT_EQ(p.zeroIndex, s.zeroIndex);
            EXPECT_EQ(p.recordLength, s.recordLength);
            ASSERT_EQ(p.measurementCount(), 3);
            for (size_t m = 0; m < 3; ++m) {
                const Measurement& ms = *p.measurements[m];
                EXPECT_EQ(ms.index, static_cast<int32_t>(m + 1));
                EXPECT_NEAR(ms.currentAmplitude, o.current, 0.05 * o.current);
                // Through the file in milliamperes and back.
                EXPECT_NEAR(ms.currentAmplitude, s.measurements[m]->currentAmplitude,
                            1e-5 * o.current);
                EXPECT_EQ(ms.current1.size(), s.measurements[m]->current1.size());
            }
        }
    }
}

TEST(WriteSimulatedProject, ScrambledProjectLoadsTheSame) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 3;
    o.measurements = 2;
    o.recordLength = 700;
    o.seed = 5;
    o.tables.table1 = {1, 2, 3, 4, 5, 6, 7, 8};
    o.tables.table2 = {0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10};
    TempDir plainDir, scrambledDir;
    FakeUi plainUi, scrambledUi;
    auto plain = WriteAndLoad(plainDir, o, plainUi);
    o.scramble = true;
    auto scrambled = WriteAndLoad(scrambledDir, o, scrambledUi);
    EXPECT_TRUE(scrambledUi.messages.empty());
    EXPECT_EQ(scrambled->scrambleTables, o.tables);
    const auto plainFile = test::ReadBytes(plainDir / "sim" / "0001_0002.dat");
    const auto scrambledFile = test::ReadBytes(scrambledDir / "sim" / "0001_0002.dat");
    ASSERT_EQ(plainFile.size(), scrambledFile.size());
    EXPECT_EQ(plainFile[8], 0);
    EXPECT_NE(scrambledFile[8], 0);
    EXPECT_NE(plainFile, scrambledFile);
    for (size_t k = 0; k < 3; ++k) {
        for (size_t m = 0; m < 2; ++m) {
            const Measurement& a = *plain->store.lines[0]->points[k]->measurements[m];
            const Measurement& b = *scrambled->store.lines[0]->points[k]->measurements[m];
            EXPECT_EQ(a.current1, b.current1);
            EXPECT_EQ(a.voltage2, b.voltage2);
            EXPECT_EQ(a.currentAmplitude, b.currentAmplitude);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Options

TEST(ValidateSimulation, AcceptsTheDefaultsAndEdges) {
    EXPECT_EQ(ValidateSimulation(SimulationOptions{}), "");
    const std::vector<std::pair<const char*, std::function<void(SimulationOptions&)>>> good = {
        {"no lines", [](SimulationOptions& o) { o.lineCount = 0; }},
        {"no points", [](SimulationOptions& o) { o.pointsPerLine = 0; }},
        {"no noise", [](SimulationOptions& o) { o.noise = 0; }},
        {"no baseline", [](SimulationOptions& o) { o.baseline = 0; }},
        {"no ramp", [](SimulationOptions& o) { o.rampTime = 0; }},
        {"backwards points", [](SimulationOptions& o) { o.pointStep = -1; }},
        {"shortest record",
         [](SimulationOptions& o) {
             o.recordLength = 10;
             o.zeroIndex = 9;
         }},
        {"longest record", [](SimulationOptions& o) { o.recordLength = 15050; }},
        {"shortest current",
         [](SimulationOptions& o) {
             o.currentCount = 2;
             o.currentOffset = 1;
         }},
        {"longest current", [](SimulationOptions& o) { o.currentCount = 1550; }},
        {"given gain", [](SimulationOptions& o) { o.gain = 1.0; }},
    };
    for (const auto& [what, change] : good) {
        SimulationOptions o;
        change(o);
        EXPECT_EQ(ValidateSimulation(o), "") << what;
    }
}

TEST(ValidateSimulation, RejectsBadOptions) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::function<void(SimulationOptions&)> change;
    };
    const std::vector<Case> bad = {
        {"negative lines", [](SimulationOptions& o) { o.lineCount = -1; }},
        {"negative points", [](SimulationOptions& o) { o.pointsPerLine = -3; }},
        {"no measurement", [](SimulationOptions& o) { o.measurements = 0; }},
        {"point step 0", [](SimulationOptions& o) { o.pointStep = 0; }},
        {"negative gap", [](SimulationOptions& o) { o.gapEvery = -1; }},
        {"sample interval 0", [](SimulationOptions& o) { o.sampleInterval = 0; }},
        {"negative sample interval", [](SimulationOptions& o) { o.sampleInterval = -10; }},
        {"record of 9",
         [](SimulationOptions& o) {
             o.recordLength = 9;
             o.zeroIndex = 0;
         }},
        {"record beyond the reader", [](SimulationOptions& o) { o.recordLength = 15051; }},
        {"current of 1",
         [](SimulationOptions& o) {
             o.currentCount = 1;
             o.currentOffset = 0;
         }},
        {"current beyond the reader", [](SimulationOptions& o) { o.currentCount = 1551; }},
        {"zero index negative", [](SimulationOptions& o) { o.zeroIndex = -1; }},
        {"zero index past the record", [](SimulationOptions& o) { o.zeroIndex = o.recordLength; }},
        {"current offset negative", [](SimulationOptions& o) { o.currentOffset = -1; }},
        {"current offset past the record",
         [](SimulationOptions& o) { o.currentOffset = o.currentCount; }},
        {"negative ramp", [](SimulationOptions& o) { o.rampTime = -1; }},
        {"ramp not a number", [=](SimulationOptions& o) { o.rampTime = nan; }},
        {"current 0", [](SimulationOptions& o) { o.current = 0; }},
        {"current not a number", [=](SimulationOptions& o) { o.current = nan; }},
        {"negative gain", [](SimulationOptions& o) { o.gain = -1; }},
        {"transmitter side 0", [](SimulationOptions& o) { o.loops.transmitterSide = 0; }},
        {"receiver side negative", [](SimulationOptions& o) { o.loops.receiverSide = -1; }},
        {"receiver side not a number", [=](SimulationOptions& o) { o.loops.receiverSide = nan; }},
        {"transmitter turns 0", [](SimulationOptions& o) { o.loops.transmitterTurns = 0; }},
        {"receiver turns negative", [](SimulationOptions& o) { o.loops.receiverTurns = -40; }},
        {"background 0", [](SimulationOptions& o) { o.backgroundResistivity = 0; }},
        {"zone negative", [](SimulationOptions& o) { o.zoneResistivity = -8; }},
        {"background not a number", [=](SimulationOptions& o) { o.backgroundResistivity = nan; }},
        {"negative noise", [](SimulationOptions& o) { o.noise = -0.01; }},
        {"noise not a number", [=](SimulationOptions& o) { o.noise = nan; }},
    };
    for (const Case& c : bad) {
        SimulationOptions o;
        c.change(o);
        EXPECT_NE(ValidateSimulation(o), "") << c.what;
    }
}

} // namespace
} // namespace orvex
