/*
 * Drives PreprocessPresenter, the gate dialog, from outside. A fixture opens a project on disk and
 * builds the presenter over a FakeView window and two ProbedChart charts. Tests then call
 * presenter methods and chart mouse callbacks as the window would, and check the view, the chart
 * series, the gate cache files and the messages. Expected gate times and values are not fixed
 * numbers: they are recomputed with ComputeGateTimes and ComputeGateValues over the store's
 * curves. DialogHarness holds the state both fixtures share, and Open must run before any dialog
 * call.
 */
#include "FakeUi.h"
#include "ProjectBytes.h"
#include "RecordingChart.h"
#include "SimulatedSurvey.h"
#include "SurveyOnDisk.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "formats/PointFile.h"
#include "gates/GateStatistics.h"
#include "gates/TimeGates.h"
#include "presenters/PreprocessPresenter.h"
#include "reports/LineReport.h"
#include "services/Messages.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::Bytes;
using test::FakeUi;
using test::ReadBytes;
using test::RecordingChart;
using test::TempDir;
using test::WriteBytes;
using Values = std::vector<std::vector<float>>;

// The window around the two charts, as the dialog last set it.
class FakeView : public PreprocessView {
public:
    // Each Set call replaces these fields wholesale, so they hold the last state the dialog
    // pushed, not a history.
    std::vector<std::string> lineItems;
    // -2 marks "never set"; the dialog itself sends -1 for an empty line list, as the
    // empty-project test shows.
    int lineSelected = -2;
    std::string pointRoot;
    std::vector<std::string> pointItems;
    // Same -2 sentinel as lineSelected, distinct from any position the dialog sends.
    int pointSelected = -2;
    // Unlike the other fields this keeps every call, so a test can check that a lower-chart pick
    // selected the tree item exactly once, or never.
    std::vector<int> pointItemSelections; // SelectPointItem calls
    std::vector<std::string> gateItems;
    // Counts SetGateListItems calls, so a test can prove that a refused setting left the list
    // alone rather than refilling it with equal items.
    int gateListFills = 0;
    // Indexed by PreprocessView::Field. Tests write here to play the user typing, and the dialog
    // reads the text back through GateFieldText.
    std::array<std::string, 3> fields;
    std::string axisText;
    // Empty until the dialog first calls SetGateActionsEnabled, so a test can tell "disabled" from
    // "never told".
    std::optional<bool> actionsEnabled;

    void SetLineItems(const std::vector<std::string>& items, int selected) override {
        lineItems = items;
        lineSelected = selected;
    }
    void SetPointItems(const std::string& root, const std::vector<std::string>& points,
                       int selected) override {
        pointRoot = root;
        pointItems = points;
        pointSelected = selected;
    }
    void SelectPointItem(int position) override { pointItemSelections.push_back(position); }
    void SetGateListItems(const std::vector<std::string>& items) override {
        gateItems = items;
        ++gateListFills;
    }
    // std::array::at throws std::out_of_range for a Field outside the three slots instead of
    // reading past the array.
    std::string GateFieldText(Field field) const override { return fields.at(field); }
    void SetGateFieldText(Field field, const std::string& text) override {
        fields.at(field) = text;
    }
    void SetUpperAxisText(const std::string& text) override { axisText = text; }
    void SetGateActionsEnabled(bool enabled) override { actionsEnabled = enabled; }
    void SetUndoEnabled(bool canUndo, bool canRedo) override { undoState = {canUndo, canRedo}; }
    // The (canUndo, canRedo) pair as last pushed; both start false.
    std::pair<bool, bool> undoState{false, false};
};

// A recording chart that also keeps where it was asked for points and values, and answers
// the point question per series.
class ProbedChart : public RecordingChart {
public:
    // One PointAtPixel call, compared whole so tests can check the exact order and arguments of
    // the probes.
    struct Probe {
        int series, x, y;
        bool operator==(const Probe&) const = default;
    };
    // Mutable because PointAtPixel and PixelToValue are const overrides that still must record
    // each call.
    mutable std::vector<Probe> probes;
    mutable std::vector<int> valueProbes;
    std::map<int, int> hits; // series -> point index; other series answer pointAtPixel

    // Looks up the series in hits first and falls back to the inherited pointAtPixel, so a test
    // can make only some series answer with a point; tests use -1 for "nothing here".
    int PointAtPixel(int series, int x, int y) const override {
        probes.push_back({series, x, y});
        const auto hit = hits.find(series);
        return hit != hits.end() ? hit->second : pointAtPixel;
    }
    // Returns pixelValue whatever y is, so the test chooses the value a drag sets; y is kept to
    // prove which pixel was converted.
    double PixelToValue(int y) const override {
        valueProbes.push_back(y);
        return pixelValue;
    }
};

// Right-aligns the time in seven characters, e.g. 100 gives "    100 us"; 32 bytes hold any
// int32_t with its sign and the unit.
std::string GateItem(int32_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%7d us", time);
    return text;
}

// Makes one item per gate, for every time but the last: the dialog's times carry one entry more
// than the gate count (13 for 12 gates).
std::vector<std::string> GateItems(const std::vector<int32_t>& times) {
    std::vector<std::string> items;
    for (size_t j = 0; j + 1 < times.size(); ++j) {
        items.push_back(GateItem(times[j]));
    }
    return items;
}

// Gate values of every point of a line, from the curves in the store.
Values CurveGateValues(const SurveyLine& line, const std::vector<int32_t>& times) {
    // A point without a curve gets an empty row rather than being skipped, so rows stay aligned
    // with point positions as the dialog's own rows are.
    Values values;
    for (const auto& p : line.points) {
        values.push_back(
            p->curve ? ComputeGateValues(p->curve->values, p->zeroIndex, times, p->sampleInterval)
                     : std::vector<float>{});
    }
    return values;
}

// A cache file laid out field by field.
// The cache file of a line as the dialog writes it: the header, the values point by point, and
// when the line is given, its points' numbers, their count and "PTNO".
Bytes CacheBytes(const GateSettings& s, const Values& values, const SurveyLine* line = nullptr) {
    Bytes b;
    // Header of three int32 values in GateSettings order: start, end, count.
    b.i32(s.start).i32(s.end).i32(s.count);
    for (const auto& point : values) {
        // Exactly count floats per point, so the body is 4 x points x count bytes after the
        // 12-byte header.
        for (int32_t j = 0; j < s.count; ++j) {
            // Points without values are written as count zeros, so every later point keeps its
            // offset.
            b.f32(point.empty() ? 0.0f : point[static_cast<size_t>(j)]);
        }
    }
    // Without a line the trailer is left out; the cache-acceptance test writes such files, and the
    // dialog still takes them when the header and size fit.
    if (line) {
        for (const auto& point : line->points) {
            b.i32(point->pointNumber);
        }
        // The point count follows the point numbers, then the four ASCII bytes P, T, N, O end the
        // file.
        b.i32(static_cast<int32_t>(line->points.size()));
        b.data.insert(b.data.end(), {'P', 'T', 'N', 'O'});
    }
    return b;
}

// Everything the dialog might change in the survey: the loaded data and the curves.
std::string SurveyState(const SurveyStore& store) {
    // Describe covers the loaded data; the per-point validity flag and every curve sample are
    // added so that any curve the dialog recomputed or touched shows up as a difference.
    // std::to_string prints floats with six decimals, so smaller changes are not seen.
    std::string state = test::Describe(store);
    for (const auto& l : store.lines) {
        for (const auto& p : l->points) {
            state += p->curveValid ? "valid" : "invalid";
            if (p->curve) {
                for (float v : p->curve->values) {
                    state += " " + std::to_string(v);
                }
            }
            state += "\n";
        }
    }
    return state;
}

// The dialog on an opened project, with its window and charts.
class DialogHarness {
public:
    // Replaces any earlier presenter, then calls Start, which fills the view and the charts; the
    // dialog takes doc.sampleInterval, which is 10 us in both fixtures.
    void Open(GateSettings settings) {
        dialog = std::make_unique<PreprocessPresenter>(doc, ui, view, upper, lower, settings,
                                                       doc.sampleInterval);
        dialog->Start();
    }
    std::filesystem::path CacheFile(int32_t lineNumber) const {
        // The argument is the line number, not the line's index in the store: CacheFile(1) belongs
        // to the first line.
        return GateCachePath(doc.Location().DataFolder(), lineNumber);
    }
    void SetFields(const std::string& start, const std::string& end, const std::string& count) {
        // Only sets the texts; nothing happens until a test calls OnGateFieldCommitted or
        // OnGateUpDown, which read them back.
        view.fields = {start, end, count};
    }
    // A drag on the upper chart that sets `gate` of the current point to `value`.
    void DragUpper(int gate, double value) {
        // Manual editing must be on, or the press starts no drag.
        dialog->SetManualEdit(true);
        // Series not listed in hits answer pointAtPixel, so the press lands on marker `gate` of
        // whichever series is probed.
        upper.pointAtPixel = gate;
        upper.pixelValue = value;
        // Left button (1) down, one move, left button up: a single drag and so a single undo step.
        // The y pixels are arbitrary, since PixelToValue ignores them.
        upper.listener->OnChartMouseDown(1, 100, 50);
        upper.listener->OnChartMouseMove(100, 60);
        upper.listener->OnChartMouseUp(1, 100, 60);
    }

