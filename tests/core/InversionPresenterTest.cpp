// The inversion in the preprocessing dialog: the settings it takes, the chart of one point's
// model over its apparent resistivity, and a line it cannot invert.
#include "presenters/InversionPresenter.h"

#include "FakeUi.h"
#include "RecordingChart.h"
#include "physics/ApparentResistivity.h"
#include "survey/SurveyStore.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvex {
namespace {

using test::FakeUi;
using test::RecordingChart;

TEST(InversionChoices, TheTextsBecomeTheChoicesOrAreRefusedWithTheReason) {
    const InversionChoiceTexts start = ShownInversionChoices(InversionChoices{});
    EXPECT_FALSE(start.halfSpace);
    EXPECT_EQ(start.layers, "25");
    EXPECT_EQ(start.lateral, "0.3");
    EXPECT_FALSE(start.single);
    EXPECT_TRUE(start.automaticColours);

    const struct {
        InversionChoiceTexts texts;
        const char* message; // empty: taken
    } cases[] = {
        {{true, " 12", "0.5", false, false, "2", "300"}, ""},
        // A single inversion has no tie, and automatic colours no limits, to check.
        {{false, "25", "0", true, true, "x", "-1"}, ""},
        {{false, "2.5", "0.3", false, true, "", ""}, "Enter an integer."},
        {{false, "1", "0.3", false, true, "", ""}, "层数必须在2到200之间"},
        {{false, "201", "0.3", false, true, "", ""}, "层数必须在2到200之间"},
        {{false, "25", "abc", false, true, "", ""}, "Enter a number."},
        {{false, "25", "0", false, true, "", ""}, "横向约束必须大于0（不约束请选择单点反演）"},
        {{false, "25", "0.3", false, false, "1", "x"}, "Enter a number."},
        {{false, "25", "0.3", false, false, "0", "100"}, "色标范围必须大于0（对数色标）"},
        {{false, "25", "0.3", false, false, "100", "100"}, "色标下限必须小于上限"},
        {{false, "25", "0.3", false, false, "200", "100"}, "色标下限必须小于上限"},
    };
    for (const auto& c : cases) {
        FakeUi ui;
        const std::optional<InversionChoices> taken = TakeInversionChoices(c.texts, ui);
        SCOPED_TRACE(c.texts.layers + "|" + c.texts.lateral + "|" + c.texts.colourMin + "|" +
                     c.texts.colourMax);
        if (*c.message) {
            EXPECT_FALSE(taken);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
        } else {
            ASSERT_TRUE(taken);
            EXPECT_TRUE(ui.messages.empty());
        }
    }
    FakeUi ui;
    const auto fixed = TakeInversionChoices({true, " 12", "0.5", false, false, "2", "300"}, ui);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->space, Space::Half);
    EXPECT_EQ(fixed->layers, 12);
    EXPECT_EQ(fixed->lateral, 0.5);
    EXPECT_FALSE(fixed->automaticColours);
    EXPECT_EQ(fixed->colourMin, 2.0);
    EXPECT_EQ(fixed->colourMax, 300.0);
    EXPECT_FALSE(fixed->fan);
    const auto fan = TakeInversionChoices({false, "25", "0.3", false, true, "", "", true}, ui);
    ASSERT_TRUE(fan);
    EXPECT_TRUE(fan->fan);
    EXPECT_TRUE(ShownInversionChoices(*fan).fan);
    // Each point alone: no tie reaches the inversion.
    const auto single = TakeInversionChoices({false, "25", "0.5", true, true, "", ""}, ui);
    ASSERT_TRUE(single);
    EXPECT_EQ(InversionSettingsOf(*single, {}).lateral, 0.0);
    EXPECT_EQ(InversionSettingsOf(*fixed, {}).lateral, 0.5);
    EXPECT_EQ(InversionSettingsOf(*fixed, {}).space, Space::Half);
}

// One point inverted on layers with tops 0, 2, 5, 10 and 20 m, its sounding of five gates: the
// third flagged below the noise, so that the model's predicted values (one per usable gate)
// must be matched to the right gates.
InversionOutcome OnePoint() {
    InversionOutcome o;
    o.lineNumber = 3;
    o.sounding.space = Space::Whole;
    o.inversion.pointNumbers = {7, 8};
    o.inversion.inverted.depths.tops = {0.0, 2.0, 5.0, 10.0, 20.0};
    InvertedPoint point;
    point.logResistivity = {std::log(100.0), std::log(50.0), std::log(10.0), std::log(40.0),
                            std::log(80.0)};
    point.misfit = 1.25;
    point.doi = 15.0;
    Sounding s;
    s.rampMicroseconds = 10.0;
    const double tLast = 5000.0;
    s.referenceMicroseconds = tLast;
    const double times[] = {20.0, 50.0, 100.0, 200.0, 500.0};
    const double rhos[] = {90.0, 60.0, 30.0, 25.0, 35.0};
    for (int g = 0; g < 5; ++g) {
        SoundingGate gate;
        gate.sampleTime = times[g];
        gate.value = HomogeneousResponse(Space::Whole, {}, times[g], rhos[g], 10.0, tLast);
        gate.standardError = 0.05 * gate.value;
        gate.allResistivity = rhos[g];
        gate.depth = DiffusionDepth(times[g], rhos[g]);
        gate.allResistivityLogError = 0.1 * (g + 1);
        gate.flag = g == 2 ? GateFlag::BelowNoiseFloor : GateFlag::Ok;
        s.gates.push_back(gate);
        if (g != 2) {
            // The model fits every usable gate but the last, whose value it makes twice as large.
            point.predicted.push_back(g == 4 ? 2.0 * gate.value : gate.value);
        }
    }
    o.soundings = {s, Sounding{}};
    o.inversion.inverted.points = {point, InvertedPoint{}};
    return o;
}

