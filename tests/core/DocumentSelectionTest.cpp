/*
 * Opens a small survey written to disk into a ProjectDocument and checks how the document's
 * selection follows opening, recording, selecting and deleting. The selection is shared by the
 * decay and profile views. ViewsSpy is registered as the document's observer and counts view
 * updates, project resets and recorded measurements, so each test can check how many notifications
 * a step sends. Lookups go through the document's store, which returns null for missing numbers.
 * The status pane texts are built from the decay view's selection.
 */
#include "FakeUi.h"
#include "RecordingChart.h"
#include "SurveyOnDisk.h"
#include "document/ProjectDocument.h"
#include "views/StatusPanes.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::Entry;
using test::FakeUi;
using test::LineEntry;
using test::RecordingChart;
using test::SurveyOnDisk;

// Counts what the document tells its views.
struct ViewsSpy : DocumentObserver {
    // Each counter starts at zero and is cleared by assigning a fresh ViewsSpy.
    int updates = 0;
    int resets = 0;
    std::vector<Measurement*> recorded;

    void UpdateAllViews() override { ++updates; }
    void ProjectReset() override { ++resets; }
    // Receives null when a record is refused, which the tests compare against.
    void MeasurementRecorded(int32_t, int32_t, int32_t, Measurement* added) override {
        recorded.push_back(added);
    }
};

using Panes = std::array<std::string, 4>;

// Line 3: point 5 (two records; dt 10, zero index 100, record length 2000: data length
// 19000 us) and point 7 (one record; dt 20, record length 13). Line 4: point 1 (one record;
// dt 10, record length 13). The records are read in that order.
std::vector<LineEntry> Survey() {
    Entry p5{5, 2};
    p5.zeroIndex = 100;
    p5.recordLength = 2000;
    Entry p7{7, 1};
    p7.sampleInterval = 20;
    return {{3, {p5, p7}}, {4, {Entry{1, 1}}}};
}

class DocumentSelectionTest : public ::testing::Test {
protected:
    // The spy is added before opening, then replaced by a fresh ViewsSpy. This clears the counts
    // from the load so each test counts only its own steps, and the registered pointer still
    // refers to spy.
    void SetUp() override {
        doc.AddObserver(&spy);
        ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
        ASSERT_TRUE(ui.messages.empty());
        spy = ViewsSpy();
    }
    // spy is declared after doc and destroyed before it, so it is removed here to keep doc from
    // holding a pointer to it.
    void TearDown() override { doc.RemoveObserver(&spy); }

    SurveyLine* Line(int l) { return doc.store.FindLine(l); }
    SurveyPoint* Point(int l, int p) { return doc.store.FindPoint(l, p); }
    Measurement* M(int l, int p, int i) { return doc.store.FindMeasurement(l, p, i); }

    // Checks the decay view's four selection fields and requires the profile view's line to match.
    void ExpectSelection(SurveyLine* line, SurveyPoint* point, Measurement* m,
                         SelectionLevel level) {
        EXPECT_EQ(doc.decayView.selection.line, line);
        EXPECT_EQ(doc.decayView.selection.point, point);
        EXPECT_EQ(doc.decayView.selection.measurement, m);
        EXPECT_EQ(doc.decayView.selection.level, level);
        EXPECT_EQ(doc.profileView.selection.line, line);
    }

    SurveyOnDisk disk{Survey()};
    FakeUi ui;
    ProjectDocument doc{ui};
    ViewsSpy spy;
};

TEST_F(DocumentSelectionTest, OpeningSelectsTheLastMeasurementReadAndStartsDrawing) {
    ASSERT_NE(M(4, 1, 1), nullptr);
    ExpectSelection(Line(4), Point(4, 1), M(4, 1, 1), SelectionLevel::Measurement);
    EXPECT_TRUE(doc.decayView.drawEnabled);
    EXPECT_TRUE(doc.profileView.drawEnabled);
    EXPECT_EQ(doc.decayView.timeStart, doc.settings.waveTimeStart);
    EXPECT_EQ(doc.decayView.timeEnd, doc.settings.waveTimeEnd);

    // The load sets the selection but not its level.
    doc.SelectLine(3);
    spy = ViewsSpy();
    // Reopening keeps the Line level chosen before, even though it again moves the selection to
    // the last record read.
    ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
    ExpectSelection(Line(4), Point(4, 1), M(4, 1, 1), SelectionLevel::Line);
    // One reset, one update before the load and one when it ends, however many records it read.
    EXPECT_EQ(spy.resets, 1);
    EXPECT_EQ(spy.updates, 1 + 1);
}

