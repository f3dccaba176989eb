#include "RecordingChart.h"
#include "signal/SignalProcessing.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"
#include "views/DecayCurvePresenter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::RecordingChart;

// Measurement k holds easy numbers: voltage1[i] = 1000k + i, voltage2[i] = -100k - i,
// current1[j] = 10k + j, current2[j] = -(10k + j).
Measurement* AddNumbered(SurveyStore& s, int line, int point, int k, int voltageCount = 60,
                         int currentCount = 6) {
    // The lengths are parameters so that a point can hold records of different lengths, as
    // PointMeansOfDifferentRecordLengthsReadNoRecordPastItsEnd needs.
    std::vector<float> c1(currentCount), c2(currentCount), v1(voltageCount), v2(voltageCount);
    for (int j = 0; j < currentCount; ++j) {
        c1[j] = 10.0f * k + j;
        c2[j] = -(10.0f * k + j);
    }
    for (int i = 0; i < voltageCount; ++i) {
        v1[i] = 1000.0f * k + i;
        v2[i] = -100.0f * k - i;
    }
    // k is both the measurement number and the base of its values. The returned pointer lets a
    // test set the measurement's current amplitude or replace its records.
    return s.AddMeasurement(line, point, k, c1, c2, v1, v2);
}

SurveyPoint* AddPoint(SurveyStore& s, int line, int point, int dt, int zeroIndex,
                      int currentOffset = 0, int currentLength = 0) {
    SurveyPoint* p = s.AddPoint(line, point);
    p->sampleInterval = dt;
    p->zeroIndex = zeroIndex;
    p->currentOffset = currentOffset;
    p->currentLength = currentLength;
    return p;
}

// A curve of its own in place of the computed one: value i = start - 10 i.
void SetCurve(SurveyPoint& p, float start, int count) {
    auto curve = std::make_unique<NormalisedCurve>();
    for (int i = 0; i < count; ++i) {
        curve->values.push_back(start - 10.0f * i);
    }
    // curveValid is set so that Draw uses this curve as it stands.
    // StaleCurveIsComputedBeforeItIsDrawn clears the flag to force the curve to be recomputed.
    p.curve = std::move(curve);
    p.curveValid = true;
}

struct Sample {
    double x, y;
};

struct SeriesShape {
    size_t count;
    Sample first, last;
};

void ExpectSeries(const RecordingChart::Series& s, const SeriesShape& want) {
    // An ASSERT here returns from this helper only, so a wrong count skips the remaining checks
    // for this series alone.
    ASSERT_EQ(s.points.size(), want.count);
    if (want.count == 0) {
        return;
    }
    EXPECT_DOUBLE_EQ(s.points.front().x, want.first.x);
    // y is compared as float because the data are float. A value such as 560.000001 is only kept
    // to float precision.
    EXPECT_FLOAT_EQ(static_cast<float>(s.points.front().y), static_cast<float>(want.first.y));
    EXPECT_DOUBLE_EQ(s.points.back().x, want.last.x);
    EXPECT_FLOAT_EQ(static_cast<float>(s.points.back().y), static_cast<float>(want.last.y));
    for (const auto& p : s.points) {
        // Every plotted point must be drawn black.
        EXPECT_EQ(p.colour, kBlack);
    }
}