    // ui is declared before doc, which takes it in its constructor, so ui is constructed first.
    FakeUi ui;
    ProjectDocument doc{ui};
    FakeView view;
    // The view and the charts are declared before dialog and so outlive it. The presenter's
    // destructor clears the listeners of charts that still exist.
    ProbedChart upper, lower;
    std::unique_ptr<PreprocessPresenter> dialog;
};

// ---------------------------------------------------------------------------------------------
// A simulated survey: lines 1 and 2 with points 3, 5, 7, 9, 11; 2000 samples, zero index 100,
// dt 10 us, so the last sample inside the curves lies at 18990 us.

constexpr int32_t kLast = 18990;
// Start 100 us, end 10000 us, 12 gates. The end lies below kLast, (2000 - 1 - 100) x 10 = 18990
// us, so it is not cut.
const GateSettings kSettings{100, 10000, 12};

class PreprocessDialogTest : public ::testing::Test, protected DialogHarness {
protected:
    // Every test starts from the same freshly written two-line survey, and opening it must raise
    // no message.
    void SetUp() override {
        ASSERT_EQ(test::WriteTwoLineSurvey(dir / "survey.prj"), "");
        ASSERT_EQ(doc.OpenProjectFile(dir / "survey.prj"), JobResult::Done);
        ASSERT_TRUE(ui.messages.empty());
        ASSERT_EQ(doc.sampleInterval, 10);
    }

    // k is the index in the store, so Line(0) is line number 1.
    const SurveyLine& Line(int k) const { return *doc.store.lines[static_cast<size_t>(k)]; }
    // Computes every point's curve in advance, for tests that need Computed or the survey's state
    // before the dialog has computed any curves itself.
    void ComputeCurves() {
        for (const auto& line : doc.store.lines) {
            for (const auto& p : line->points) {
                ComputePointCurve(*p);
            }
        }
    }
    // Gate times as the dialog should get them: sample interval 10, with the curves' last sample
    // as the limit, so an end beyond it is cut.
    static std::vector<int32_t> Times(GateSettings s) { return ComputeGateTimes(s, 10, kLast); }
    // Reads the curves in the store; rows of points whose curve is not computed yet come out
    // empty.
    Values Computed(int k, GateSettings s) const { return CurveGateValues(Line(k), Times(s)); }

    // The upper chart shows the curve of point `position` in blue between the first and the
    // last gate and the point's current gate values as red markers.
    void ExpectUpperChart(int position) const {
        // Taken from the dialog's current line, so the check follows whatever line is shown.
        const SurveyPoint& shown = *dialog->currentLine()->points[static_cast<size_t>(position)];
        const std::vector<float>& curve = shown.curve->values;
        const int64_t n = shown.curve->count();
        const int64_t z = shown.zeroIndex;
        const GateSettings& s = dialog->gateSettings();
        char header[64];
        // %04d pads the point number to four digits, e.g. 3 gives 0003.
        std::snprintf(header, sizeof header, "归一化电压曲线 [点号%04d]", shown.pointNumber);
        EXPECT_EQ(upper.header, header);
        ASSERT_EQ(upper.series.size(), 2u);
        EXPECT_EQ(upper.series[0].colour, kBlue);
        EXPECT_EQ(upper.series[1].colour, kRed);
        EXPECT_TRUE(upper.series[1].markers);
        std::vector<std::pair<double, double>> blue, expectedBlue;
        for (const auto& q : upper.series[0].points) {
            blue.emplace_back(q.x, q.y);
        }
        // Expected curve: sample k after the zero index, starting at k = start/10, while x = k x
        // 10 stays below the end and the sample exists. With kSettings, k runs from 10 to 999, so
        // x runs from 100 to 9990 us: 990 points.
        for (int64_t k = s.start / 10; k < n && z + k < n && k * 10 < s.end; ++k) {
            expectedBlue.emplace_back(k * 10, curve[static_cast<size_t>(z + k)]);
        }
        EXPECT_EQ(blue, expectedBlue);
        const std::vector<float>& gates = dialog->gateValues()[static_cast<size_t>(position)];
        // One marker per gate; each marker's x is its gate's time, so the last entry of gateTimes
        // gets no marker.
        ASSERT_EQ(upper.series[1].points.size(), static_cast<size_t>(s.count));
        for (int32_t j = 0; j < s.count; ++j) {
            const auto& m = upper.series[1].points[static_cast<size_t>(j)];
            EXPECT_EQ(m.x, dialog->gateTimes()[static_cast<size_t>(j)]) << "gate " << j;
            EXPECT_EQ(m.y, gates[static_cast<size_t>(j)]) << "gate " << j;
            EXPECT_EQ(m.colour, kRed);
        }
        // Every marker carries a bar of its gate's standard error either side, where it stands.
        const GateStatistics stats = ComputeGateStatistics(
            *dialog->currentLine()->points[static_cast<size_t>(position)], dialog->gateTimes(), 10);
        ASSERT_EQ(stats.standardErrors.size(), static_cast<size_t>(s.count));
        const auto& bars = upper.series[1];
        ASSERT_EQ(bars.barX.size(), static_cast<size_t>(s.count));
        for (size_t j = 0; j < bars.barX.size(); ++j) {
            const double e = stats.standardErrors[j];
            EXPECT_GT(e, 0.0);
            EXPECT_EQ(bars.barX[j], dialog->gateTimes()[j]);
            EXPECT_DOUBLE_EQ(bars.barLow[j], gates[j] - e);
            EXPECT_DOUBLE_EQ(bars.barHigh[j], gates[j] + e);
        }
        // Only the red marker series carries bars; the blue curve must have none.
        EXPECT_TRUE(upper.series[0].barX.empty());
    }

    // The lower chart: one red series per gate with markers, x the point number, y the current
    // gate value of the point.
    void ExpectLowerChart() const {
        // Assumes every point of the line has a curve, which holds for the simulated survey; the
        // second fixture checks its lower chart by hand.
        const SurveyLine& line = *dialog->currentLine();
        char header[64];
        std::snprintf(header, sizeof header, "多测道曲线 [线%04d]", line.lineNumber);
        EXPECT_EQ(lower.header, header);
        // The lower chart's value axis is logarithmic whatever the upper chart's axes are.
        EXPECT_TRUE(lower.leftLog);
        const int32_t count = dialog->gateSettings().count;
        ASSERT_EQ(lower.series.size(), static_cast<size_t>(count));
        for (int32_t j = 0; j < count; ++j) {
            const auto& series = lower.series[static_cast<size_t>(j)];
            EXPECT_EQ(series.colour, kRed);
            EXPECT_TRUE(series.markers);
            ASSERT_EQ(series.points.size(), line.points.size());
            for (size_t p = 0; p < line.points.size(); ++p) {
                // x is the point number, e.g. 3, 5, 7, not the point's position.
                EXPECT_EQ(series.points[p].x, line.points[p]->pointNumber);
                EXPECT_EQ(series.points[p].y, dialog->gateValues()[p][static_cast<size_t>(j)])
                    << "gate " << j << " point " << p;
            }
        }
    }

    TempDir dir;
};