TEST(InvertedModelChart, DrawsTheStaircaseTheDataWithTheirErrorsTheFitAndTheDepthOfInvestigation) {
    const InversionOutcome o = OnePoint();
    RecordingChart chart;
    DrawInvertedModel(chart, o, 0);
    EXPECT_EQ(chart.header, "反演模型 [线号0003 点号0007]");
    EXPECT_TRUE(chart.leftLog);
    EXPECT_TRUE(chart.bottomLog);
    EXPECT_EQ(chart.bottomTitle, "深度(m)");
    EXPECT_EQ(chart.leftTitle, "电阻率(Ω·m)");
    ASSERT_EQ(chart.series.size(), 4u);

    // Two points per layer; the corners lie on the boundaries, the first layer starts above them.
    const auto& stair = chart.series[kModelSeries].points;
    const auto& tops = o.inversion.inverted.depths.tops;
    const auto& model = o.inversion.inverted.points[0].logResistivity;
    ASSERT_EQ(stair.size(), 2 * tops.size());
    EXPECT_GT(stair[0].x, 0.0);
    EXPECT_LT(stair[0].x, tops[1]);
    for (size_t j = 0; j < tops.size(); ++j) {
        EXPECT_NEAR(stair[2 * j].y, std::exp(model[j]), 1e-9);
        EXPECT_NEAR(stair[2 * j + 1].y, std::exp(model[j]), 1e-9);
        if (j > 0) {
            EXPECT_EQ(stair[2 * j].x, tops[j]);
            EXPECT_EQ(stair[2 * j - 1].x, tops[j]);
        }
    }
    EXPECT_GT(stair.back().x, tops.back());

    // The four usable gates at their depths, bars of one standard error of ln rho either side.
    const auto& observed = chart.series[kObservedSeries];
    const Sounding& s = o.soundings[0];
    const size_t usable[] = {0, 1, 3, 4};
    ASSERT_EQ(observed.points.size(), 4u);
    ASSERT_EQ(observed.barX.size(), 4u);
    EXPECT_TRUE(observed.markers);
    for (size_t k = 0; k < 4; ++k) {
        const SoundingGate& g = s.gates[usable[k]];
        EXPECT_EQ(observed.points[k].x, g.depth);
        EXPECT_EQ(observed.points[k].y, g.allResistivity);
        EXPECT_EQ(observed.barX[k], g.depth);
        EXPECT_NEAR(observed.barLow[k], g.allResistivity * std::exp(-g.allResistivityLogError),
                    1e-12);
        EXPECT_NEAR(observed.barHigh[k], g.allResistivity * std::exp(g.allResistivityLogError),
                    1e-12);
    }

    // The fit lies on the gates the model fits and below the one it overshoots (a larger voltage
    // reads as a lower resistivity).
    const auto& fit = chart.series[kFitSeries].points;
    ASSERT_EQ(fit.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(fit[k].x, observed.points[k].x);
        EXPECT_NEAR(fit[k].y, observed.points[k].y, 1e-6 * observed.points[k].y);
    }
    EXPECT_LT(fit[3].y, 0.8 * observed.points[3].y);

    // The depth of investigation: an upright line across everything drawn.
    const auto& doi = chart.series[kDoiSeries].points;
    ASSERT_EQ(doi.size(), 2u);
    EXPECT_EQ(doi[0].x, 15.0);
    EXPECT_EQ(doi[1].x, 15.0);
    EXPECT_LT(doi[0].y, 10.0);
    EXPECT_GT(doi[1].y, observed.barHigh[0]);

    // A point without a model: titled, nothing drawn.
    DrawInvertedModel(chart, o, 1);
    EXPECT_EQ(chart.header, "反演模型 [线号0003 点号0008] 无可用数据");
    for (const auto& series : chart.series) {
        EXPECT_TRUE(series.points.empty());
    }
}

TEST(InvertedModelChart, TheTableShowsEveryPointWithItsMisfitAndDepthOfInvestigation) {
    const std::vector<InvertedPointRow> rows = InvertedPointRows(OnePoint());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].point, "7");
    EXPECT_EQ(rows[0].misfit, "1.25");
    EXPECT_EQ(rows[0].doi, "15.0");
    EXPECT_TRUE(rows[0].hasModel);
    EXPECT_EQ(rows[1].point, "8");
    EXPECT_EQ(rows[1].misfit, "—");
    EXPECT_FALSE(rows[1].hasModel);
}

TEST(LineInversionRun, ALineWithoutAUsableGateIsRefusedBeforeAnyWindowOpens) {
    SurveyLine line;
    line.lineNumber = 1;
    line.points.push_back(std::make_unique<SurveyPoint>());
    InversionJob job;
    job.line = &line;
    job.gateTimes = {100, 200, 300};
    job.gateValues = {{}}; // the point has no curve
    FakeUi ui;
    const InversionOutcome o = RunLineInversion(job, ui);
    EXPECT_EQ(o.code, ResultCode::Refused);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{
                                     "没有可用于反演的时间道数据（时间道数据须大于0且高于噪声）"});
    EXPECT_TRUE(ui.progress.empty());
}

} // namespace
} // namespace orvex