TEST_F(DocumentSelectionTest, EachRecordReadBecomesTheSelectionEvenWhenRefused) {
    test::Record r = test::MakeRecord(1.0f);
    auto record = [&r] { return PointRecord{r.c1, r.c2, r.v1, r.v2}; };
    // Recording into an index that already exists is refused. Observers get null, the selection
    // moves to that line and point with no measurement, and one update is still sent.
    doc.AddRecordedMeasurement(3, 5, 2, record()); // index 2 is there already
    ASSERT_EQ(spy.recorded, std::vector<Measurement*>{nullptr});
    ExpectSelection(Line(3), Point(3, 5), nullptr, SelectionLevel::Measurement);
    EXPECT_EQ(Point(3, 5)->measurementCount(), 2);
    EXPECT_EQ(spy.updates, 1);

    // Index 2 is new for point 7, so it is stored and reported to the observer.
    doc.AddRecordedMeasurement(3, 7, 2, record());
    ASSERT_NE(M(3, 7, 2), nullptr);
    EXPECT_EQ(spy.recorded.back(), M(3, 7, 2));
    ExpectSelection(Line(3), Point(3, 7), M(3, 7, 2), SelectionLevel::Measurement);
    EXPECT_EQ(spy.updates, 2);
}

TEST_F(DocumentSelectionTest, SelectingSetsTheLevelAndKeepsWhatItDoesNotUse) {
    // Each select call sends exactly one update.
    doc.SelectMeasurement(3, 5, 2);
    ExpectSelection(Line(3), Point(3, 5), M(3, 5, 2), SelectionLevel::Measurement);
    EXPECT_EQ(spy.updates, 1);

    // Selecting a point keeps the earlier measurement, even one that belongs to another point.
    doc.SelectPoint(3, 7);
    ExpectSelection(Line(3), Point(3, 7), M(3, 5, 2), SelectionLevel::Point);
    EXPECT_EQ(spy.updates, 2);

    // Selecting a line keeps both the point and the measurement.
    doc.SelectLine(4);
    ExpectSelection(Line(4), Point(3, 7), M(3, 5, 2), SelectionLevel::Line);
    EXPECT_EQ(spy.updates, 3);

    doc.SelectMeasurement(4, 1, 1);
    ExpectSelection(Line(4), Point(4, 1), M(4, 1, 1), SelectionLevel::Measurement);
    EXPECT_EQ(spy.updates, 4);
}

TEST_F(DocumentSelectionTest, MissingNumbersGiveNullReferences) {
    struct Case {
        const char* name;
        std::function<void(ProjectDocument&)> select;
        int line, point, index; // what is expected to be found; 0 for none, -1 kept
        SelectionLevel level;
    };
    // Every case starts from measurement 1 of point 1 on line 4; selecting a point keeps it.
    const Case cases[] = {
        {"measurement index", [](ProjectDocument& d) { d.SelectMeasurement(3, 5, 9); }, 3, 5, 0,
         SelectionLevel::Measurement},
        {"point of a measurement", [](ProjectDocument& d) { d.SelectMeasurement(3, 9, 1); }, 3, 0,
         0, SelectionLevel::Measurement},
        {"line of a measurement", [](ProjectDocument& d) { d.SelectMeasurement(9, 5, 1); }, 0, 0, 0,
         SelectionLevel::Measurement},
        {"point", [](ProjectDocument& d) { d.SelectPoint(3, 9); }, 3, 0, -1, SelectionLevel::Point},
        {"line of a point", [](ProjectDocument& d) { d.SelectPoint(9, 5); }, 0, 0, -1,
         SelectionLevel::Point},
    };
    // Each case first restores a full selection, so any null comes from the failed lookup. The
    // lookup stops at the first missing number and leaves null for it and for each lower part the
    // call selects, yet one update is still sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SelectMeasurement(4, 1, 1);
        const int before = spy.updates;
        c.select(doc);
        Measurement* kept = M(4, 1, 1);
        ExpectSelection(c.line ? Line(c.line) : nullptr, c.point ? Point(c.line, c.point) : nullptr,
                        c.index < 0 ? kept
                        : c.index   ? M(c.line, c.point, c.index)
                                    : nullptr,
                        c.level);
        EXPECT_EQ(spy.updates, before + 1);
    }

    // A missing line clears the line in both views and still sets the Line level.
    doc.SelectLine(9);
    EXPECT_EQ(doc.decayView.selection.line, nullptr);
    EXPECT_EQ(doc.profileView.selection.line, nullptr);
    EXPECT_EQ(doc.decayView.selection.level, SelectionLevel::Line);
}