// Uses settings that need no cut and checks everything Start shows for the first line.
TEST_F(PreprocessDialogTest, StartShowsTheFirstLine) {
    Open(kSettings);
    EXPECT_EQ(view.lineItems, (std::vector<std::string>{"线号0001", "线号0002"}));
    EXPECT_EQ(view.lineSelected, 0);
    EXPECT_EQ(view.pointRoot, "线号0001");
    EXPECT_EQ(view.pointItems, (std::vector<std::string>{"点号0003", "点号0005", "点号0007",
                                                         "点号0009", "点号0011"}));
    EXPECT_EQ(view.pointSelected, 0);
    EXPECT_EQ(view.fields, (std::array<std::string, 3>{"100", "10000", "12"}));
    EXPECT_EQ(view.axisText, "普通坐标");
    EXPECT_EQ(view.actionsEnabled, true);
    EXPECT_TRUE(ui.messages.empty());

    EXPECT_EQ(dialog->currentLine(), &Line(0));
    EXPECT_EQ(dialog->currentPointIndex(), 0);
    EXPECT_EQ(dialog->gateTimes(), Times(kSettings));
    EXPECT_EQ(dialog->gateTimes().size(), 13u);
    ASSERT_EQ(view.gateItems.size(), 12u);
    // GateItem's seven-character right alignment, for the first gate time of 100 us.
    EXPECT_EQ(view.gateItems[0], "    100 us");
    EXPECT_EQ(view.gateItems, GateItems(dialog->gateTimes()));
    // The dialog computes the curves it needs; the gate values come from them.
    EXPECT_EQ(dialog->computedGateValues(), Computed(0, kSettings));
    EXPECT_EQ(dialog->gateValues(), dialog->computedGateValues());

    EXPECT_FALSE(upper.leftLog);
    EXPECT_FALSE(upper.bottomLog);
    ExpectUpperChart(0);
    EXPECT_EQ(upper.series[0].points.size(), 990u); // 100 us up to 9990 us
    ExpectLowerChart();
    EXPECT_EQ(upper.listener, &dialog->UpperMouse());
    EXPECT_EQ(lower.listener, &dialog->LowerMouse());
    // Destroying the presenter clears both listeners, so no chart keeps a pointer into it.
    dialog.reset();
    EXPECT_EQ(upper.listener, nullptr);
    EXPECT_EQ(lower.listener, nullptr);
}

TEST_F(PreprocessDialogTest, EndBeyondTheCurvesIsCutToTheirLastSample) {
    Open({100, 30000, 12});
    // 30000 lies past kLast, so the end used is 18990 us.
    EXPECT_EQ(dialog->gateSettings().end, kLast);
    EXPECT_EQ(view.fields[PreprocessView::GateEnd], "30000"); // the field keeps what was typed
    EXPECT_EQ(dialog->gateTimes(), Times({100, kLast, 12}));
    // The last time is one sample before the cut end: 18980 us.
    EXPECT_EQ(dialog->gateTimes().back(), kLast - 10);
    EXPECT_EQ(dialog->gateValues(), Computed(0, {100, kLast, 12}));
    ExpectUpperChart(0);
    // The blue points stop at 18980 us, since x must stay below the end.
    EXPECT_EQ(upper.series[0].points.back().x, 18980);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreprocessDialogTest, PointChangeRedrawsOnlyTheUpperChart) {
    Open(kSettings);
    const auto lowerBefore = lower.series;
    // removeAllCount only rises when the lower chart is rebuilt, so an equal count proves the
    // chart was left alone.
    const int rebuilds = lower.removeAllCount;
    dialog->SelectPoint(3);
    EXPECT_EQ(dialog->currentPointIndex(), 3);
    ExpectUpperChart(3);
    EXPECT_EQ(lower.removeAllCount, rebuilds);
    EXPECT_EQ(lower.series.size(), lowerBefore.size());
    // Positions outside the line (the line item of the tree) change nothing.
    dialog->SelectPoint(-1);
    // Position 5 is one past the last of the five points.
    dialog->SelectPoint(5);
    EXPECT_EQ(dialog->currentPointIndex(), 3);
    ExpectUpperChart(3);
}

TEST_F(PreprocessDialogTest, AxisButtonSwitchesTheUpperChart) {
    Open(kSettings);
    dialog->ToggleUpperAxes();
    EXPECT_EQ(view.axisText, "对数坐标");
    EXPECT_TRUE(upper.leftLog);
    EXPECT_TRUE(upper.bottomLog);
    EXPECT_TRUE(dialog->upperLogScale());
    dialog->ToggleUpperAxes();
    EXPECT_EQ(view.axisText, "普通坐标");
    EXPECT_FALSE(upper.leftLog);
    EXPECT_FALSE(upper.bottomLog);
    // Toggling touches only the upper chart; the lower one keeps its log axis.
    EXPECT_TRUE(lower.leftLog);
}

TEST_F(PreprocessDialogTest, LineChangeKeepsTheEditsOfTheLineLeftInItsCacheFile) {
    Open(kSettings);
    dialog->SelectPoint(2);
    // Gate 5 of the point at position 2, point number 7, becomes 77.25.
    DragUpper(5, 77.25);
    const Values edited = dialog->gateValues();
    ASSERT_NE(edited, dialog->computedGateValues());

    dialog->SelectLine(1);
    // Leaving line index 0 writes its values, edits included, with the point trailer, into the
    // cache of line number 1.
    EXPECT_EQ(ReadBytes(CacheFile(1)), CacheBytes(kSettings, edited, &Line(0)).data);
    EXPECT_EQ(dialog->currentLine(), &Line(1));
    EXPECT_EQ(dialog->currentPointIndex(), 0);
    EXPECT_EQ(view.pointRoot, "线号0002");
    EXPECT_EQ(view.pointItems.size(), 5u);
    EXPECT_EQ(view.gateItems, GateItems(Times(kSettings)));
    EXPECT_EQ(dialog->gateValues(), Computed(1, kSettings));
    ExpectUpperChart(0);
    ExpectLowerChart();
    EXPECT_FALSE(std::filesystem::exists(CacheFile(2)));

    // Back on line 1 with the same settings: the edit is there again, on top of the computed
    // values.
    DragUpper(0, 3.5);
    dialog->SelectLine(0);
    EXPECT_EQ(dialog->gateValues(), edited);
    EXPECT_EQ(dialog->computedGateValues(), Computed(0, kSettings));
    ExpectUpperChart(0);
    ExpectLowerChart();
    // Closing keeps the line shown as well.
    DragUpper(1, 9.0);
    const Values closing = dialog->gateValues();
    dialog->Close();
    EXPECT_EQ(ReadBytes(CacheFile(1)), CacheBytes(kSettings, closing, &Line(0)).data);
    Values line2 = Computed(1, kSettings);
    line2[0][0] = 3.5f;
    EXPECT_EQ(ReadBytes(CacheFile(2)), CacheBytes(kSettings, line2, &Line(1)).data);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreprocessDialogTest, ChangingASettingDropsTheEditsOfEveryLine) {
    Open(kSettings);
    // Edits on both lines; each is saved to its line's cache when the dialog leaves that line.
    DragUpper(3, 500.0);
    dialog->SelectLine(1);
    DragUpper(4, 600.0);
    ASSERT_TRUE(std::filesystem::exists(CacheFile(1)));

    // The up arrow turns count 12 into 13. That is a new setting, so both caches are deleted and
    // the shown line index 1 is recomputed.
    dialog->OnGateUpDown(true);
    EXPECT_FALSE(std::filesystem::exists(CacheFile(1)));
    EXPECT_FALSE(std::filesystem::exists(CacheFile(2)));
    EXPECT_EQ(dialog->gateValues(), Computed(1, {100, 10000, 13}));
    // Back to 12 brings back the old settings but not the edits, because their caches are gone.
    dialog->OnGateUpDown(false); // the settings are back as they were
    EXPECT_EQ(dialog->gateValues(), Computed(1, kSettings));
    dialog->SelectLine(0);
    EXPECT_EQ(dialog->gateValues(), Computed(0, kSettings));
}

TEST_F(PreprocessDialogTest, StartTakesTheCacheFileOnlyWhenItFits) {
    // The curves must exist before Open so that Computed can build the expected file content.
    ComputeCurves();
    const Values computed = Computed(0, kSettings);
    Values cached = computed;
    for (auto& point : cached) {
        // Tripling gate 4 of every point makes the cached values differ from the computed ones.
        point[4] *= 3.0f;
    }
    Values fewer = cached;
    // Four rows for a five-point line.
    fewer.pop_back();
    struct Case {
        const char* name;
        GateSettings opened, file;
        Values values;
        bool used;
    } cases[] = {
        {"same settings", kSettings, kSettings, cached, true},
        {"other start", kSettings, {101, 10000, 12}, cached, false},
        {"other end", kSettings, {100, 9999, 12}, cached, false},
        {"other count", kSettings, {100, 10000, 11}, cached, false},
        {"one point short", kSettings, kSettings, fewer, false},
        // The file keeps the end the values were computed with: the cut one.
        {"cut end", {100, 30000, 12}, {100, kLast, 12}, Computed(0, {100, kLast, 12}), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.used) {
            // Makes values that should be used differ from the computed ones in at least one
            // place; in the cut-end case, whose values are the computed ones, this is the only
            // difference.
            c.values[1][2] = 1234.5f;
        }
        // No line is given, so the file carries the header and the values only.
        Bytes file = CacheBytes(c.file, c.values);
        // With a count of 11 the file holds 12 + 4 x 5 x 11 = 232 bytes. Padding it to 12 + 4 x 5
        // x 12 = 252 bytes, the size 12 gates need, leaves the header count as the only reason to
        // refuse it.
        if (c.file.count != c.opened.count) {
            // Long enough for the settings opened, so that only the header differs.
            file.data.resize(12 + 4 * 5 * 12);
        }
        // Line number 1 is the line Start shows, so its cache is read at Open.
        WriteBytes(CacheFile(1), file.data);
        Open(c.opened);
        // The computed values follow the opened settings whatever the file holds.
        EXPECT_EQ(dialog->computedGateValues(), Computed(0, c.opened));
        EXPECT_EQ(dialog->gateValues(), c.used ? c.values : Computed(0, c.opened));
        ExpectUpperChart(0);
        ExpectLowerChart();
        // Restore goes back to the computed values, also from values of the file.
        dialog->RestoreAll();
        EXPECT_EQ(dialog->gateValues(), Computed(0, c.opened));
        // Drops this case's presenter before the next case writes its file and opens again.
        dialog.reset();
    }
}