// Line 3: point 5 (dt 10, zero index 20, current offset 120, 4 current samples plotted) with
// measurements 1 and 2, and point 7 (dt 20, zero index 10) with measurement 1. Both points
// carry curves of their own so that the normalised plots show known numbers.
class DecayViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        p5 = AddPoint(store, 3, 5, 10, 20, 120, 4);
        AddNumbered(store, 3, 5, 1);
        m2 = AddNumbered(store, 3, 5, 2);
        // A current amplitude of 2 A divides measurement 2's normalised values.
        m2->currentAmplitude = 2.0f;
        SetCurve(*p5, 5000.0f, 60);
        p7 = AddPoint(store, 3, 7, 20, 10);
        AddNumbered(store, 3, 7, 1);
        SetCurve(*p7, 7000.0f, 60);
        line3 = store.FindLine(3);

        // All three parts of the selection are set, so a test only needs to change the level.
        view.selection.line = line3;
        view.selection.point = p5;
        view.selection.measurement = m2;
        view.timeStart = 0;
        // A window of 0 to 300 at p5's dt of 10 takes 30 samples from the zero index 20: indices
        // 20 to 49, at x = 0 to 290.
        view.timeEnd = 300;
        view.drawEnabled = true;
    }

    // Draws onto a chart that already shows an old picture.
    RecordingChart DrawOnOldChart() {
        RecordingChart chart;
        // The old series, point and titles show whether Draw cleared the chart (removeAllCount)
        // and whether it wrote new titles.
        chart.AddLineSeries();
        chart.AddPoint(0, 1.0, 1.0, kBlack);
        chart.header = "old header";
        chart.leftTitle = "old left";
        chart.bottomTitle = "old bottom";
        view.Draw(chart);
        return chart;
    }

    void ExpectEmptyWithOldTitles(const RecordingChart& chart) {
        EXPECT_EQ(chart.removeAllCount, 1);
        EXPECT_EQ(chart.SeriesCount(), 0);
        EXPECT_EQ(chart.header, "old header");
        EXPECT_EQ(chart.leftTitle, "old left");
        EXPECT_EQ(chart.bottomTitle, "old bottom");
    }

    SurveyStore store;
    SurveyLine* line3 = nullptr;
    SurveyPoint* p5 = nullptr;
    SurveyPoint* p7 = nullptr;
    Measurement* m2 = nullptr;
    DecayCurvePresenter view;
};

struct PlotCase {
    const char* name;
    SelectionLevel level;
    CurveType type;
    const char* header;
    const char* leftTitle;
    // With logAxes on, this is the mode both axes must end up in.
    bool logarithmic; // with logAxes on: the normalised plots only
    std::vector<SeriesShape> series;
};

// Window 0..300 us at dt 10: 30 samples from the zero index on, x = 0 .. 290.
const PlotCase kPlots[] = {
    {"MeasurementVoltage",
     SelectionLevel::Measurement,
     CurveType::Voltage,
     "电压        [线号0003 点号0005 测量0002]",
     "电压(uV)",
     false,
     {{30, {0, 2020}, {290, 2049}}, {30, {0, -220}, {290, -249}}}},
    // |(v2 - v1) / 2 * 0.5| + 1e-6 with the measurement's current 2 A.
    {"MeasurementNormalised",
     SelectionLevel::Measurement,
     CurveType::Normalised,
     "归一化电压        [线号0003 点号0005 测量0002]",
     "归一化电压(uV/A)",
     true,
     {{30, {0, 560.000001}, {290, 574.500001}}}},
    // Current offset 120 x dt 10 = 1200, raised to 1500: the first sample at 1000; at most the
    // point's 4 current samples.
    {"MeasurementCurrent",
     SelectionLevel::Measurement,
     CurveType::Current,
     "电流        [线号0003 点号0005 测量0002]",
     "电流(A)",
     false,
     {{4, {1000, 20}, {1030, 23}}, {4, {1000, -20}, {1030, -23}}}},
    // Two measurements: sum / 2 + 0.5.
    {"PointVoltage",
     SelectionLevel::Point,
     CurveType::Voltage,
     "电压        [线号0003 点号0005]",
     "电压(uV)",
     false,
     {{30, {0, 1520.5}, {290, 1549.5}}, {30, {0, -169.5}, {290, -198.5}}}},
    {"PointNormalised",
     SelectionLevel::Point,
     CurveType::Normalised,
     "归一化电压        [线号0003 点号0005]",
     "归一化电压(uV/A)",
     true,
     {{30, {0, 4800}, {290, 4510}}}},
    // Every current sample of the first measurement (no limit by the point's 4), sum / 2.
    {"PointCurrent",
     SelectionLevel::Point,
     CurveType::Current,
     "电流        [线号0003 点号0005]",
     "电流(A)",
     false,
     {{6, {1000, 15}, {1050, 20}}, {6, {1000, -15}, {1050, -20}}}},
    // One series per point; point 7 keeps its own zero index (10) but is read with the first
    // point's dt of 10, not its own 20.
    {"LineNormalised",
     SelectionLevel::Line,
     CurveType::Normalised,
     "归一化电压        [线号0003]",
     "归一化电压(uV/A)",
     true,
     {{30, {0, 4800}, {290, 4510}}, {30, {0, 6900}, {290, 6610}}}},
    {"LineWithVoltageChosen",
     SelectionLevel::Line,
     CurveType::Voltage,
     "归一化电压        [线号0003]",
     "归一化电压(uV/A)",
     true,
     {{30, {0, 4800}, {290, 4510}}, {30, {0, 6900}, {290, 6610}}}},
    {"LineWithCurrentChosen",
     SelectionLevel::Line,
     CurveType::Current,
     "归一化电压        [线号0003]",
     "归一化电压(uV/A)",
     true,
     {{30, {0, 4800}, {290, 4510}}, {30, {0, 6900}, {290, 6610}}}},
};

