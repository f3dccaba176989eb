/*
 * Tests SurveyStore, which creates lines and points on demand in first-seen order when
 * measurements are added. It refuses a repeated measurement index, recomputes a point's curve when
 * a measurement is deleted, and removes points and lines. The helpers fill measurements from a
 * repeating ramp and list the line numbers in store order.
 */
#include "survey/SurveyStore.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

// Each value is scale × (i mod 7), so the values cycle 0, s, …, 6s; with scale 1, v[1] is 1.0f,
// which the duplicate test reads back.
std::vector<float> Ramp(size_t n, float scale) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = scale * static_cast<float>(i % 7);
    }
    return v;
}

Measurement* Add(SurveyStore& s, int line, int point, int index, float scale = 1.0f) {
    // The last two arrays hold 40 values, which matches the voltageCount of 40 checked below.
    return s.AddMeasurement(line, point, index, Ramp(30, -scale), Ramp(30, scale), Ramp(40, -scale),
                            Ramp(40, scale));
}

std::vector<int32_t> LineNumbers(const SurveyStore& s) {
    std::vector<int32_t> out;
    for (const auto& l : s.lines) {
        out.push_back(l->lineNumber);
    }
    return out;
}

TEST(SurveyStore, KeepsFirstInsertionOrderAndCreatesMissingLinesAndPoints) {
    SurveyStore s;
    Add(s, 7, 30, 1);
    Add(s, 2, 5, 1);
    Add(s, 7, 10, 1);
    // Same line and point with a new index adds to point 30 rather than creating a third point.
    Add(s, 7, 30, 2);
    EXPECT_EQ(LineNumbers(s), (std::vector<int32_t>{7, 2}));
    const SurveyLine* seven = s.FindLine(7);
    ASSERT_EQ(seven->pointCount(), 2);
    EXPECT_EQ(seven->points[0]->pointNumber, 30);
    EXPECT_EQ(seven->points[1]->pointNumber, 10);
    EXPECT_EQ(s.FindPoint(7, 30)->measurementCount(), 2);
    EXPECT_EQ(s.FindMeasurement(7, 30, 2)->voltageCount, 40);
    EXPECT_EQ(s.FindPoint(3, 30), nullptr);
    EXPECT_EQ(s.FindMeasurement(7, 30, 3), nullptr);
}

TEST(SurveyStore, RepeatedIndexLeavesThePointUntouched) {
    SurveyStore s;
    Add(s, 1, 1, 1);
    SurveyPoint* p = s.FindPoint(1, 1);
    p->curveValid = true;
    // With scale 5, a stored duplicate would make voltage2[1] equal 5, so reading 1.0f shows the
    // first measurement kept.
    EXPECT_EQ(Add(s, 1, 1, 1, 5.0f), nullptr);
    EXPECT_EQ(p->measurementCount(), 1);
    EXPECT_TRUE(p->curveValid);
    EXPECT_EQ(p->measurements[0]->voltage2[1], 1.0f);
}

TEST(SurveyStore, DeletingAMeasurementRecomputesTheCurve) {
    SurveyStore s;
    Add(s, 1, 1, 1);
    Add(s, 1, 1, 2, 2.0f);
    SurveyPoint* p = s.FindPoint(1, 1);
    s.DeleteMeasurement(1, 1, 9); // no such index: nothing removed, curve still computed
    EXPECT_EQ(p->measurementCount(), 2);
    EXPECT_TRUE(p->curveValid);
    ASSERT_NE(p->curve, nullptr);

    s.DeleteMeasurement(1, 1, 1);
    s.DeleteMeasurement(1, 1, 2);
    // The last one gone: the point stays, without a valid curve, its old curve in place.
    ASSERT_EQ(s.FindPoint(1, 1), p);
    EXPECT_EQ(p->measurementCount(), 0);
    EXPECT_FALSE(p->curveValid);
    EXPECT_NE(p->curve, nullptr);

    s.DeleteMeasurement(1, 1, 1); // a point without measurements is removed
    EXPECT_EQ(s.FindPoint(1, 1), nullptr);
    EXPECT_NE(s.FindLine(1), nullptr);
}

TEST(SurveyStore, DeletePointKeepsTheLine) {
    SurveyStore s;
    Add(s, 4, 1, 1);
    Add(s, 4, 2, 1);
    s.DeletePoint(4, 1);
    // Deleting an unknown point or a point of an unknown line changes nothing.
    s.DeletePoint(4, 99);
    s.DeletePoint(8, 1);
    ASSERT_EQ(s.FindLine(4)->pointCount(), 1);
    s.DeletePoint(4, 2);
    // The emptied line stays in the store; only Clear removes lines.
    EXPECT_EQ(s.FindLine(4)->pointCount(), 0);
    s.Clear();
    EXPECT_EQ(s.lineCount(), 0);
    EXPECT_EQ(s.FindLine(4), nullptr);
}

} // namespace
} // namespace orvex