TEST_F(DocumentSelectionTest, ResetForOpenTakesTheTimeWindowAndForgetsTheSelection) {
    doc.SelectMeasurement(3, 5, 2);
    doc.settings.waveTimeStart = 250;
    doc.settings.waveTimeEnd = 4000;
    // ResetForOpen copies the settings' time window into the decay view, empties the store and the
    // selection, and sends one reset.
    doc.ResetForOpen();
    EXPECT_EQ(doc.decayView.timeStart, 250);
    EXPECT_EQ(doc.decayView.timeEnd, 4000);
    EXPECT_EQ(doc.decayView.selection.line, nullptr);
    EXPECT_EQ(doc.decayView.selection.point, nullptr);
    EXPECT_EQ(doc.decayView.selection.measurement, nullptr);
    EXPECT_EQ(doc.profileView.selection.line, nullptr);
    EXPECT_EQ(doc.store.lineCount(), 0);
    EXPECT_EQ(spy.resets, 1);
}

// A point with no records gives nothing to select. Drawing therefore stays off, and Draw leaves
// both charts untouched, with no RemoveAll call.
TEST(DocumentOpen, ProjectWithoutMeasurementsLeavesTheChartsAlone) {
    SurveyOnDisk disk({{3, {Entry{5, 0}}}});
    FakeUi ui;
    ProjectDocument doc(ui);
    ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
    ASSERT_NE(doc.store.FindPoint(3, 5), nullptr);
    EXPECT_FALSE(doc.decayView.drawEnabled);
    EXPECT_FALSE(doc.profileView.drawEnabled);
    RecordingChart decay, profile;
    doc.decayView.Draw(decay);
    doc.profileView.Draw(profile);
    EXPECT_EQ(decay.removeAllCount, 0);
    EXPECT_EQ(profile.removeAllCount, 0);
}

TEST_F(DocumentSelectionTest, DeletingTheSelectedMeasurementForgetsIt) {
    doc.SelectMeasurement(3, 5, 2);
    // The delete clears the measurement from the selection but keeps the line, point and level.
    // modified becomes 1 and one more update is sent.
    doc.DeleteMeasurement(3, 5, 2);
    EXPECT_EQ(M(3, 5, 2), nullptr);
    ExpectSelection(Line(3), Point(3, 5), nullptr, SelectionLevel::Measurement);
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(spy.updates, 2);

    RecordingChart chart;
    doc.decayView.Draw(chart);
    // With no selected measurement, the decay chart gets no series.
    EXPECT_EQ(chart.SeriesCount(), 0);
}

TEST_F(DocumentSelectionTest, DeletingTheSelectedPointForgetsItAndItsMeasurement) {
    doc.SelectMeasurement(3, 5, 1);
    // Deleting the point also drops the measurement in it, while the line stays selected.
    doc.DeletePoint(3, 5);
    EXPECT_EQ(Point(3, 5), nullptr);
    ExpectSelection(Line(3), nullptr, nullptr, SelectionLevel::Measurement);
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(spy.updates, 2);
}

TEST_F(DocumentSelectionTest, DeletingSomethingElseKeepsTheSelection) {
    doc.SelectMeasurement(3, 5, 1);
    // Neither delete touches the selection. modified is still 1 after two deletes, and each delete
    // sends one update.
    doc.DeleteMeasurement(3, 7, 1);
    doc.DeletePoint(4, 1);
    ExpectSelection(Line(3), Point(3, 5), M(3, 5, 1), SelectionLevel::Measurement);
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(spy.updates, 3);
}