TEST_F(DecayViewTest, EachLevelAndCurveTypeDrawsItsPlot) {
    view.logAxes = true;
    for (const PlotCase& c : kPlots) {
        SCOPED_TRACE(c.name);
        view.selection.level = c.level;
        view.curveType = c.type;
        RecordingChart chart;
        // The plot must set both axis modes itself, whatever the chart showed before.
        chart.leftLog = chart.bottomLog = !c.logarithmic;
        view.Draw(chart);
        // Each draw clears the chart exactly once before it adds its series.
        EXPECT_EQ(chart.removeAllCount, 1);
        EXPECT_EQ(chart.header, c.header);
        EXPECT_EQ(chart.leftTitle, c.leftTitle);
        EXPECT_EQ(chart.bottomTitle, "时间(us)");
        EXPECT_EQ(chart.leftLog, c.logarithmic);
        EXPECT_EQ(chart.bottomLog, c.logarithmic);
        EXPECT_TRUE(chart.leftAutomatic);
        // The left axis scales itself to the data; the bottom axis is not automatic.
        EXPECT_FALSE(chart.bottomAutomatic);
        ASSERT_EQ(chart.series.size(), c.series.size());
        for (size_t s = 0; s < c.series.size(); ++s) {
            SCOPED_TRACE(s);
            ExpectSeries(chart.series[s], c.series[s]);
        }
    }
}

TEST_F(DecayViewTest, NormalisedPlotsAreLinearWithoutLogAxes) {
    view.logAxes = false;
    for (SelectionLevel level :
         {SelectionLevel::Measurement, SelectionLevel::Point, SelectionLevel::Line}) {
        SCOPED_TRACE(static_cast<int>(level));
        view.selection.level = level;
        view.curveType = CurveType::Normalised;
        RecordingChart chart;
        chart.leftLog = chart.bottomLog = true;
        view.Draw(chart);
        EXPECT_FALSE(chart.leftLog);
        EXPECT_FALSE(chart.bottomLog);
        EXPECT_TRUE(chart.leftAutomatic);
        EXPECT_EQ(chart.leftTitle, "归一化电压(uV/A)");
    }
}

// Point 5: dt 10, zero index 20, 60 samples; measurement 2's voltage1[i] = 2000 + i.
TEST_F(DecayViewTest, TimeWindowPicksTheSamplesAndTheirTimes) {
    struct Case {
        int32_t start, end;
        SeriesShape voltage1;
    };
    // Window bounds are divided by dt with truncation and counted from the zero index. For
    // 105..300, 10 and 30 give indices 30 to 49, so x runs 100 to 290 and values 2030 to 2049. The
    // start stops at index 0 (x = -200), and the end stops at the record's last sample, index 59
    // (x = 390).
    const Case cases[] = {
        {0, 300, {30, {0, 2020}, {290, 2049}}},           // time 0 is the zero index
        {0, 100000, {40, {0, 2020}, {390, 2059}}},        // an end beyond the record: last sample
        {105, 300, {20, {100, 2030}, {290, 2049}}},       // start and end in whole samples
        {109, 309, {20, {100, 2030}, {290, 2049}}},       // ... truncated
        {-100, 100, {20, {-100, 2010}, {90, 2029}}},      // before time zero
        {-1000, 0, {20, {-200, 2000}, {-10, 2019}}},      // not before the record's start
        {-1000, 100000, {60, {-200, 2000}, {390, 2059}}}, // the whole record
        {300, 300, {0, {}, {}}},                          // an empty window still draws the plot
        {700, 900, {0, {}, {}}},                          // a window after the record
    };
    view.selection.level = SelectionLevel::Measurement;
    view.curveType = CurveType::Voltage;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        view.timeStart = c.start;
        view.timeEnd = c.end;
        RecordingChart chart;
        view.Draw(chart);
        EXPECT_EQ(chart.header, "电压        [线号0003 点号0005 测量0002]");
        // Even a window with no samples draws both voltage series, empty.
        ASSERT_EQ(chart.SeriesCount(), 2);
        ExpectSeries(chart.series[0], c.voltage1);
    }
}

