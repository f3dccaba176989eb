/*
 * Tests the geometric gate-time helper and the profile presenter, which draws one series per gate
 * for a survey line into a recording chart. The helpers build a SurveyStore with points,
 * measurements and hand-made curves whose values encode the point number and index, so an expected
 * y value shows which sample was read. The fixture turns drawing on and pre-fills the chart
 * titles, so a test can tell whether Draw overwrote them. Each test sets the selected line and
 * gate settings, calls Draw, then checks the chart's series, titles and axis flags, and the
 * presenter's gateTimes and gateEnd, which Draw may change.
 */
#include "RecordingChart.h"
#include "gates/GateTimes.h"
#include "survey/SurveyStore.h"
#include "views/ProfilePresenter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::RecordingChart;

// A point with `measurements` measurements of `voltageCount` samples each.
SurveyPoint* AddPoint(SurveyStore& s, int line, int point, int dt, int zeroIndex, int voltageCount,
                      int measurements = 1) {
    // Measurements are numbered from 1, and each gets constant 8-sample vectors and
    // voltageCount-sample vectors. With measurements = 0 the point has no measurement at all.
    SurveyPoint* p = s.AddPoint(line, point);
    p->sampleInterval = dt;
    p->zeroIndex = zeroIndex;
    for (int k = 1; k <= measurements; ++k) {
        std::vector<float> c(8, 1.0f);
        std::vector<float> v(static_cast<size_t>(voltageCount), 1.0f);
        s.AddMeasurement(line, point, k, c, c, v, v);
    }
    return p;
}

// A curve of its own: value i = 1000 x pointNumber + i, so that a value names its point and
// its index.
void SetCurve(SurveyPoint& p, int count) {
    auto curve = std::make_unique<NormalisedCurve>();
    for (int i = 0; i < count; ++i) {
        // For example, point 12 at index 30 holds 12030.
        curve->values.push_back(1000.0f * p.pointNumber + i);
    }
    p.curve = std::move(curve);
    // Marking the curve valid keeps Draw from recomputing it, so the encoded values reach the
    // chart unchanged.
    p.curveValid = true;
}

// Xs and Ys split a series into its coordinates so it can be compared with a plain vector.
std::vector<double> Xs(const RecordingChart::Series& s) {
    std::vector<double> out;
    for (const auto& p : s.points) {
        out.push_back(p.x);
    }
    return out;
}

std::vector<double> Ys(const RecordingChart::Series& s) {
    std::vector<double> out;
    for (const auto& p : s.points) {
        out.push_back(p.y);
    }
    return out;
}

class ProfileViewTest : public ::testing::Test {
protected:
    // Without drawEnabled, Draw leaves the chart alone, as DrawingOffLeavesTheChartAlone shows.
    ProfileViewTest() { view.drawEnabled = true; }

    RecordingChart Draw() {
        RecordingChart chart;
        // These sentinel titles reveal whether Draw wrote its own titles or kept the old ones.
        chart.header = "old header";
        chart.leftTitle = "old left";
        view.Draw(chart);
        return chart;
    }

    SurveyStore store;
    ProfilePresenter view{store};
};

TEST(GeometricGateTimes, ViewGatesStayBelowTheEnd) {
    // The ratio is 10^(1/24), about 1.1007, and gates are truncated: 1000, 1100, 1211, 1333. Since
    // the count equals the intervals, the last gate is 1000 x 10^(23/24) = 9085, one step short of
    // the end.
    const std::vector<int32_t> gates = GeometricGateTimes(1000, 10000, 24, 24);
    ASSERT_EQ(gates.size(), 24u);
    EXPECT_EQ((std::vector<int32_t>(gates.begin(), gates.begin() + 4)),
              (std::vector<int32_t>{1000, 1100, 1211, 1333}));
    EXPECT_EQ(gates.back(), 9085);
}

