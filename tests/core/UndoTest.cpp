// Undo and redo of the user's changes to the project: each step taken back and made again
// leaves the store and the modified flag exactly as they were before and after it.
#include "FakeUi.h"
#include "SurveyOnDisk.h"
#include "document/ProjectDocument.h"
#include "document/UndoStack.h"
#include "survey/PointCurve.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace orvex {
namespace {

using test::Entry;
using test::FakeUi;
using test::LineEntry;
using test::SurveyOnDisk;

// A step that records what was done to a shared log.
struct LoggedStep : UndoCommand {
    LoggedStep(std::string& log, char name) : log_(log), name_(name) {}
    void Undo() override { log_ += std::string("-") + name_; }
    void Redo() override { log_ += std::string("+") + name_; }
    std::string& log_;
    char name_;
};

TEST(UndoStack, StepsGoBackAndForthAndTheSavedStateIsClean) {
    std::string log;
    UndoStack s;
    EXPECT_TRUE(s.IsClean());
    EXPECT_FALSE(s.Undo());
    EXPECT_FALSE(s.Redo());
    s.Push(std::make_unique<LoggedStep>(log, 'a'));
    s.Push(std::make_unique<LoggedStep>(log, 'b'));
    EXPECT_FALSE(s.IsClean());
    s.MarkClean(); // saved after b
    EXPECT_TRUE(s.Undo());
    EXPECT_FALSE(s.IsClean());
    EXPECT_TRUE(s.Undo());
    EXPECT_FALSE(s.Undo());
    EXPECT_TRUE(s.Redo());
    EXPECT_TRUE(s.Redo());
    EXPECT_TRUE(s.IsClean());
    EXPECT_FALSE(s.Redo());
    EXPECT_EQ(log, "-b-a+a+b");

    // A new step after an undo drops the steps that could be redone, the saved state with them.
    s.Undo();
    s.Push(std::make_unique<LoggedStep>(log, 'c'));
    EXPECT_FALSE(s.CanRedo());
    s.Undo();
    EXPECT_FALSE(s.IsClean()); // a alone was never saved
    s.Undo();
    EXPECT_FALSE(s.IsClean());
    EXPECT_FALSE(s.CanUndo());
    EXPECT_EQ(log, "-b-a+a+b-b-c-a");

    s.Clear();
    EXPECT_TRUE(s.IsClean());
    EXPECT_FALSE(s.CanUndo());
    EXPECT_FALSE(s.CanRedo());
}

// Line 3: point 5 (two records), point 7 (one record), point 8 (three records); line 4: point
// 1 (one record).
std::vector<LineEntry> Survey() {
    return {{3, {Entry{5, 2}, Entry{7, 1}, Entry{8, 3}}}, {4, {Entry{1, 1}}}};
}

// The store as the views and a save see it: every sample, in order, and each point's curve
// and peak current.
std::string State(SurveyStore& store) {
    std::ostringstream out;
    out << test::Describe(store);
    for (const auto& l : store.lines) {
        for (const auto& p : l->points) {
            ComputePointCurve(*p);
            out << l->lineNumber << ":" << p->pointNumber << " peak " << p->peakCurrent;
            if (p->curve) {
                for (float v : p->curve->values) {
                    out << " " << v;
                }
            }
            out << "\n";
        }
    }
    return out.str();
}

// Lines, points and how many measurements each has: what a save and a reload keep as it was
// (a reload numbers the measurements afresh and aligns the records again).
std::string Shape(const std::string& described) {
    std::istringstream in(described);
    std::string line, shape;
    while (std::getline(in, line)) {
        if (line.rfind("  m", 0) == 0) {
            shape += "m";
        } else {
            shape += "\n" + line.substr(0, line.find(' ', line.find_first_not_of(' ') + 6));
        }
    }
    return shape;
}

// What the tree hears: the changes in order.
struct EventLog : DocumentObserver {
    std::vector<std::string> events;
    void PointRemoved(int32_t l, int32_t p) override { Add("-p", l, p, 0); }
    void PointRestored(int32_t l, int32_t p) override { Add("+p", l, p, 0); }
    void MeasurementRemoved(int32_t l, int32_t p, int32_t i) override { Add("-m", l, p, i); }
    void MeasurementRestored(int32_t l, int32_t p, int32_t i) override { Add("+m", l, p, i); }
    void Add(const char* what, int32_t l, int32_t p, int32_t i) {
        events.push_back(std::string(what) + std::to_string(l) + "." + std::to_string(p) + "." +
                         std::to_string(i));
    }
};

class DocumentUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
        doc.AddObserver(&log);
    }
    void TearDown() override { doc.RemoveObserver(&log); }

    SurveyOnDisk disk{Survey()};
    FakeUi ui;
    ProjectDocument doc{ui};
    EventLog log;
};