TEST_F(DecayViewTest, WindowEndingBeforeItStartsEmptiesTheChartButNotTheCurrentPlots) {
    view.timeStart = 300;
    view.timeEnd = 290;
    for (SelectionLevel level :
         {SelectionLevel::Measurement, SelectionLevel::Point, SelectionLevel::Line}) {
        for (CurveType type : {CurveType::Voltage, CurveType::Normalised, CurveType::Current}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(level)) + "/" +
                         std::to_string(static_cast<int>(type)));
            view.selection.level = level;
            view.curveType = type;
            const RecordingChart chart = DrawOnOldChart();
            // Current plots at measurement and point level ignore the window. At line level, a
            // Current choice still draws the normalised plot, so that chart is emptied.
            if (type == CurveType::Current && level != SelectionLevel::Line) {
                // The time window does not apply to the current plots.
                EXPECT_EQ(chart.SeriesCount(), 2);
                EXPECT_EQ(chart.leftTitle, "电流(A)");
            } else {
                ExpectEmptyWithOldTitles(chart);
            }
        }
    }
}

TEST_F(DecayViewTest, NoSampleIntervalEndsTheTimedPlots) {
    for (int32_t dt : {0, -10}) {
        // At line level, p5 is the first point, and its dt is the one the line is read with, so a
        // bad dt there also empties the line plot.
        p5->sampleInterval = dt;
        for (SelectionLevel level :
             {SelectionLevel::Measurement, SelectionLevel::Point, SelectionLevel::Line}) {
            for (CurveType type : {CurveType::Voltage, CurveType::Normalised}) {
                SCOPED_TRACE(std::to_string(dt) + "/" + std::to_string(static_cast<int>(level)) +
                             "/" + std::to_string(static_cast<int>(type)));
                view.selection.level = level;
                view.curveType = type;
                ExpectEmptyWithOldTitles(DrawOnOldChart());
            }
        }
    }
}

// R = currentOffset x dt, raised to the next multiple of 500 unless it is one; sample j at
// R - 500 + j dt.
TEST_F(DecayViewTest, CurrentTimeAxisStartsHalfAMillisecondBeforeTheRoundedOffset) {
    struct Case {
        int32_t currentOffset, dt;
        double firstX;
    };
    // R = offset x dt, rounded up to a multiple of 500, and the first x is R - 500. For example,
    // 120 x 10 = 1200 rounds to 1500, so x = 1000; 25 x 40 = 1000 stays, so x = 500; 0 stays at 0,
    // so x = -500.
    const Case cases[] = {
        {120, 10, 1000}, // 1200 -> 1500
        {150, 10, 1000}, // 1500 stays
        {151, 10, 1500}, // 1510 -> 2000
        {50, 10, 0},     // 500 stays
        {1, 10, 0},      // 10 -> 500
        {0, 10, -500},   // 0 is a multiple of 500
        {25, 40, 500},   // 1000 stays
    };
    for (SelectionLevel level : {SelectionLevel::Measurement, SelectionLevel::Point}) {
        view.selection.level = level;
        view.curveType = CurveType::Current;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(level)) + ": " +
                         std::to_string(c.currentOffset) + " x " + std::to_string(c.dt));
            p5->currentOffset = c.currentOffset;
            p5->sampleInterval = c.dt;
            RecordingChart chart;
            view.Draw(chart);
            ASSERT_EQ(chart.SeriesCount(), 2);
            for (const auto& s : chart.series) {
                ASSERT_GE(s.points.size(), 2u);
                EXPECT_DOUBLE_EQ(s.points[0].x, c.firstX);
                // The second current sample lies one dt after the first.
                EXPECT_DOUBLE_EQ(s.points[1].x, c.firstX + c.dt);
            }
        }
    }
}

