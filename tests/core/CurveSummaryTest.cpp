#include "views/CurveSummary.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace orvex {
namespace {

// The placeable points of [from, to) one by one: the first, the last, the first lowest and the
// first highest, as a chart's walk over a pixel column finds them.
CurveSummary::Extremes Walk(const CurveSummary& s, size_t from, size_t to, bool logX, bool logY) {
    CurveSummary::Extremes e;
    for (size_t i = from; i < to; ++i) {
        if (!s.Placeable(i, logX, logY)) {
            continue;
        }
        if (e.first == CurveSummary::kNone) {
            e.first = e.low = e.high = i;
        } else if (s.Y(i) < s.Y(e.low)) {
            e.low = i;
        } else if (s.Y(i) > s.Y(e.high)) {
            e.high = i;
        }
        e.last = i;
    }
    return e;
}

// Ranges of every length and place, over values with repeats (the first of equal values
// counts), zeros and negatives (no place on a logarithmic axis), infinities and not-a-number,
// with x through zero (no place on a logarithmic x axis before it).
TEST(CurveSummary, RangesGiveThePointsOfAWalkOverThem) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> level(-3, 12);
    std::vector<float> values(1500);
    for (float& v : values) {
        v = static_cast<float>(level(rng));
    }
    values[17] = std::numeric_limits<float>::quiet_NaN();
    values[700] = std::numeric_limits<float>::infinity();
    values[701] = -std::numeric_limits<float>::infinity();
    std::fill(values.begin() + 300, values.begin() + 600, -1.0f); // a stretch with no place
    const CurveSummary s(values, 40, 10);
    EXPECT_EQ(s.X(40), 0.0);
    EXPECT_EQ(s.X(41), 10.0);
    EXPECT_EQ(s.Y(3), values[3]);
    std::uniform_int_distribution<size_t> place(0, values.size());
    for (int trial = 0; trial < 3000; ++trial) {
        size_t from = place(rng);
        size_t to = place(rng);
        if (from > to) {
            std::swap(from, to);
        }
        for (const bool logX : {false, true}) {
            for (const bool logY : {false, true}) {
                const CurveSummary::Extremes got = s.Range(from, to, logX, logY);
                const CurveSummary::Extremes want = Walk(s, from, to, logX, logY);
                ASSERT_EQ(got.first, want.first) << from << " " << to << logX << logY;
                ASSERT_EQ(got.last, want.last) << from << " " << to << logX << logY;
                ASSERT_EQ(got.low, want.low) << from << " " << to << logX << logY;
                ASSERT_EQ(got.high, want.high) << from << " " << to << logX << logY;
            }
        }
    }
    EXPECT_EQ(s.Range(300, 600, false, true).first, CurveSummary::kNone);
    EXPECT_EQ(s.Range(0, 41, true, false).first, CurveSummary::kNone);
}

TEST(CurveSummary, FindsTheFirstPointAtOrPastAnX) {
    const CurveSummary s(std::vector<float>(100, 1.0f), 10, 5);
    EXPECT_EQ(s.FirstAtOrPast(-1000.0, 0, 100), 0u);
    EXPECT_EQ(s.FirstAtOrPast(0.0, 0, 100), 10u);
    EXPECT_EQ(s.FirstAtOrPast(0.5, 0, 100), 11u);
    EXPECT_EQ(s.FirstAtOrPast(445.0, 0, 100), 99u);
    EXPECT_EQ(s.FirstAtOrPast(446.0, 0, 100), 100u);
    EXPECT_EQ(s.FirstAtOrPast(0.0, 20, 30), 20u);
    EXPECT_EQ(s.FirstAtOrPast(1e9, 20, 30), 30u);
    EXPECT_EQ(s.LogX(30), std::log(100.0));
    EXPECT_EQ(s.LogY(30), std::log(1.0));
}

} // namespace
} // namespace orvex