TEST_F(PreprocessDialogTest, GateFieldEditsRecompute) {
    Open(kSettings);
    struct Case {
        std::string start, end, count;
        GateSettings used;
    } cases[] = {
        {"100", "5000", "12", {100, 5000, 12}},  {"200", "5000", "12", {200, 5000, 12}},
        {"200", "5000", "20", {200, 5000, 20}},  {"200", "5000", "2", {200, 5000, 2}},
        {" 50", "40000", "30", {50, kLast, 30}},
    };
    // The cases run in turn on one presenter, each starting from the previous case's settings. "
    // 50" with a leading space is read as 50, and the end of 40000 is cut to kLast.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " " + c.end + " " + c.count);
        // Junk 3-byte caches for both lines; a valid new setting must delete them whatever they
        // hold.
        WriteBytes(CacheFile(1), {1, 2, 3});
        WriteBytes(CacheFile(2), {1, 2, 3});
        // An edit that the new setting must throw away.
        DragUpper(0, 42.0);
        const int rebuilds = lower.removeAllCount;
        SetFields(c.start, c.end, c.count);
        // The field committed is the count, yet all three fields are read: the first case changes
        // only the end.
        dialog->OnGateFieldCommitted(PreprocessView::GateCount);
        EXPECT_EQ(dialog->gateSettings().start, c.used.start);
        EXPECT_EQ(dialog->gateSettings().end, c.used.end);
        EXPECT_EQ(dialog->gateSettings().count, c.used.count);
        EXPECT_EQ(dialog->gateTimes(), Times(c.used));
        EXPECT_EQ(view.gateItems, GateItems(Times(c.used)));
        EXPECT_EQ(dialog->gateValues(), Computed(0, c.used));
        EXPECT_EQ(dialog->computedGateValues(), Computed(0, c.used));
        // A new setting rebuilds the lower chart.
        EXPECT_GT(lower.removeAllCount, rebuilds);
        ExpectUpperChart(0);
        ExpectLowerChart();
        EXPECT_FALSE(std::filesystem::exists(CacheFile(1)));
        EXPECT_FALSE(std::filesystem::exists(CacheFile(2)));
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreprocessDialogTest, FieldsThatAreNotWholeNumbersAreRefusedWhenCommitted) {
    Open(kSettings);
    DragUpper(2, 42.0);
    const Values edited = dialog->gateValues();
    // A junk cache that a refused field must not delete.
    WriteBytes(CacheFile(2), {1, 2, 3});
    const int fills = view.gateListFills;
    const int rebuilds = lower.removeAllCount;
    // Empty text, exponent notation, an inner space, a decimal, a lone sign, trailing letters and
    // a number past the int32_t range all meet the same refusal.
    for (const auto& [field, text] : std::vector<std::pair<PreprocessView::Field, std::string>>{
             {PreprocessView::GateStart, ""},
             {PreprocessView::GateStart, "1e2"},
             {PreprocessView::GateEnd, "50 00"},
             {PreprocessView::GateEnd, "5000.5"},
             {PreprocessView::GateCount, "-"},
             {PreprocessView::GateCount, "12a"},
             {PreprocessView::GateCount, "99999999999"}}) {
        SCOPED_TRACE(text);
        ui.messages.clear();
        // Valid texts go in all three fields before one is made invalid, so only that text can
        // cause the refusal.
        SetFields("100", "10000", "12");
        view.fields.at(field) = text;
        dialog->OnGateFieldCommitted(field);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, text::kEnterInteger);
        EXPECT_EQ(ui.messages[0].caption, text::kAppName);
        EXPECT_EQ(dialog->gateTimes(), Times(kSettings));
        EXPECT_EQ(dialog->gateValues(), edited);
    }
    // No refusal refilled the gate list or rebuilt the lower chart.
    EXPECT_EQ(view.gateListFills, fills);
    EXPECT_EQ(lower.removeAllCount, rebuilds);
    EXPECT_TRUE(std::filesystem::exists(CacheFile(2)));
}

TEST_F(PreprocessDialogTest, UnusableSettingsAreRefusedAndTheLastValidOneStays) {
    Open(kSettings);
    struct Case {
        std::string start, end, count;
        const char* text;
        const char* caption;
    } cases[] = {
        {"0", "10000", "12", text::kGateStartNotPositive, text::kPreprocessCaption},
        {"-5", "10000", "12", text::kGateStartNotPositive, text::kPreprocessCaption},
        {"10000", "10000", "12", text::kGateStartNotBelowEnd, text::kPreprocessCaption},
        {"100", "50", "12", text::kGateStartNotBelowEnd, text::kPreprocessCaption},
        // The end is cut to 18990 us first: a start of 18990 us or more has no room.
        {"18990", "30000", "12", text::kGateStartNotBelowEnd, text::kPreprocessCaption},
        {"100", "10000", "1", text::kGateCountTooSmall, text::kAppName},
        {"100", "10000", "0", text::kGateCountTooSmall, text::kAppName},
        {"100", "10000", "-3", text::kGateCountTooSmall, text::kAppName},
        {"100", "10000", "1001", text::kGateCountTooSmall, text::kAppName},
    };
    // The edit every refusal must keep.
    DragUpper(6, 321.0);
    const Values edited = dialog->gateValues();
    const std::vector<std::string> items = view.gateItems;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " " + c.end + " " + c.count);
        // Rewritten in each case, so every refusal is checked to leave a cache in place.
        WriteBytes(CacheFile(1), {1, 2, 3});
        ui.messages.clear();
        const int fills = view.gateListFills;
        const int rebuilds = lower.removeAllCount;
        SetFields(c.start, c.end, c.count);
        // Committed as the start field, yet the end and the count are checked too, as the count
        // cases show. Counts of 1 and below, and 1001, are refused.
        dialog->OnGateFieldCommitted(PreprocessView::GateStart);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.text);
        // Count errors carry the app name as caption; start and end errors carry the preprocess
        // caption.
        EXPECT_EQ(ui.messages[0].caption, c.caption);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(dialog->gateSettings().start, kSettings.start);
        EXPECT_EQ(dialog->gateSettings().end, kSettings.end);
        EXPECT_EQ(dialog->gateSettings().count, kSettings.count);
        EXPECT_EQ(dialog->gateTimes(), Times(kSettings));
        EXPECT_EQ(dialog->gateValues(), edited);
        EXPECT_EQ(dialog->computedGateValues(), Computed(0, kSettings));
        EXPECT_EQ(view.gateItems, items);
        EXPECT_EQ(view.gateListFills, fills);
        EXPECT_EQ(lower.removeAllCount, rebuilds);
        EXPECT_TRUE(std::filesystem::exists(CacheFile(1)));
    }
    // The edits survive until a setting that works comes in.
    dialog->SelectLine(1);
    dialog->SelectLine(0);
    EXPECT_EQ(dialog->gateValues(), edited);
    ui.messages.clear();
    // Count 11 is usable, so the edits are dropped and the values recomputed.
    SetFields("100", "10000", "11");
    dialog->OnGateFieldCommitted(PreprocessView::GateCount);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dialog->gateValues(), Computed(0, {100, 10000, 11}));
}