TEST_F(DecayViewTest, CurrentPlotsIgnoreTheTimeWindow) {
    // The window lies well past the 60-sample record, yet all 4 current samples are still plotted.
    view.timeStart = 5000;
    view.timeEnd = 6000;
    view.selection.level = SelectionLevel::Measurement;
    view.curveType = CurveType::Current;
    RecordingChart chart;
    view.Draw(chart);
    ASSERT_EQ(chart.SeriesCount(), 2);
    ExpectSeries(chart.series[0], {4, {1000, 20}, {1030, 23}});
}

TEST_F(DecayViewTest, PointMeansTakeOneMeasurementAsItIsAndLiftTheVoltageMeansOfSeveral) {
    // Point 8 has one measurement and point 9 has three, with the same layout as p5.
    SurveyPoint* one = AddPoint(store, 3, 8, 10, 20, 120, 4);
    AddNumbered(store, 3, 8, 1);
    SurveyPoint* three = AddPoint(store, 3, 9, 10, 20, 120, 4);
    for (int k = 1; k <= 3; ++k) {
        AddNumbered(store, 3, 9, k);
    }
    struct Case {
        SurveyPoint* point;
        CurveType type;
        SeriesShape first, second;
    };
    // A single measurement is plotted as it is: 1020 and -120, with no 0.5 lift. For three
    // measurements, voltage2 averages to (-120 - 220 - 320) / 3 = -220, and the lift makes it
    // -219.5.
    const Case cases[] = {
        {one, CurveType::Voltage, {30, {0, 1020}, {290, 1049}}, {30, {0, -120}, {290, -149}}},
        {one, CurveType::Current, {6, {1000, 10}, {1050, 15}}, {6, {1000, -10}, {1050, -15}}},
        // (1020 + 2020 + 3020) / 3 + 0.5, and so on.
        {three,
         CurveType::Voltage,
         {30, {0, 2020.5}, {290, 2049.5}},
         {30, {0, -219.5}, {290, -248.5}}},
        // (10 + 20 + 30) / 3, no lift for currents.
        {three, CurveType::Current, {6, {1000, 20}, {1050, 25}}, {6, {1000, -20}, {1050, -25}}},
    };
    view.selection.level = SelectionLevel::Point;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point->measurementCount()) + " measurements, type " +
                     std::to_string(static_cast<int>(c.type)));
        view.selection.point = c.point;
        view.curveType = c.type;
        RecordingChart chart;
        view.Draw(chart);
        ASSERT_EQ(chart.SeriesCount(), 2);
        ExpectSeries(chart.series[0], c.first);
        ExpectSeries(chart.series[1], c.second);
    }
}

TEST_F(DecayViewTest, MeasurementNormalisedValuesStayAboveZeroAndNeedACurrent) {
    struct Case {
        float currentAmplitude;
        float divisor;
    };
    // Amplitudes 2 and 0.5 divide the values; 0.5 gives 1120 / 0.5 = 2240. Amplitudes 0, 5e-5 and
    // -3 give the values a divisor of 1 would.
    const Case cases[] = {
        {2.0f, 2.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {5e-5f, 1.0f}, {-3.0f, 1.0f},
    };
    view.selection.level = SelectionLevel::Measurement;
    view.curveType = CurveType::Normalised;
    view.logAxes = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentAmplitude);
        m2->currentAmplitude = c.currentAmplitude;
        RecordingChart chart;
        view.Draw(chart);
        ASSERT_EQ(chart.SeriesCount(), 1);
        // |(-220 - 2020) / I * 0.5| + 1e-6 at index 20
        ExpectSeries(chart.series[0],
                     {30, {0, 1120.0 / c.divisor + 1e-6}, {290, 1149.0 / c.divisor + 1e-6}});
    }

    // Equal records: every value is the 1e-6 lift, never 0 on a log axis.
    m2->currentAmplitude = 2.0f;
    // With equal records the difference is zero, so only the 1e-6 lift is left.
    m2->voltage2 = m2->voltage1;
    RecordingChart chart;
    view.Draw(chart);
    ASSERT_EQ(chart.SeriesCount(), 1);
    ASSERT_EQ(chart.series[0].points.size(), 30u);
    for (const auto& p : chart.series[0].points) {
        EXPECT_GT(p.y, 0.0);
        EXPECT_FLOAT_EQ(static_cast<float>(p.y), 1e-6f);
    }
}

