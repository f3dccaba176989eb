#include "inversion/SoundingInversion.h"

#include "physics/LayeredResponse.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace orvex {
namespace {

// Gates from 5 us to 5 ms, 5 per decade, after a 20 us ramp.
std::vector<double> Gates() {
    std::vector<double> t;
    for (int i = 0; i <= 15; ++i) {
        t.push_back(5.0 * std::pow(10.0, i / 5.0));
    }
    return t;
}

// The sounding of an earth, with Gaussian noise of this relative size (seeded), and the
// standard error of that noise.
InversionData Synthetic(const LayeredEarth& earth, double noise, unsigned seed = 1) {
    InversionData s;
    s.times = Gates();
    s.rampMicroseconds = 20.0;
    s.values =
        ComputeLayeredResponse(earth, LoopGeometry{}, s.times, s.rampMicroseconds, false).values;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss;
    for (double& v : s.values) {
        const double e = noise * v;
        v += e * gauss(rng);
        s.errors.push_back(e);
    }
    return s;
}

InversionSettings Settings(Space space) {
    InversionSettings s;
    s.space = space;
    s.layers = 25;
    s.relativeError = 0.02;
    return s;
}

// The host: the geometric mean of the model above `depth`.
double Host(const InvertedLine& line, size_t point, double depth) {
    double sum = 0.0;
    int n = 0;
    for (size_t j = 0; j < line.depths.tops.size() && line.depths.tops[j] < depth; ++j) {
        sum += line.points[point].logResistivity[j];
        ++n;
    }
    return std::exp(sum / n);
}

// The conductor's top: the boundary across which the model falls most steeply.
double ConductorTop(const InvertedLine& line, size_t point) {
    const auto& m = line.points[point].logResistivity;
    size_t steepest = 1;
    for (size_t j = 1; j < m.size(); ++j) {
        if (m[j] - m[j - 1] < m[steepest] - m[steepest - 1]) {
            steepest = j;
        }
    }
    return line.depths.tops[steepest];
}

TEST(SoundingInversion, RecoversTheHostAndTheConductorsTop) {
    struct {
        const char* name;
        Space space;
        LayeredEarth earth;
        double host, conductorTop;
    } cases[] = {
        {"slab ahead, whole space", Space::Whole, LayeredEarth{{100.0, 5.0, 100.0}, {30.0, 45.0}},
         100.0, 30.0},
        {"three layers, half-space", Space::Half,
         LayeredEarth{{kAir, 100.0, 10.0, 100.0}, {0.0, 40.0, 60.0}}, 100.0, 40.0},
    };
    for (const auto& c : cases) {
        const InvertedLine line = InvertSoundings({Synthetic(c.earth, 0.0)}, Settings(c.space));
        ASSERT_EQ(line.points.size(), 1u);
        const auto& p = line.points[0];
        ASSERT_EQ(p.logResistivity.size(), 25u) << c.name;
        EXPECT_LT(p.misfit, 1.05) << c.name;
        EXPECT_GT(p.doi, c.conductorTop) << c.name;
        EXPECT_NEAR(Host(line, 0, 0.5 * c.conductorTop) / c.host, 1.0, 0.3) << c.name;
        EXPECT_NEAR(ConductorTop(line, 0) / c.conductorTop, 1.0, 0.15) << c.name;
    }
}

TEST(SoundingInversion, NoisyDataEndNearAMisfitOfOne) {
    const LayeredEarth earth{{100.0, 5.0, 100.0}, {30.0, 45.0}};
    InversionSettings s = Settings(Space::Whole);
    s.relativeError = 0.0; // the gates' own errors only
    for (unsigned seed : {1u, 2u}) {
        const auto line = InvertSoundings({Synthetic(earth, 0.05, seed)}, s);
        EXPECT_NEAR(line.points[0].misfit, 1.0, 0.35) << seed;
    }
}

TEST(SoundingInversion, DepthOfInvestigationGrowsWithTheSignalAndFallsUnderConductiveCover) {
    const LayeredEarth open{{kAir, 100.0}, {0.0}};
    const LayeredEarth covered{{kAir, 5.0, 100.0}, {0.0, 15.0}};
    // Noise-free data with errors of a given size.
    auto doiWithError = [&](const LayeredEarth& earth, double error) {
        InversionData data = Synthetic(earth, 0.0);
        for (size_t i = 0; i < data.values.size(); ++i) {
            data.errors[i] = error * data.values[i];
        }
        InversionSettings s = Settings(Space::Half);
        s.relativeError = 0.0;
        return InvertSoundings({data}, s).points[0].doi;
    };
    const double quiet = doiWithError(open, 0.01), noisy = doiWithError(open, 0.1);
    EXPECT_GT(quiet, 1.2 * noisy);
    EXPECT_LT(doiWithError(covered, 0.03), doiWithError(open, 0.03));
}

TEST(SoundingInversion, TiedNeighboursShowALateralChangeBetweenTheRightPoints) {
    std::vector<InversionData> line;
    for (int q = 0; q < 6; ++q) {
        line.push_back(Synthetic(LayeredEarth::Homogeneous(q < 3 ? 100.0 : 20.0), 0.0));
    }
    InversionSettings s = Settings(Space::Whole);
    s.lateral = 0.3;
    const InvertedLine inverted = InvertSoundings(line, s);
    ASSERT_EQ(inverted.points.size(), 6u);
    const size_t layer = 5; // a few metres ahead of the loop
    size_t largest = 0;
    for (size_t q = 1; q < 6; ++q) {
        const double step = std::fabs(inverted.points[q].logResistivity[layer] -
                                      inverted.points[q - 1].logResistivity[layer]);
        if (step > std::fabs(inverted.points[largest + 1].logResistivity[layer] -
                             inverted.points[largest].logResistivity[layer])) {
            largest = q - 1;
        }
    }
    EXPECT_EQ(largest, 2u);
    EXPECT_NEAR(std::exp(inverted.points[0].logResistivity[layer]) / 100.0, 1.0, 0.3);
    EXPECT_NEAR(std::exp(inverted.points[5].logResistivity[layer]) / 20.0, 1.0, 0.3);
    for (const auto& p : inverted.points) {
        EXPECT_LT(p.misfit, 1.5);
    }
}

// A caller whose cancel answers yes once (at its n-th question) and no after it gets a line
// marked cancelled, whichever question it was: the points left out of the pass it came in must
// not reach the next step.
// The curves have the level of their last sample taken off: at a reference time after the
// gates the values are the response less its value there, which falls steeply at late gates.
TEST(SoundingInversion, DataLessTheirLevelAtAReferenceTimeGiveTheRockBack) {
    const LayeredEarth rock = LayeredEarth::Homogeneous(100.0);
    InversionData data = Synthetic(rock, 0.0);
    data.referenceMicroseconds = 8000.0;
    const double level = ComputeLayeredResponse(rock, LoopGeometry{}, {data.referenceMicroseconds},
                                                data.rampMicroseconds, false)
                             .values[0];
    for (size_t i = 0; i < data.values.size(); ++i) {
        data.values[i] -= level;
        data.errors[i] = 0.02 * data.values[i];
    }
    const InvertedLine line = InvertSoundings({data}, Settings(Space::Whole));
    const InvertedPoint& point = line.points[0];
    EXPECT_LT(point.misfit, 0.5);
    for (size_t j = 0; j < line.depths.tops.size() && line.depths.tops[j] < point.doi; ++j) {
        EXPECT_NEAR(std::exp(point.logResistivity[j]), 100.0, 15.0) << line.depths.tops[j];
    }
}

TEST(SoundingInversion, ACancelAnsweredOnceStopsTheLine) {
    std::vector<InversionData> line;
    for (int q = 0; q < 3; ++q) {
        line.push_back(Synthetic(LayeredEarth::Homogeneous(100.0), 0.0));
    }
    InversionSettings s = Settings(Space::Whole);
    s.layers = 12;
    s.lateral = 0.3;
    int questions = 0;
    ASSERT_FALSE(InvertSoundings(line, s, [&] { return ++questions < 0; }).cancelled);
    // At the first questions and at the last, when the last step's points are being computed.
    for (int question : {0, 1, 2, 3, questions - 4, questions - 3, questions - 2, questions - 1}) {
        int asked = 0;
        const InvertedLine inverted = InvertSoundings(line, s, [&] { return asked++ == question; });
        EXPECT_TRUE(inverted.cancelled) << question << " of " << questions;
    }
}

} // namespace
} // namespace orvex