TEST(GeometricGateTimes, DialogGatesEndAtTheEnd) {
    // With one more gate than intervals, the ratio is 100^(1/9) and the last gate lands exactly on
    // the end. When start equals end, the ratio is 1 and every gate repeats the start.
    EXPECT_EQ(GeometricGateTimes(10, 1000, 9, 10),
              (std::vector<int32_t>{10, 16, 27, 46, 77, 129, 215, 359, 599, 1000}));
    EXPECT_EQ(GeometricGateTimes(10, 1000, 1, 2), (std::vector<int32_t>{10, 1000}));
    EXPECT_EQ(GeometricGateTimes(10, 1000, 1, 1), (std::vector<int32_t>{10}));
    EXPECT_EQ(GeometricGateTimes(10, 10, 4, 5), (std::vector<int32_t>{10, 10, 10, 10, 10}));
}

TEST(GeometricGateTimes, UnusableSettingsGiveNoGates) {
    struct Case {
        int32_t start, end, intervals, count;
    };
    // Empty results come from a non-positive start or end, non-positive intervals or count, and
    // more than 1000 gates. Zero intervals give nothing even with a count of 1.
    const Case cases[] = {
        {0, 1000, 9, 10},       {-10, 1000, 9, 10},
        {10, 0, 9, 10},         {10, -1000, 9, 10},
        {10, 1000, 0, 1},       {10, 1000, -1, 0},
        {10, 1000, 9, 0},       {10, 1000, 10, -5},
        {10, 1000, 1000, 1001}, {10, 1000, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " +
                     std::to_string(c.intervals) + " " + std::to_string(c.count));
        EXPECT_TRUE(GeometricGateTimes(c.start, c.end, c.intervals, c.count).empty());
    }
    // 1000 gates is still allowed, so the limit sits between 1000 and 1001.
    const std::vector<int32_t> most = GeometricGateTimes(10, 1000, 999, 1000);
    ASSERT_EQ(most.size(), 1000u);
    EXPECT_EQ(most.front(), 10);
}

// Three points on line 3 with curves of their own; dt0 = 10. Gates 100/1000/4 are 100, 177,
// 316 and 562 us: 10, 17, 31 and 56 samples after each point's own zero index.
TEST_F(ProfileViewTest, OneSeriesPerGateWithEveryPointsValueAtThatGate) {
    // Gates are spaced by the first point's dt (10). Each point is read at its own zero index plus
    // gate/10, truncated: 100, 177.8, 316.2 and 562.3 us give 10, 17, 31 and 56.
    SetCurve(*AddPoint(store, 3, 12, 10, 20, 200), 200);
    SetCurve(*AddPoint(store, 3, 14, 20, 30, 200), 200); // its own dt is not used
    SetCurve(*AddPoint(store, 3, 13, 10, 0, 200), 200);
    view.selection.line = store.FindLine(3);
    view.gateStart = 100;
    view.gateEnd = 1000;
    view.gateCount = 4;

    const RecordingChart chart = Draw();
    EXPECT_EQ(chart.removeAllCount, 1);
    EXPECT_EQ(chart.header, "多测道曲线 [线0003]");
    EXPECT_EQ(chart.leftTitle, "归一化电压(uV/A)\n");
    EXPECT_EQ(chart.bottomTitle, "点号");
    EXPECT_TRUE(chart.leftLog);
    EXPECT_FALSE(chart.bottomLog);
    EXPECT_FALSE(chart.leftAutomatic);
    EXPECT_FALSE(chart.bottomAutomatic);
    EXPECT_EQ(view.gateTimes, (std::vector<int32_t>{100, 177, 316, 562}));
    // The shortest reference record reaches 1790 us, beyond 1000, so the end is kept.
    EXPECT_EQ(view.gateEnd, 1000); // the records reach far enough

    const int offsets[] = {10, 17, 31, 56};
    ASSERT_EQ(chart.SeriesCount(), 4);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const auto& s = chart.series[g];
        EXPECT_EQ(Xs(s), (std::vector<double>{12, 14, 13})); // list order, not number order
        EXPECT_EQ(Ys(s), (std::vector<double>{12000.0 + 20 + offsets[g], 14000.0 + 30 + offsets[g],
                                              13000.0 + offsets[g]}));
        for (const auto& p : s.points) {
            EXPECT_EQ(p.colour, kBlack);
        }
    }
}