TEST_F(DecayViewTest, StaleCurveIsComputedBeforeItIsDrawn) {
    p5->curveValid = false; // the curve of its own set up above is stale now
    view.selection.level = SelectionLevel::Point;
    view.curveType = CurveType::Normalised;
    RecordingChart chart;
    view.Draw(chart);
    EXPECT_TRUE(p5->curveValid);
    ASSERT_NE(p5->curve, nullptr);
    ASSERT_EQ(chart.SeriesCount(), 1);
    ASSERT_EQ(chart.series[0].points.size(), 30u);
    // The drawn values must come from the recomputed curve, not from SetCurve's 4800 at index 20.
    EXPECT_NE(chart.series[0].points[0].y, 4800.0);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(chart.series[0].points[i].y, p5->curve->values[20 + i]);
    }
}

TEST_F(DecayViewTest, DrawingOffLeavesTheChartAlone) {
    // With drawing off, the chart is not cleared, and the old series and header stay at every
    // level.
    view.drawEnabled = false;
    for (SelectionLevel level :
         {SelectionLevel::Measurement, SelectionLevel::Point, SelectionLevel::Line}) {
        view.selection.level = level;
        const RecordingChart chart = DrawOnOldChart();
        EXPECT_EQ(chart.removeAllCount, 0);
        EXPECT_EQ(chart.SeriesCount(), 1);
        EXPECT_EQ(chart.header, "old header");
    }
    // Nothing selected yet, as before any project is loaded.
    DecayCurvePresenter fresh;
    RecordingChart chart;
    // A default-constructed presenter does not clear the chart.
    fresh.Draw(chart);
    EXPECT_EQ(chart.removeAllCount, 0);
}

TEST_F(DecayViewTest, MissingSelectionEmptiesTheChartAndKeepsItsTitles) {
    SurveyPoint* bare = AddPoint(store, 9, 2, 10, 0); // no measurements, no curve
    SurveyPoint* emptied = AddPoint(store, 9, 4, 10, 20);
    AddNumbered(store, 9, 4, 1);
    ComputePointCurve(*emptied);
    // After the only measurement is deleted, the old curve stays in place, yet this point must
    // still give an empty chart.
    store.DeleteMeasurement(9, 4, 1); // no measurements left, the old curve still in place
    ASSERT_NE(emptied->curve, nullptr);
    SurveyLine* noPoints = store.AddLine(10);

    struct Case {
        const char* name;
        SurveyLine* line;
        SurveyPoint* point;
        Measurement* m;
        SelectionLevel level;
    };
    // Each case leaves out something the level needs: a measurement, a point, a line, or data
    // under the point or line.
    const Case cases[] = {
        {"no measurement", line3, p5, nullptr, SelectionLevel::Measurement},
        {"no line at measurement level", nullptr, p5, m2, SelectionLevel::Measurement},
        {"no point at measurement level", line3, nullptr, m2, SelectionLevel::Measurement},
        {"no point", line3, nullptr, m2, SelectionLevel::Point},
        {"no line at point level", nullptr, p5, m2, SelectionLevel::Point},
        {"point without measurements", store.FindLine(9), bare, nullptr, SelectionLevel::Point},
        {"point whose measurements were deleted", store.FindLine(9), emptied, nullptr,
         SelectionLevel::Point},
        {"no line", nullptr, p5, m2, SelectionLevel::Line},
        {"line without points", noPoints, nullptr, nullptr, SelectionLevel::Line},
    };
    for (const Case& c : cases) {
        for (CurveType type : {CurveType::Voltage, CurveType::Normalised, CurveType::Current}) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(static_cast<int>(type)));
            view.selection.line = c.line;
            view.selection.point = c.point;
            view.selection.measurement = c.m;
            view.selection.level = c.level;
            view.curveType = type;
            ExpectEmptyWithOldTitles(DrawOnOldChart());
        }
    }
}