TEST_F(PreprocessDialogTest, UpDownChangesTheCountAndStopsAtTwo) {
    // Starts from three gates so that two down arrows reach the floor of two.
    Open({100, 10000, 3});
    dialog->OnGateUpDown(false);
    EXPECT_EQ(view.fields[PreprocessView::GateCount], "2");
    EXPECT_EQ(dialog->gateTimes(), Times({100, 10000, 2}));
    EXPECT_EQ(view.gateItems.size(), 2u);
    // Already at two, the field and the setting stay at 2.
    dialog->OnGateUpDown(false);
    EXPECT_EQ(view.fields[PreprocessView::GateCount], "2");
    EXPECT_EQ(dialog->gateSettings().count, 2);
    dialog->OnGateUpDown(true);
    EXPECT_EQ(view.fields[PreprocessView::GateCount], "3");
    EXPECT_EQ(dialog->gateValues(), Computed(0, {100, 10000, 3}));
    // The arrows start from the count in the field.
    view.fields[PreprocessView::GateCount] = "7";
    dialog->OnGateUpDown(true);
    EXPECT_EQ(view.fields[PreprocessView::GateCount], "8");
    EXPECT_EQ(dialog->gateTimes(), Times({100, 10000, 8}));
    ExpectUpperChart(0);
    ExpectLowerChart();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreprocessDialogTest, DraggingAnUpperMarkerMovesThatGateOfTheCurrentPoint) {
    Open(kSettings);
    dialog->SelectPoint(2);
    const Values before = dialog->gateValues();
    const auto blue = upper.series[0].points.size();
    dialog->SetManualEdit(true);
    // The press lands on gate 4's marker.
    upper.pointAtPixel = 4;
    upper.listener->OnChartMouseDown(1, 40, 50);
    // The gate markers at the press; the chart widget applies its own pick nudge.
    EXPECT_EQ(upper.probes, (std::vector<ProbedChart::Probe>{{1, 40, 50}}));
    upper.pixelValue = 123.25;
    // The move's y is converted to the value; its x of 41 plays no part.
    upper.listener->OnChartMouseMove(41, 77);
    EXPECT_EQ(upper.valueProbes, std::vector<int>{77});
    Values expected = before;
    expected[2][4] = 123.25f;
    EXPECT_EQ(dialog->gateValues(), expected);
    // Only the edited values change; the computed ones stay as the reference for a restore.
    EXPECT_EQ(dialog->computedGateValues(), before);
    ExpectUpperChart(2);
    EXPECT_EQ(upper.series[0].points.size(), blue); // the curve itself does not move
    ExpectLowerChart();

    // Moves without a pressed button go on until the left button comes up.
    upper.pixelValue = 99.0;
    upper.listener->OnChartMouseUp(2, 41, 80);
    upper.listener->OnChartMouseMove(41, 80);
    expected[2][4] = 99.0f;
    EXPECT_EQ(dialog->gateValues(), expected);
    // The left release ends the drag, so the next move must change nothing.
    upper.listener->OnChartMouseUp(1, 41, 80);
    upper.pixelValue = 1.0;
    upper.listener->OnChartMouseMove(41, 90);
    EXPECT_EQ(dialog->gateValues(), expected);
}