TEST_F(ProfileViewTest, PointsWithoutCurveOrReachAreLeftOutOfTheirGates) {
    SetCurve(*AddPoint(store, 3, 1, 10, 20, 200), 200);
    // This point has no measurement and no curve, so it appears in no series.
    AddPoint(store, 3, 2, 10, 20, 0, 0);              // data file was missing
    // The last gate reads index 20 + 56 = 76, past 59, so point 3 drops out of series 3 only.
    SetCurve(*AddPoint(store, 3, 3, 10, 20, 60), 60); // indices up to 59: not the last gate
    SurveyPoint* emptied = AddPoint(store, 3, 4, 10, 20, 200);
    SetCurve(*emptied, 200);
    // A point whose measurements are all deleted is skipped even though its curve remains.
    store.DeleteMeasurement(3, 4, 1); // no measurements left, the old curve still in place
    ASSERT_NE(emptied->curve, nullptr);
    SetCurve(*AddPoint(store, 3, 5, 10, 20, 200), 200);
    view.selection.line = store.FindLine(3);
    view.gateStart = 100;
    view.gateEnd = 1000;
    view.gateCount = 4;

    const RecordingChart chart = Draw();
    ASSERT_EQ(chart.SeriesCount(), 4);
    EXPECT_EQ(Xs(chart.series[0]), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(Xs(chart.series[2]), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(Xs(chart.series[3]), (std::vector<double>{1, 5}));
    // Index 76 of points 1 and 5 gives 1076 and 5076.
    EXPECT_EQ(Ys(chart.series[3]), (std::vector<double>{1076, 5076}));
}

TEST_F(ProfileViewTest, StaleCurvesAreComputedFirst) {
    SurveyPoint* p = AddPoint(store, 3, 1, 10, 20, 2000);
    view.selection.line = store.FindLine(3);
    ASSERT_FALSE(p->curveValid);
    const RecordingChart chart = Draw();
    ASSERT_TRUE(p->curveValid);
    // 24 series and a first read at index 20 + 100/10 reflect the presenter's default gate start
    // of 100 us and default count of 24.
    ASSERT_EQ(chart.SeriesCount(), 24);
    ASSERT_EQ(chart.series[0].points.size(), 1u);
    EXPECT_EQ(chart.series[0].points[0].y, p->curve->values[20 + 100 / 10]);
}

TEST_F(ProfileViewTest, GateEndIsCutToTheRecordAndStaysCut) {
    // 2000 samples, zero index 100, dt 10: the records end at (2000 - 100 - 1) x 10 = 18990 us.
    AddPoint(store, 3, 1, 10, 100, 2000);
    AddPoint(store, 5, 1, 10, 100, 8000);
    view.selection.line = store.FindLine(3);
    view.gateStart = 1000;
    view.gateEnd = 50000;
    view.gateCount = 24;
    Draw();
    // The end is lowered to the reference record's last time before the gates are built.
    EXPECT_EQ(view.gateEnd, 18990);
    ASSERT_EQ(view.gateTimes.size(), 24u);
    // The remaining 23 steps each multiply by 18.99^(1/24).
    EXPECT_EQ(view.gateTimes.back(), 16797); // 1000 x 18.99^(23/24)

    // A line with longer records does not give the gate end back.
    view.selection.line = store.FindLine(5);
    Draw();
    EXPECT_EQ(view.gateEnd, 18990);
    EXPECT_EQ(view.gateTimes.back(), 16797);

    // An end below the limit is not touched.
    view.selection.line = store.FindLine(3);
    view.gateEnd = 18989;
    Draw();
    EXPECT_EQ(view.gateEnd, 18989);
}

TEST_F(ProfileViewTest, ReferenceRecordComesFromTheSecondPointWhenTheFirstHasNone) {
    // The first point has no measurement; its zero index (100) and dt (10) still count, the
    // record length (1000) is the second point's: (1000 - 100 - 1) x 10 = 8990.
    AddPoint(store, 3, 1, 10, 100, 0, 0);
    SetCurve(*AddPoint(store, 3, 2, 10, 0, 1000), 1000);
    view.selection.line = store.FindLine(3);
    view.gateStart = 1000;
    view.gateEnd = 10000;
    view.gateCount = 24;
    const RecordingChart chart = Draw();
    // The zero index of 100 comes from point 1 even though point 2's own zero index is 0.
    EXPECT_EQ(view.gateEnd, 8990);
    ASSERT_EQ(chart.SeriesCount(), 24);
    EXPECT_EQ(Xs(chart.series[0]), (std::vector<double>{2}));
}

TEST_F(ProfileViewTest, NoReferenceRecordGivesTitlesWithoutCurves) {
    AddPoint(store, 3, 1, 10, 100, 0, 0);
    AddPoint(store, 3, 2, 10, 100, 0, 0);
    SetCurve(*AddPoint(store, 3, 3, 10, 100, 1000), 1000); // the third point does not count
    store.AddLine(4);
    for (int line : {3, 4}) {
        SCOPED_TRACE(line);
        view.selection.line = store.FindLine(line);
        view.gateEnd = 10000;
        const RecordingChart chart = Draw();
        EXPECT_EQ(chart.header, "多测道曲线 [线000" + std::to_string(line) + "]");
        EXPECT_EQ(chart.leftTitle, "归一化电压(uV/A)\n");
        EXPECT_TRUE(chart.leftLog);
        EXPECT_EQ(chart.SeriesCount(), 0);
        // Without a reference record the end is not cut.
        EXPECT_EQ(view.gateEnd, 10000);
    }
}

TEST_F(ProfileViewTest, WithoutASelectedLineTheFirstLineOfTheStoreIsDrawn) {
    SetCurve(*AddPoint(store, 8, 1, 10, 0, 2000), 2000);
    SetCurve(*AddPoint(store, 3, 1, 10, 0, 2000), 2000);
    // With no selection, the line added first (8) is drawn, not the lowest number (3).
    view.selection.line = nullptr;
    const RecordingChart chart = Draw();
    EXPECT_EQ(chart.header, "多测道曲线 [线0008]");
    EXPECT_EQ(chart.SeriesCount(), 24);
}

TEST_F(ProfileViewTest, EmptyStoreEmptiesTheChartAndKeepsItsTitles) {
    const RecordingChart chart = Draw();
    // With an empty store, Draw still clears the chart once but sets no titles and no log axis.
    EXPECT_EQ(chart.removeAllCount, 1);
    EXPECT_EQ(chart.header, "old header");
    EXPECT_EQ(chart.leftTitle, "old left");
    EXPECT_FALSE(chart.leftLog);
}

TEST_F(ProfileViewTest, DrawingOffLeavesTheChartAlone) {
    SetCurve(*AddPoint(store, 3, 1, 10, 0, 2000), 2000);
    view.drawEnabled = false;
    RecordingChart chart;
    chart.AddLineSeries();
    chart.header = "old header";
    view.Draw(chart);
    EXPECT_EQ(chart.removeAllCount, 0);
    EXPECT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.header, "old header");
    EXPECT_TRUE(view.gateTimes.empty());

    // As before any project is loaded.
    SurveyStore none;
    // This fresh presenter is not given drawEnabled, yet Draw leaves its chart untouched where the
    // fixture's empty store did not, so a new presenter starts with drawing off.
    ProfilePresenter fresh(none);
    RecordingChart untouched;
    fresh.Draw(untouched);
    EXPECT_EQ(untouched.removeAllCount, 0);
}

TEST_F(ProfileViewTest, UnusableGateSettingsGiveNoCurves) {
    SetCurve(*AddPoint(store, 3, 1, 10, 0, 2000), 2000);
    view.selection.line = store.FindLine(3);
    struct Case {
        int32_t start, end, count;
    };
    const Case cases[] = {
        {0, 10000, 24}, {-5, 10000, 24}, {1000, 10000, 0}, {1000, 10000, -3}, {1000, 10000, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.count));
        view.gateStart = c.start;
        view.gateEnd = c.end;
        view.gateCount = c.count;
        const RecordingChart chart = Draw();
        // The header is still written before the gate settings are rejected, and gateTimes is left
        // empty.
        EXPECT_EQ(chart.header, "多测道曲线 [线0003]");
        EXPECT_EQ(chart.SeriesCount(), 0);
        EXPECT_TRUE(view.gateTimes.empty());
    }
}

} // namespace
} // namespace orvex