TEST_F(DocumentUndoTest, EveryDeletionUndoneAndRedoneLeavesTheStoreAndTheFlag) {
    struct Case {
        const char* name;
        std::function<void(ProjectDocument&)> change;
        std::vector<std::string> doneEvents, undoneEvents;
    } cases[] = {
        {"first point of a line",
         [](ProjectDocument& d) { d.DeletePoint(3, 5); },
         {"-p3.5.0"},
         {"+p3.5.0"}},
        {"middle point", [](ProjectDocument& d) { d.DeletePoint(3, 7); }, {"-p3.7.0"}, {"+p3.7.0"}},
        {"only point of a line",
         [](ProjectDocument& d) { d.DeletePoint(4, 1); },
         {"-p4.1.0"},
         {"+p4.1.0"}},
        {"middle measurement",
         [](ProjectDocument& d) { d.DeleteMeasurement(3, 8, 2); },
         {"-m3.8.2"},
         {"+m3.8.2"}},
        {"last measurement of a point",
         [](ProjectDocument& d) { d.DeleteMeasurement(3, 7, 1); },
         {"-m3.7.1"},
         {"+m3.7.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = State(doc.store);
        log.events.clear();
        c.change(doc);
        const std::string after = State(doc.store);
        EXPECT_NE(after, before);
        EXPECT_EQ(log.events, c.doneEvents);
        EXPECT_EQ(doc.modified, 1);
        EXPECT_TRUE(doc.CanUndo());

        log.events.clear();
        doc.Undo();
        EXPECT_EQ(State(doc.store), before);
        EXPECT_EQ(log.events, c.undoneEvents);
        EXPECT_EQ(doc.modified, 0);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_TRUE(doc.CanRedo());

        doc.Redo();
        EXPECT_EQ(State(doc.store), after);
        EXPECT_EQ(doc.modified, 1);
        doc.Undo();
        EXPECT_EQ(State(doc.store), before);
        EXPECT_EQ(doc.modified, 0);
    }
}

TEST_F(DocumentUndoTest, AChainOfDeletionsUnwindsInOrderAndKeepsTheElements) {
    const std::string original = State(doc.store);
    Measurement* m82 = doc.store.FindMeasurement(3, 8, 2);
    SurveyPoint* p7 = doc.store.FindPoint(3, 7);
    doc.DeleteMeasurement(3, 8, 2);
    const std::string one = State(doc.store);
    doc.DeletePoint(3, 7);
    const std::string two = State(doc.store);
    doc.DeleteMeasurement(3, 8, 1);
    doc.DeleteMeasurement(3, 8, 3);
    const std::string four = State(doc.store);
    // Deleting what is not there is no step.
    doc.DeletePoint(3, 7);
    doc.DeleteMeasurement(3, 5, 9);
    doc.DeletePoint(9, 9);
    EXPECT_EQ(State(doc.store), four);

    doc.Undo();
    doc.Undo();
    EXPECT_EQ(State(doc.store), two);
    doc.Undo();
    EXPECT_EQ(State(doc.store), one);
    EXPECT_EQ(doc.store.FindPoint(3, 7), p7); // the same point, at its address
    doc.Undo();
    EXPECT_EQ(State(doc.store), original);
    EXPECT_EQ(doc.store.FindMeasurement(3, 8, 2), m82);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.modified, 0);
    for (int k = 0; k < 4; ++k) {
        doc.Redo();
    }
    EXPECT_EQ(State(doc.store), four);
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(DocumentUndoTest, TheSelectionNeverKeepsWhatAStepTookAway) {
    doc.SelectMeasurement(3, 8, 2);
    doc.DeletePoint(3, 8);
    doc.Undo();
    EXPECT_EQ(doc.decayView.selection.point, nullptr);
    EXPECT_EQ(doc.decayView.selection.measurement, nullptr);
    doc.SelectMeasurement(3, 8, 2);
    doc.Redo();
    EXPECT_EQ(doc.decayView.selection.point, nullptr);
    EXPECT_EQ(doc.decayView.selection.measurement, nullptr);
    doc.Undo();
    doc.SelectMeasurement(3, 8, 2);
    doc.DeleteMeasurement(3, 8, 2);
    EXPECT_EQ(doc.decayView.selection.measurement, nullptr);
    EXPECT_EQ(doc.decayView.selection.point, doc.store.FindPoint(3, 8));
}

TEST_F(DocumentUndoTest, SavingMarksTheCleanStateAndThePromptAsksOnlyAwayFromIt) {
    doc.DeletePoint(3, 5);
    doc.DeleteMeasurement(3, 8, 1);
    const std::string saved = State(doc.store);
    ASSERT_EQ(doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(doc.modified, 0);

    doc.Undo();
    EXPECT_EQ(doc.modified, 1);
    doc.Redo();
    EXPECT_EQ(doc.modified, 0);
    EXPECT_EQ(State(doc.store), saved);
    ui.messages.clear();
    EXPECT_EQ(doc.PromptSave(), JobResult::Done);
    EXPECT_TRUE(ui.messages.empty());

    // Back past the save: the prompt asks, and a save writes the store as it is now.
    doc.Undo();
    EXPECT_EQ(doc.modified, 1);
    ui.answers = {MessageAnswer::Cancel};
    EXPECT_EQ(doc.PromptSave(), JobResult::Cancelled);
    ASSERT_EQ(ui.messages.size(), 1u);
    ASSERT_EQ(doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(doc.modified, 0);
    EXPECT_EQ(Shape(test::LoadAndDescribe(disk.projectFile())), Shape(test::Describe(doc.store)));
    doc.Redo();
    EXPECT_EQ(doc.modified, 1);

    // A new step where the saved state could have been redone: it cannot come back.
    doc.Undo();
    doc.Undo();
    doc.DeletePoint(4, 1);
    doc.Undo();
    EXPECT_EQ(doc.modified, 1);
}

TEST_F(DocumentUndoTest, OpeningAProjectForgetsTheSteps) {
    doc.DeletePoint(3, 5);
    ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.modified, 0);
    doc.DeletePoint(3, 5);
    doc.Undo();
    ASSERT_EQ(doc.OpenProjectFile(disk.projectFile()), JobResult::Done);
    EXPECT_FALSE(doc.CanRedo());
}

} // namespace
} // namespace orvex