TEST_F(DecayViewTest, LinePointsWithoutDataGetEmptySeriesAndTheRestIsDrawn) {
    // Line 4: a point with data, one whose data file was missing, one whose measurements were
    // all deleted (its old curve still in place), and another with data.
    AddPoint(store, 4, 1, 10, 20);
    AddNumbered(store, 4, 1, 1);
    AddPoint(store, 4, 2, 10, 20);
    SurveyPoint* deleted = AddPoint(store, 4, 3, 10, 20);
    AddNumbered(store, 4, 3, 1);
    // The curve is computed and then its only measurement is deleted, so a non-null curve sits on
    // a point with no data.
    ComputePointCurve(*deleted);
    store.DeleteMeasurement(4, 3, 1);
    ASSERT_NE(deleted->curve, nullptr);
    SurveyPoint* last = AddPoint(store, 4, 6, 10, 20);
    AddNumbered(store, 4, 6, 1);

    view.selection.line = store.FindLine(4);
    view.selection.level = SelectionLevel::Line;
    view.curveType = CurveType::Normalised;
    RecordingChart chart;
    view.Draw(chart);
    EXPECT_EQ(chart.header, "归一化电压        [线号0004]");
    // One series per point, in point order. Points 2 and 3 get empty series, so the series index
    // still matches the point's position.
    ASSERT_EQ(chart.SeriesCount(), 4);
    EXPECT_EQ(chart.series[0].points.size(), 30u);
    EXPECT_TRUE(chart.series[1].points.empty());
    EXPECT_TRUE(chart.series[2].points.empty());
    ASSERT_EQ(chart.series[3].points.size(), 30u);
    // The last point's curve, computed on the way.
    ASSERT_TRUE(last->curveValid);
    // Index 20 is the zero index at x = 0, and index 49 is the last sample in the 0 to 300 window.
    EXPECT_EQ(chart.series[3].points[0].y, last->curve->values[20]);
    EXPECT_EQ(chart.series[3].points[29].y, last->curve->values[49]);
}

TEST_F(DecayViewTest, LineCurvesAreReadWithinEachCurve) {
    // Shorter curves than the window, and a zero index beyond the curve: no value outside it.
    SetCurve(*p7, 7000.0f, 25); // zero index 10: indices 10..24 only
    view.selection.level = SelectionLevel::Line;
    view.timeStart = -1000;
    view.timeEnd = 100000;
    RecordingChart chart;
    view.Draw(chart);
    ASSERT_EQ(chart.SeriesCount(), 2);
    // p5's 60 values from index 0 span x = -200 to 390 and values 5000 down to 4410. p7's 25
    // values, read at dt 10 from zero index 10, span x = -100 to 140 and values 7000 down to 6760.
    ExpectSeries(chart.series[0], {60, {-200, 5000}, {390, 4410}});
    ExpectSeries(chart.series[1], {25, {-100, 7000}, {140, 6760}});

    // A zero index of 40 lies past p7's 25 values, so a window starting at 0 finds none, and p7's
    // series is drawn empty.
    p7->zeroIndex = 40;
    RecordingChart beyond;
    view.timeStart = 0;
    view.Draw(beyond);
    ASSERT_EQ(beyond.SeriesCount(), 2);
    EXPECT_TRUE(beyond.series[1].points.empty());
}

TEST_F(DecayViewTest, PointMeansOfDifferentRecordLengthsReadNoRecordPastItsEnd) {
    SurveyPoint* mixed = AddPoint(store, 3, 11, 10, 20, 0, 6);
    AddNumbered(store, 3, 11, 1, 60, 6);
    // The second record has 40 voltage samples and 4 current samples, fewer than the first's 60
    // and 6.
    AddNumbered(store, 3, 11, 2, 40, 4); // shorter than the first
    view.selection.point = mixed;
    view.selection.level = SelectionLevel::Point;
    view.timeStart = 0;
    view.timeEnd = 100000;
    for (CurveType type : {CurveType::Voltage, CurveType::Normalised, CurveType::Current}) {
        SCOPED_TRACE(static_cast<int>(type));
        view.curveType = type;
        RecordingChart chart;
        view.Draw(chart);
        ASSERT_GE(chart.SeriesCount(), 1);
        // Lengths of the first measurement.
        EXPECT_EQ(chart.series[0].points.size(), type == CurveType::Current ? 6u : 40u);
    }
}

} // namespace
} // namespace orvex