TEST_F(DocumentSelectionTest, PointLeftWithoutMeasurementsIsForgottenWhenItGoes) {
    doc.SelectPoint(3, 5);
    SurveyPoint* p5 = Point(3, 5);
    // Deleting both measurements leaves point 5 empty but still in the store.
    doc.DeleteMeasurement(3, 5, 1);
    doc.DeleteMeasurement(3, 5, 2);
    // The store keeps a point whose last measurement was deleted; the view draws nothing.
    ASSERT_EQ(Point(3, 5), p5);
    EXPECT_EQ(doc.decayView.selection.point, p5);
    for (CurveType type : {CurveType::Voltage, CurveType::Normalised, CurveType::Current}) {
        doc.decayView.curveType = type;
        RecordingChart chart;
        doc.decayView.Draw(chart);
        EXPECT_EQ(chart.SeriesCount(), 0);
    }
    // A delete on the empty point removes it.
    doc.DeleteMeasurement(3, 5, 1);
    EXPECT_EQ(Point(3, 5), nullptr);
    EXPECT_EQ(doc.decayView.selection.point, nullptr);
    // One update comes from the select and one from each of the three deletes.
    EXPECT_EQ(spy.updates, 1 + 3);
}

TEST_F(DocumentSelectionTest, StatusPanesShowTheSelection) {
    struct Case {
        const char* name;
        std::function<void(ProjectDocument&)> select;
        Panes panes;
    };
    // The panes show the line, point and measurement numbers padded to four digits with a trailing
    // space, and the data length in us. A missing part shows only its label.
    const Case cases[] = {
        {"measurement",
         [](ProjectDocument& d) { d.SelectMeasurement(3, 5, 2); },
         {"线号0003 ", "点号0005 ", "测量0002 ", "数据长度19000 us "}},
        // The data length is the first point's of the line, not the selected point's.
        {"point",
         [](ProjectDocument& d) { d.SelectPoint(3, 7); },
         {"线号0003 ", "点号0007 ", "测量", "数据长度19000 us "}},
        {"line",
         [](ProjectDocument& d) { d.SelectLine(4); },
         {"线号0004 ", "点号", "测量", "数据长度130 us "}},
        {"missing measurement",
         [](ProjectDocument& d) { d.SelectMeasurement(3, 5, 9); },
         {"线号0003 ", "点号0005 ", "测量", "数据长度19000 us "}},
        {"missing point",
         [](ProjectDocument& d) { d.SelectPoint(4, 9); },
         {"线号0004 ", "点号", "测量", "数据长度130 us "}},
        {"missing line",
         [](ProjectDocument& d) { d.SelectMeasurement(9, 5, 1); },
         {"线号", "点号", "测量", "数据长度"}},
        {"line without points",
         [](ProjectDocument& d) {
             d.DeletePoint(4, 1);
             d.SelectLine(4);
         },
         {"线号0004 ", "点号", "测量", "数据长度"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select(doc);
        EXPECT_EQ(StatusPaneTexts(doc.decayView), c.panes);
    }

    // A document with nothing opened has no selection, so only the labels show.
    FakeUi none;
    ProjectDocument fresh(none);
    EXPECT_EQ(StatusPaneTexts(fresh.decayView), (Panes{"线号", "点号", "测量", "数据长度"}));
}

TEST(StatusPanes, NumbersWiderThanFourDigitsAndLongDataLengths) {
    SurveyStore store;
    // Numbers wider than four digits are written in full.
    SurveyPoint* p = store.AddPoint(12345, 67890);
    p->recordLength = 15050;
    p->zeroIndex = 50;
    p->sampleInterval = 200000; // 3e9 us: more than an int32 holds
    store.AddMeasurement(12345, 67890, 10001, {1.0f}, {1.0f}, {1.0f}, {1.0f});
    DecayCurvePresenter view;
    view.selection.line = store.FindLine(12345);
    view.selection.point = p;
    view.selection.measurement = store.FindMeasurement(12345, 67890, 10001);
    // The data length is (15050 − 50) × 200000 = 3000000000, which is printed in full.
    EXPECT_EQ(StatusPaneTexts(view),
              (Panes{"线号12345 ", "点号67890 ", "测量10001 ", "数据长度3000000000 us "}));
}

// The measurement kept from selecting point 5 is cleared when point 5 is deleted, even though
// point 7 is the selected point.
TEST_F(DocumentSelectionTest, MeasurementKeptFromAnEarlierSelectionIsForgottenWithItsPoint) {
    doc.SelectMeasurement(3, 5, 1);
    doc.SelectPoint(3, 7);
    doc.DeletePoint(3, 5);
    ExpectSelection(Line(3), Point(3, 7), nullptr, SelectionLevel::Point);
}

} // namespace
} // namespace orvex