TEST_F(PreprocessDialogTest, UpperMouseDownStartsNoDragOffAMarker) {
    Open(kSettings);
    const Values before = dialog->gateValues();
    // Without each case's overrides, a press would land on gate 3 and set it to 5.0.
    upper.pointAtPixel = 3;
    upper.pixelValue = 5.0;
    struct Case {
        const char* name;
        bool manual;
        int button;
        int hit;
    } cases[] = {
        {"manual editing off", false, 1, 3},
        {"right button", true, 2, 3},
        {"middle button", true, 4, 3},
        {"no marker", true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks one condition for a drag: manual editing, the left button, or a marker
        // under the cursor.
        dialog->SetManualEdit(c.manual);
        upper.pointAtPixel = c.hit;
        upper.listener->OnChartMouseDown(c.button, 10, 10);
        upper.listener->OnChartMouseMove(10, 20);
        EXPECT_EQ(dialog->gateValues(), before);
        // The probe list is checked after each case, so an empty list proves PixelToValue was
        // never asked in any of them.
        EXPECT_TRUE(upper.valueProbes.empty());
    }
}

TEST_F(PreprocessDialogTest, DraggingALowerPointMakesItCurrentAndMovesThatGate) {
    Open(kSettings);
    const Values before = dialog->gateValues();
    dialog->SetManualEdit(true);
    // Series are gates: gate 2's series answers with point 3, and gate 3's series is never
    // reached.
    lower.hits = {{0, -1}, {1, -1}, {2, 3}, {3, 1}};
    lower.listener->OnChartMouseDown(1, 60, 70);
    // Series are asked in order up to the first that has a point there.
    EXPECT_EQ(lower.probes,
              (std::vector<ProbedChart::Probe>{{0, 60, 70}, {1, 60, 70}, {2, 60, 70}}));
    EXPECT_EQ(dialog->currentPointIndex(), 3);
    // The point tree is told once to select position 3, matching the new current point.
    EXPECT_EQ(view.pointItemSelections, std::vector<int>{3});
    ExpectUpperChart(3);

    lower.pixelValue = 55.5;
    lower.listener->OnChartMouseMove(60, 90);
    EXPECT_EQ(lower.valueProbes, std::vector<int>{90});
    Values expected = before;
    // The dragged series is gate 2 and the picked point is position 3.
    expected[3][2] = 55.5f;
    EXPECT_EQ(dialog->gateValues(), expected);
    ExpectUpperChart(3);
    ExpectLowerChart();

    lower.listener->OnChartMouseUp(1, 60, 90);
    lower.pixelValue = 1.0;
    lower.listener->OnChartMouseMove(60, 95);
    EXPECT_EQ(dialog->gateValues(), expected);
}

TEST_F(PreprocessDialogTest, LowerMouseDownStartsNoDragOffAPoint) {
    Open(kSettings);
    const Values before = dialog->gateValues();
    lower.pixelValue = 5.0;
    struct Case {
        const char* name;
        bool manual;
        int button;
        int hit;
    } cases[] = {
        {"manual editing off", false, 1, 2},
        {"right button", true, 2, 2},
        {"no point", true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->SetManualEdit(c.manual);
        // hits is empty here, so every series answers pointAtPixel.
        lower.pointAtPixel = c.hit;
        lower.listener->OnChartMouseDown(c.button, 10, 10);
        lower.listener->OnChartMouseMove(10, 20);
        EXPECT_EQ(dialog->gateValues(), before);
        EXPECT_EQ(dialog->currentPointIndex(), 0);
        EXPECT_TRUE(view.pointItemSelections.empty());
        EXPECT_TRUE(lower.valueProbes.empty());
    }
}

TEST_F(PreprocessDialogTest, RestoreBringsBackTheComputedValuesAfterConfirmation) {
    Open(kSettings);
    DragUpper(1, 11.0);
    dialog->SelectPoint(2);
    DragUpper(7, 22.0);
    const Values edited = dialog->gateValues();
    const Values computed = dialog->computedGateValues();

    // FakeUi answers the confirmation from this queue; Cancel must leave everything as it is.
    ui.answers = {MessageAnswer::Cancel};
    dialog->RestoreCurrent();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "恢复当前点的原始数据");
    EXPECT_EQ(ui.messages[0].caption, "数据预处理");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(dialog->gateValues(), edited);

    ui.answers = {MessageAnswer::Ok};
    dialog->RestoreCurrent();
    Values expected = edited;
    // Only the current point's row goes back; the edit on point 0 stays.
    expected[2] = computed[2];
    EXPECT_EQ(dialog->gateValues(), expected);
    ExpectUpperChart(2);
    ExpectLowerChart();

    ui.answers = {MessageAnswer::Cancel};
    dialog->RestoreAll();
    // This is the third message, because the two restore-current confirmations came first.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].text, "恢复所有点的原始数据");
    EXPECT_EQ(ui.messages[2].caption, "数据预处理");
    EXPECT_EQ(ui.messages[2].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(dialog->gateValues(), expected);

    ui.answers = {MessageAnswer::Ok};
    dialog->RestoreAll();
    EXPECT_EQ(dialog->gateValues(), computed);
    ExpectUpperChart(2);
    ExpectLowerChart();
}

// Each drag, 恢复当前 and 恢复全部 is one step: undone, the gate values and the charts are as
// before it, redone as after it; the project's modified flag never moves.
TEST_F(PreprocessDialogTest, EveryGateStepUndoneAndRedoneLeavesTheValues) {
    struct Case {
        const char* name;
        std::function<void(DialogHarness&)> step;
        int shownAfterUndo; // the point the upper chart shows once the step is undone
    } cases[] = {
        {"upper drag of many moves",
         [](DialogHarness& h) {
             h.dialog->SetManualEdit(true);
             h.upper.pointAtPixel = 5;
             h.upper.listener->OnChartMouseDown(1, 10, 10);
             // Three moves within one drag still make a single step.
             for (double v : {3.0, 4.0, 5.0}) {
                 h.upper.pixelValue = v;
                 h.upper.listener->OnChartMouseMove(10, 11);
             }
             h.upper.listener->OnChartMouseUp(1, 10, 11);
         },
         1},
        {"lower drag on another point",
         [](DialogHarness& h) {
             h.dialog->SetManualEdit(true);
             // Series 0 has nothing there, and series 1 (gate 1) picks point 3, which becomes
             // current before the move.
             h.lower.hits = {{0, -1}, {1, 3}};
             h.lower.pixelValue = 77.0;
             h.lower.listener->OnChartMouseDown(1, 10, 10);
             h.lower.listener->OnChartMouseMove(10, 11);
             h.lower.listener->OnChartMouseUp(1, 10, 11);
         },
         3},
        {"restore current", [](DialogHarness& h) { h.dialog->RestoreCurrent(); }, 1},
        {"restore all", [](DialogHarness& h) { h.dialog->RestoreAll(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh presenter, so its undo history starts empty.
        Open(kSettings);
        // Edits on two points for the restores to take back.
        dialog->SelectPoint(2);
        // After these two drags point 1 is current, with edits on points 1 and 2.
        DragUpper(1, 11.0);
        dialog->SelectPoint(1);
        DragUpper(4, 22.0);
        // The two drags leave undo available and nothing to redo.
        ASSERT_EQ(view.undoState, (std::pair{true, false}));
        const Values before = dialog->gateValues();
        c.step(*this);
        const Values after = dialog->gateValues();
        ASSERT_NE(after, before);

        dialog->Undo();
        EXPECT_EQ(dialog->gateValues(), before);
        // The undo shows the point the step changed: point 3 for the lower drag, point 1
        // otherwise.
        EXPECT_EQ(dialog->currentPointIndex(), c.shownAfterUndo);
        ExpectUpperChart(c.shownAfterUndo);
        ExpectLowerChart();
        EXPECT_EQ(view.undoState, (std::pair{true, true}));
        dialog->Redo();
        EXPECT_EQ(dialog->gateValues(), after);
        ExpectLowerChart();
        EXPECT_EQ(view.undoState, (std::pair{true, false}));
        // The two edits before the step go back too, one at a time.
        dialog->Undo();
        dialog->Undo();
        dialog->Undo();
        EXPECT_EQ(dialog->gateValues(), dialog->computedGateValues());
        EXPECT_EQ(view.undoState, (std::pair{false, true}));
        // Undo and redo of gate values never mark the project as modified.
        EXPECT_EQ(doc.modified, 0);
        dialog->Close();
        dialog.reset();
    }
}

TEST_F(PreprocessDialogTest, WhatChangesNothingIsNoStep) {
    Open(kSettings);
    // Two confirmations are queued, so both restores go ahead with nothing to restore.
    ui.answers = {MessageAnswer::Ok, MessageAnswer::Ok};
    dialog->RestoreCurrent(); // nothing edited yet
    dialog->RestoreAll();
    // A drag to the value the gate already holds.
    DragUpper(3, dialog->gateValues()[0][3]); // dropped where it was
    dialog->SetManualEdit(true);
    upper.pointAtPixel = -1; // a press off the markers
    upper.listener->OnChartMouseDown(1, 1, 1);
    upper.listener->OnChartMouseUp(1, 1, 1);
    // The one real change, and so the one step.
    DragUpper(3, 9.0);
    ui.answers = {MessageAnswer::Cancel};
    dialog->RestoreAll(); // declined
    EXPECT_TRUE(dialog->CanUndo());
    dialog->Undo();
    // One undo empties the history, so none of the earlier calls added a step.
    EXPECT_FALSE(dialog->CanUndo());
}

// The gate values of a line are kept in its cache file when the dialog leaves the line, and new
// settings drop every cache: the steps end there, and an undo never reaches across.
TEST_F(PreprocessDialogTest, StepsEndWhereTheGateCacheIsWrittenOrDropped) {
    Open(kSettings);
    DragUpper(2, 5.0);
    dialog->SelectLine(1);
    EXPECT_FALSE(dialog->CanUndo());
    EXPECT_EQ(view.undoState, (std::pair{false, false}));
    DragUpper(2, 6.0);
    dialog->SelectLine(0);
    EXPECT_FALSE(dialog->CanUndo());
    EXPECT_EQ(dialog->gateValues()[0][2], 5.0f); // the line's cache, as it was left

    DragUpper(2, 7.0);
    // The redo stack now holds the 7.0 drag.
    dialog->Undo();
    DragUpper(2, 8.0);
    // A new count drops the caches and both histories.
    dialog->OnGateUpDown(true);
    EXPECT_FALSE(dialog->CanUndo());
    EXPECT_FALSE(dialog->CanRedo());

    // A drag under way when the line changes ends with no step of the other line's values.
    dialog->SetManualEdit(true);
    upper.pointAtPixel = 1;
    upper.listener->OnChartMouseDown(1, 1, 1);
    // The line changes while the left button is still down.
    dialog->SelectLine(1);
    const Values line2 = dialog->gateValues();
    upper.listener->OnChartMouseMove(1, 2);
    upper.listener->OnChartMouseUp(1, 1, 2);
    EXPECT_FALSE(dialog->CanUndo());
    EXPECT_EQ(dialog->gateValues(), line2);
}

TEST_F(PreprocessDialogTest, NeverChangesTheSurvey) {
    // The curves are computed first, so the dialog computing them would not count as a change.
    ComputeCurves();
    const std::string survey = SurveyState(doc.store);
    const auto files = test::Snapshot(dir.path());
    Open(kSettings);
    // Extreme values, to show that even these stay out of the survey.
    DragUpper(2, 1.0e9);
    dialog->SetManualEdit(true);
    lower.pointAtPixel = 4;
    lower.pixelValue = 1.0e-9;
    lower.listener->OnChartMouseDown(1, 1, 1);
    lower.listener->OnChartMouseMove(1, 2);
    lower.listener->OnChartMouseUp(1, 1, 2);
    dialog->SelectLine(1);
    DragUpper(0, 0.0);
    dialog->OnGateUpDown(true);
    SetFields("50", "20000", "30");
    dialog->OnGateFieldCommitted(PreprocessView::GateEnd);
    dialog->ToggleUpperAxes();
    dialog->RestoreCurrent();
    DragUpper(0, 7.0);
    dialog->SelectLine(0);
    dialog->RestoreAll();
    dialog->Close();
    dialog.reset();

    EXPECT_EQ(SurveyState(doc.store), survey);
    EXPECT_EQ(doc.modified, 0);
    // On disk only the cache files are new.
    auto after = test::Snapshot(dir.path());
    // Erasing by key returns how many entries were removed, so each check also requires that cache
    // file to exist.
    EXPECT_TRUE(after.erase("survey/_L0001.ht"));
    EXPECT_TRUE(after.erase("survey/_L0002.ht"));
    EXPECT_EQ(after, files);
}

// ---------------------------------------------------------------------------------------------
// A project with gaps: line 1 has point 1 (40 samples, zero index 0), point 2 without
// measurements and point 3 (30 samples, zero index 5); line 2 has no points; line 3 has only
// point 4 without measurements; line 4 has point 5 with a short curve (12 samples). dt is
// 10 us, so the last sample inside every curve of line 1 lies at min(39 x 10, 24 x 10) =
// 240 us, that of line 4 at 110 us.

struct PointSpec {
    // The number of measurement records written for the point; zero gives a point without
    // measurements.
    int32_t point;
    int32_t records;
    int32_t zeroIndex = 0;
    int32_t samples = 40;
};

// Five leading samples of scale x 1000 in c1 (negated in c2), then `samples` values falling from
// scale x 5000 by a factor of exp(-0.15) per step, negated in v2.
test::Record DecayRecord(int32_t samples, float scale) {
    test::Record r;
    for (int i = 0; i < 5; ++i) {
        r.c1.push_back(scale * 1000.0f);
        r.c2.push_back(-scale * 1000.0f);
    }
    for (int i = 0; i < samples; ++i) {
        // E.g. with scale 1, i = 0 gives 5000 and i = 10 gives about 5000 x 0.223 = 1116.
        const float v = scale * 5000.0f * std::exp(-0.15f * static_cast<float>(i));
        r.v1.push_back(v);
        r.v2.push_back(-v);
    }
    return r;
}

// Writes the project file and, in a folder named after it without the extension, one point file
// per point.
void WriteProject(const std::filesystem::path& projectFile,
                  const std::vector<std::pair<int32_t, std::vector<PointSpec>>>& lines) {
    std::vector<test::LineEntry> entries;
    for (const auto& [line, points] : lines) {
        test::LineEntry entry{line, {}};
        for (const PointSpec& p : points) {
            entry.points.push_back({p.point, p.records, 10, p.zeroIndex, 0, 5, p.samples});
        }
        entries.push_back(entry);
    }
    Bytes project = test::ProjectHeader();
    WriteBytes(projectFile, test::AppendBody(project, entries).data);
    // gaps.prj gives the folder gaps beside it.
    std::filesystem::path folder = projectFile;
    folder.replace_extension();
    std::filesystem::create_directories(folder);
    // The scale grows by 0.25 per record across the whole project, so no two records are equal.
    float scale = 1.0f;
    for (const auto& [line, points] : lines) {
        for (const PointSpec& p : points) {
            Bytes records;
            for (int r = 0; r < p.records; ++r) {
                test::Append(records, DecayRecord(p.samples, scale));
                scale += 0.25f;
            }
            // Written even when records is zero, as an empty file.
            WriteBytes(folder / PointFileName(line, p.point), records.data);
        }
    }
}

class PreprocessGapsTest : public ::testing::Test, protected DialogHarness {
protected:
    void SetUp() override {
        WriteProject(dir / "gaps.prj", {{1, {{1, 2, 0, 40}, {2, 0}, {3, 1, 5, 30}}},
                                        {2, {}},
                                        {3, {{4, 0}}},
                                        {4, {{5, 1, 0, 12}}}});
        ASSERT_EQ(doc.OpenProjectFile(dir / "gaps.prj"), JobResult::Done);
        ASSERT_TRUE(ui.messages.empty());
        ASSERT_EQ(doc.store.lineCount(), 4);
        ASSERT_EQ(doc.store.lines[0]->pointCount(), 3);
        ASSERT_EQ(doc.store.lines[1]->pointCount(), 0);
        ASSERT_EQ(doc.store.lines[2]->pointCount(), 1);
        ASSERT_EQ(doc.sampleInterval, 10);
    }

    const SurveyLine& Line(int k) const { return *doc.store.lines[static_cast<size_t>(k)]; }

    // Nothing on the window or the charts that needs gates.
    void ExpectNoGates(const char* lineHeader) const {
        EXPECT_EQ(view.actionsEnabled, false);
        EXPECT_TRUE(view.gateItems.empty());
        EXPECT_FALSE(dialog->HasGates());
        EXPECT_EQ(lower.header, lineHeader);
        EXPECT_TRUE(lower.series.empty());
        for (const auto& s : upper.series) {
            EXPECT_TRUE(s.points.empty());
        }
    }

    TempDir dir;
    const GateSettings settings{10, 1000, 6};
};

TEST_F(PreprocessGapsTest, PointsWithoutCurvesHaveNoGateValues) {
    Open(settings);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(view.actionsEnabled, true);
    EXPECT_EQ(view.pointItems, (std::vector<std::string>{"点号0001", "点号0002", "点号0003"}));
    // The end of 1000 is cut to 240, where both curves still hold a sample.
    EXPECT_EQ(dialog->gateSettings().end, 240);
    GateSettings cut = settings;
    const std::vector<int32_t> times = ComputeGateTimes(cut, 10, 240);
    EXPECT_EQ(dialog->gateTimes(), times);
    // One sample before the cut end.
    EXPECT_EQ(dialog->gateTimes().back(), 230);
    EXPECT_EQ(dialog->gateValues(), CurveGateValues(Line(0), times));
    EXPECT_TRUE(dialog->gateValues()[1].empty());
    EXPECT_TRUE(dialog->computedGateValues()[1].empty());

    // The lower chart leaves point 2 out.
    ASSERT_EQ(lower.series.size(), 6u);
    for (size_t j = 0; j < 6; ++j) {
        const auto& s = lower.series[j];
        // Two points per series, at positions 0 and 2, because point 2 has no curve.
        ASSERT_EQ(s.points.size(), 2u);
        EXPECT_EQ(s.points[0].x, 1);
        EXPECT_EQ(s.points[0].y, dialog->gateValues()[0][j]);
        EXPECT_EQ(s.points[1].x, 3);
        EXPECT_EQ(s.points[1].y, dialog->gateValues()[2][j]);
    }

    // Point 3's curve starts 5 samples later and ends at 240 us like the gates.
    dialog->SelectPoint(2);
    const std::vector<float>& curve3 = Line(0).points[2]->curve->values;
    ASSERT_EQ(upper.series[0].points.size(), 23u); // 10 us to 230 us
    EXPECT_EQ(upper.series[0].points.front().x, 10);
    // x = 10 us is k = 1, sample 5 + 1 = 6 counting from the zero index; x = 230 us is k = 23,
    // sample 28.
    EXPECT_EQ(upper.series[0].points.front().y, curve3[6]);
    EXPECT_EQ(upper.series[0].points.back().x, 230);
    EXPECT_EQ(upper.series[0].points.back().y, curve3[28]);

    // Point 2 shows neither curve nor gates, and its gates cannot be dragged.
    dialog->SelectPoint(1);
    EXPECT_EQ(upper.header, "归一化电压曲线 [点号0002]");
    EXPECT_TRUE(upper.series[0].points.empty());
    EXPECT_TRUE(upper.series[1].points.empty());
    const Values before = dialog->gateValues();
    // Nothing to drag: the row stays empty.
    DragUpper(0, 5.0);
    EXPECT_EQ(dialog->gateValues(), before);
    dialog->RestoreCurrent();
    EXPECT_EQ(dialog->gateValues(), before);
}

TEST_F(PreprocessGapsTest, LowerChartPointIndexSkipsPointsWithoutCurves) {
    Open(settings);
    dialog->SetManualEdit(true);
    // Lower-chart index 1 is the second plotted point, position 2, because point 2 is not plotted.
    lower.hits = {{0, 1}};
    lower.pixelValue = 7.5;
    lower.listener->OnChartMouseDown(1, 5, 5);
    EXPECT_EQ(dialog->currentPointIndex(), 2);
    EXPECT_EQ(view.pointItemSelections, std::vector<int>{2});
    EXPECT_EQ(upper.header, "归一化电压曲线 [点号0003]");
    lower.listener->OnChartMouseMove(5, 6);
    EXPECT_EQ(dialog->gateValues()[2][0], 7.5f);
    EXPECT_EQ(lower.series[0].points[1].y, 7.5);
}

TEST_F(PreprocessGapsTest, CacheFileKeepsALineOfPointsWithoutCurves) {
    Open(settings);
    dialog->SelectPoint(2);
    DragUpper(3, 0.5);
    const Values edited = dialog->gateValues();
    dialog->SelectLine(2);
    GateSettings cut = settings;
    // The cut end the dialog used.
    cut.end = 240;
    // Point 2 has no values: its place in the file holds zeros.
    EXPECT_EQ(ReadBytes(CacheFile(1)), CacheBytes(cut, edited, &Line(0)).data);
    dialog->SelectLine(0);
    EXPECT_EQ(dialog->gateValues(), edited);
    // The empty row comes back empty, not as the zeros stored for it.
    EXPECT_TRUE(dialog->gateValues()[1].empty());
}

TEST_F(PreprocessGapsTest, LinesWithoutCurvesOpenWithoutGates) {
    Open(settings);
    dialog->SelectPoint(2);
    // Index 1 is line number 2, which has no points.
    dialog->SelectLine(1);
    EXPECT_EQ(view.pointRoot, "线号0002");
    EXPECT_TRUE(view.pointItems.empty());
    ExpectNoGates("多测道曲线 [线0002]");

    // Line number 3: one point, with no measurements.
    dialog->SelectLine(2);
    EXPECT_EQ(view.pointItems, std::vector<std::string>{"点号0004"});
    ExpectNoGates("多测道曲线 [线0003]");
    EXPECT_EQ(upper.header, "归一化电压曲线 [点号0004]");

    // Nothing to compute, drag or restore here, and nothing to tell the user either.
    SetFields("20", "500", "4");
    dialog->OnGateFieldCommitted(PreprocessView::GateStart);
    dialog->OnGateUpDown(true);
    dialog->SetManualEdit(true);
    upper.pointAtPixel = 0;
    lower.pointAtPixel = 0;
    upper.listener->OnChartMouseDown(1, 1, 1);
    upper.listener->OnChartMouseMove(1, 2);
    lower.listener->OnChartMouseDown(1, 1, 1);
    lower.listener->OnChartMouseMove(1, 2);
    dialog->RestoreCurrent();
    dialog->RestoreAll();
    ExpectNoGates("多测道曲线 [线0003]");
    EXPECT_TRUE(upper.valueProbes.empty());
    EXPECT_TRUE(lower.valueProbes.empty());
    // Only the two restore confirmations appear; the field commit and the arrow raise no message
    // here.
    EXPECT_EQ(ui.MessageTexts(),
              (std::vector<std::string>{text::kRestoreCurrent, text::kRestoreAll}));
    dialog->Close();
    // Close writes no cache for a line without gates.
    EXPECT_FALSE(std::filesystem::exists(CacheFile(2)));
    EXPECT_FALSE(std::filesystem::exists(CacheFile(3)));

    // Back on line 1 the gates of the last valid setting are there again.
    dialog->SelectLine(0);
    EXPECT_EQ(view.actionsEnabled, true);
    EXPECT_EQ(dialog->gateSettings().start, 10);
    EXPECT_EQ(dialog->gateSettings().count, 6);
    EXPECT_EQ(view.gateItems.size(), 6u);
}

TEST_F(PreprocessGapsTest, LineTooShortForTheSettingsWaitsForUsableOnes) {
    Open({150, 1000, 6});
    ASSERT_TRUE(dialog->HasGates());
    // Index 3 is line number 4.
    dialog->SelectLine(3);
    // A start of 150 us lies past the end of line 4's curve.
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{text::kGateStartNotBelowEnd});
    EXPECT_FALSE(dialog->HasGates());
    EXPECT_TRUE(view.gateItems.empty());
    EXPECT_TRUE(lower.series.empty());
    EXPECT_TRUE(upper.series[1].points.empty());
    // The line has a curve: the gate fields stay open for a setting that fits it.
    EXPECT_EQ(view.actionsEnabled, true);

    SetFields("50", "1000", "6");
    dialog->OnGateFieldCommitted(PreprocessView::GateStart);
    ASSERT_TRUE(dialog->HasGates());
    // 1000 is cut to 110 = (12 - 1) x 10.
    EXPECT_EQ(dialog->gateSettings().end, 110);
    GateSettings cut{50, 1000, 6};
    EXPECT_EQ(dialog->gateTimes(), ComputeGateTimes(cut, 10, 110));
    EXPECT_EQ(dialog->gateValues(), CurveGateValues(Line(3), dialog->gateTimes()));
    EXPECT_EQ(view.gateItems.size(), 6u);
    EXPECT_EQ(lower.series.size(), 6u);
    EXPECT_EQ(view.actionsEnabled, true);
    // The one message is the earlier refusal.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(PreprocessEmptyProject, OpensWithoutLines) {
    // A harness that never opens a project file, so the document has no lines.
    DialogHarness h;
    h.Open(kSettings);
    EXPECT_TRUE(h.view.lineItems.empty());
    EXPECT_EQ(h.view.lineSelected, -1);
    EXPECT_EQ(h.view.actionsEnabled, false);
    EXPECT_EQ(h.dialog->currentLine(), nullptr);
    EXPECT_FALSE(h.dialog->HasGates());
    h.SetFields("20", "500", "4");
    h.dialog->OnGateFieldCommitted(PreprocessView::GateStart);
    h.dialog->OnGateUpDown(false);
    // Every call here must do nothing except the two restore confirmations.
    h.dialog->SelectLine(0);
    h.dialog->SelectPoint(0);
    h.DragUpper(0, 1.0);
    h.dialog->RestoreCurrent();
    h.dialog->RestoreAll();
    h.dialog->Close();
    EXPECT_TRUE(h.upper.valueProbes.empty());
    EXPECT_EQ(h.ui.MessageTexts(),
              (std::vector<std::string>{text::kRestoreCurrent, text::kRestoreAll}));
}

// The inversion's dialogs: the settings given, the outcome kept.
class InversionDialogs : public SectionDialogs {
public:
    // Declines the roof-and-floor and the advanced dialogs by returning nothing.
    std::optional<SectionSettings> AskRoofFloor(const std::string&) override { return {}; }
    std::optional<SectionSettings> AskAdvance(const std::string&, const std::string&) override {
        return {};
    }
    // Records the file asked about and requests six layers with single set.
    std::optional<InversionRequest> AskInversion(const std::string& file) override {
        asked = file;
        InversionRequest r;
        r.choices.layers = 6;
        r.choices.single = true;
        r.section.sectionFile = file;
        return r;
    }
    // Keeps the outcome so the test can read the soundings and the inversion.
    void ShowInversion(std::shared_ptr<const InversionOutcome> o, const std::string&) override {
        outcome = std::move(o);
    }
    std::string asked;
    std::shared_ptr<const InversionOutcome> outcome;
};

// The inversion takes the gate values as the dialog holds them: a value dragged below zero is a
// gate it cannot use at that point only.
TEST_F(PreprocessDialogTest, TheInversionTakesTheGateValuesAsEditedByHand) {
    Open(kSettings);
    dialog->SelectPoint(2);
    // Gate 4 of point 2 goes far below zero.
    DragUpper(4, -1e9);
    InversionDialogs dialogs;
    // The path FakeUi hands out when the dialog asks for a file; AskInversion must then see the
    // same path.
    ui.files.push_back((dir / "inverted.dat").string());
    ASSERT_TRUE(dialog->Invert(dialogs));
    EXPECT_EQ(dialogs.asked, (dir / "inverted.dat").string());
    ASSERT_TRUE(dialogs.outcome);
    const InversionOutcome& o = *dialogs.outcome;
    EXPECT_EQ(o.code, ResultCode::Done);
    EXPECT_EQ(o.lineNumber, Line(0).lineNumber);
    ASSERT_EQ(o.soundings.size(), Line(0).points.size());
    for (size_t p = 0; p < o.soundings.size(); ++p) {
        ASSERT_EQ(o.soundings[p].gates.size(), 12u);
        // At gate 4, point 2 and no other point is flagged NotPositive.
        EXPECT_EQ(o.soundings[p].gates[4].flag == GateFlag::NotPositive, p == 2) << p;
    }
    // Six layers, as AskInversion requested.
    EXPECT_EQ(o.inversion.inverted.depths.tops.size(), 6u);
    EXPECT_FALSE(dialog->Inverting());
}

// A section path the script cannot hold is refused before the run: no window, nothing written.
TEST_F(PreprocessDialogTest, AnInversionToAPathTheScriptCannotHoldIsRefusedBeforeItRuns) {
    Open(kSettings);
    InversionDialogs dialogs;
    // A file name that holds double quotes.
    const std::string file = (dir / "say \"no\".dat").string();
    ui.files.push_back(file);
    const size_t windows = ui.progress.size();
    EXPECT_FALSE(dialog->Invert(dialogs));
    EXPECT_EQ(ui.MessageTexts(),
              std::vector<std::string>{std::string(text::kScriptPathRefused) + file});
    // No progress window was opened.
    EXPECT_EQ(ui.progress.size(), windows);
    EXPECT_FALSE(dialogs.outcome);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The report keeps what it is given.
class KeptReport : public ReportWriter {
public:
    // Keeps a copy of each report and writes nothing to disk.
    Result Write(const LineReport& report, const std::filesystem::path&) override {
        reports.push_back(report);
        return {};
    }
    std::vector<LineReport> reports;
};

// "导出报告" inverts with the rock and the loops chosen for the inversion, and its soundings
// and their table are read with them too.
TEST_F(PreprocessDialogTest, TheReportInvertsWithTheChosenRockAndLoops) {
    Open(kSettings);
    // The path comes from the ORVEX_SURFER macro; the pointer passed below must stay valid while
    // the export runs.
    std::string surfer = ORVEX_SURFER;
    dialog->SetSurfer(dir.path(), &surfer);
    InversionSettings chosen;
    chosen.space = Space::Half;
    chosen.loops.transmitterSide = 2.0;
    chosen.loops.receiverTurns = 20;
    chosen.layers = 6;
    KeptReport writer;
    ui.files.push_back((dir / "report.pdf").string());
    ASSERT_TRUE(dialog->ExportReport(writer, chosen, std::nullopt)) << ui.MessageTexts().front();
    ASSERT_EQ(writer.reports.size(), 1u);
    const LineReport& report = writer.reports[0];
    // The chosen half space and loops reach both the sounding and the inversion of the report.
    EXPECT_EQ(report.sounding.space, Space::Half);
    EXPECT_EQ(report.sounding.loops.transmitterSide, 2.0);
    EXPECT_EQ(report.sounding.loops.receiverTurns, 20);
    EXPECT_EQ(report.inversion.space, Space::Half);
    EXPECT_EQ(report.inversion.loops.transmitterSide, 2.0);
    EXPECT_EQ(report.inversion.layers, 6);
}

} // namespace
} // namespace orvex
