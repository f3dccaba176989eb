#include "COrvexDoc.h"
#include "FakeUi.h"
#include "FaultyFileSystem.h"
#include "SurveyOnDisk.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

using test::FakeUi;
using test::FaultyFileSystem;
using test::SurveyOnDisk;

const std::vector<test::LineEntry> kSurvey = {
    {1, {{.point = 1, .records = 3}, {.point = 2}, {.point = 3}, {.point = 4}}},
    {2, {{.point = 9, .records = 2}}}};

struct Opened {
    FakeUi ui;
    COrvexDoc doc{ui};
    explicit Opened(const std::filesystem::path& prj) { doc.OpenProjectFile(prj); }
};

TEST(ProjectSave, WritesTheNewBodyOverTheOldOneAndKeepsItsTail) {
    SurveyOnDisk s(kSurvey);
    const auto before = test::ReadBytes(s.projectFile());
    Opened o(s.projectFile());
    o.doc.DeleteMeasurement(1, 1, 2);
    o.doc.DeletePoint(1, 3);
    EXPECT_EQ(o.doc.modified, 1);
    ASSERT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(o.doc.modified, 0);

    test::Bytes body;
    test::AppendBody(body, {{1, {{.point = 1, .records = 2}, {.point = 2}, {.point = 4}}},
                            {2, {{.point = 9, .records = 2}}}});
    std::vector<uint8_t> expected = before;
    std::copy(body.data.begin(), body.data.end(), expected.begin() + 40);
    EXPECT_EQ(test::ReadBytes(s.projectFile()), expected);
    EXPECT_EQ(expected.size(), before.size()); // the old last entry is still there

    Opened again(s.projectFile());
    const SurveyLine& one = *again.doc.store.FindLine(1);
    ASSERT_EQ(one.pointCount(), 3);
    const SurveyPoint& p = *one.points[0];
    ASSERT_EQ(p.measurementCount(), 2);
    EXPECT_EQ(p.measurements[0]->index, 1);
    EXPECT_EQ(p.measurements[1]->index, 2);
    // The old third record is now the second.
    EXPECT_EQ(p.measurements[1]->current1, o.doc.store.FindPoint(1, 1)->measurements[1]->current1);
    EXPECT_TRUE(again.ui.messages.empty());
}

TEST(ProjectSave, ReportsEachPointAndRecreatesAMissingDataFolder) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    std::filesystem::remove_all(s.dataFolder());
    ASSERT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    const auto& p = o.ui.progress.back();
    EXPECT_EQ(p.positions, (std::vector<int>{25, 50, 75, 100, 100}));
    EXPECT_EQ(std::vector<std::string>(p.calls.begin(), p.calls.begin() + 7),
              (std::vector<std::string>{"title:数据保存", "cancel:Cancel Message",
                                        "line1:数据保存中，请稍候...", "start", "range:0-100",
                                        "timer", "line2:正在保存线1（共2）点1（共4）的数据"}));
    for (const auto& line : o.doc.store.lines) {
        for (const auto& point : line->points) {
            EXPECT_EQ(test::ReadBytes(s.dataFolder() /
                                      PointFileName(line->lineNumber, point->pointNumber)),
                      PointFileBytes(*point));
        }
    }
}

// Whatever stops a save, the project on disk is the old one, or, once the save has taken
// effect, the new one: a load never sees a mix.
void ExpectAllOrNothing(FaultyFileSystem::Mode mode, bool saveAs) {
    SurveyOnDisk reference(kSurvey);
    const std::string before = test::LoadAndDescribe(reference.projectFile());
    std::string after;
    int operations = 0;
    {
        Opened o(reference.projectFile());
        o.doc.DeleteMeasurement(1, 1, 2);
        FaultyFileSystem counting(-1, mode);
        o.doc.SetFileSystem(counting);
        const JobResult r =
            saveAs ? o.doc.SaveProjectAsFile(reference.projectFile()) : o.doc.SaveProjectCommand();
        ASSERT_EQ(r, JobResult::Done);
        operations = counting.operations;
        after = test::LoadAndDescribe(reference.projectFile());
    }
    ASSERT_NE(before, after);
    ASSERT_GT(operations, 5);
    for (int at = 0; at < operations; ++at) {
        SCOPED_TRACE("operation " + std::to_string(at));
        SurveyOnDisk s(kSurvey);
        const auto original = test::Snapshot(s.dir.path());
        Opened o(s.projectFile());
        o.doc.DeleteMeasurement(1, 1, 2);
        FaultyFileSystem faulty(at, mode);
        o.doc.SetFileSystem(faulty);
        JobResult r = JobResult::Failed;
        try {
            r = saveAs ? o.doc.SaveProjectAsFile(s.projectFile()) : o.doc.SaveProjectCommand();
        } catch (const FaultyFileSystem::Killed&) {
        }
        if (r == JobResult::Done) {
            // A failed clean-up of leftovers does not undo a save that has taken effect.
            EXPECT_EQ(o.doc.modified, 0);
        } else {
            EXPECT_EQ(o.doc.modified, 1);
        }
        if (mode == FaultyFileSystem::Mode::Fail && r == JobResult::Failed) {
            ASSERT_EQ(o.ui.messages.size(), 1u);
            EXPECT_EQ(o.ui.messages[0].text.rfind("无法写入文件，项目未保存：\n", 0), 0u);
            EXPECT_NE(o.ui.messages[0].text.find(s.dir.path().string()), std::string::npos);
        }
        const std::string loaded = test::LoadAndDescribe(s.projectFile());
        EXPECT_TRUE(loaded == before || loaded == after);
        if (loaded == before) {
            // Nothing of the stopped save is left behind once the project has been opened.
            EXPECT_EQ(test::Snapshot(s.dir.path()), original);
        }
    }
}

TEST(ProjectSave, FailedWriteAtAnyStepIsAllOrNothing) {
    ExpectAllOrNothing(FaultyFileSystem::Mode::Fail, false);
}
TEST(ProjectSave, KilledAtAnyStepIsAllOrNothing) {
    ExpectAllOrNothing(FaultyFileSystem::Mode::Kill, false);
}
TEST(ProjectSave, SaveAsOntoItselfIsAllOrNothing) {
    ExpectAllOrNothing(FaultyFileSystem::Mode::Fail, true);
    ExpectAllOrNothing(FaultyFileSystem::Mode::Kill, true);
}

TEST(ProjectSave, CancelAtAnyPointLeavesEveryFileAsItWas) {
    for (int check = 0; check < 4; ++check) { // four points are left to save
        SCOPED_TRACE(check);
        SurveyOnDisk s(kSurvey);
        const auto original = test::Snapshot(s.dir.path());
        Opened o(s.projectFile());
        o.doc.DeletePoint(1, 2);
        o.ui.cancelAtCheck = o.ui.cancelChecks + check;
        EXPECT_EQ(o.doc.SaveProjectCommand(), JobResult::Cancelled);
        EXPECT_EQ(o.doc.modified, 1);
        EXPECT_EQ(test::Snapshot(s.dir.path()), original);
        EXPECT_TRUE(o.ui.messages.empty());
    }
}

TEST(ProjectSave, SaveAsElsewhereLeavesTheOpenedProjectUntouched) {
    SurveyOnDisk s(kSurvey);
    const auto original = test::Snapshot(s.dir.path());
    test::TempDir other;
    std::filesystem::create_directories(other / "copy");
    test::WriteBytes(other / "copy" / "stale.dat", {1, 2, 3});
    Opened o(s.projectFile());
    o.ui.files.push_back((other / "copy.prj").string());
    ASSERT_EQ(o.doc.SaveProjectAs(), JobResult::Done);
    EXPECT_EQ(o.ui.fileRequests[0].title, "保存项目");
    EXPECT_EQ(o.ui.fileRequests[0].initialName, s.dir.path().string() + "/工程0001");
    EXPECT_EQ(test::Snapshot(s.dir.path()), original);
    // The data folder starts empty: only the project's own point files are in it.
    EXPECT_FALSE(std::filesystem::exists(other / "copy" / "stale.dat"));
    for (const auto& point : o.doc.store.FindLine(1)->points) {
        EXPECT_EQ(test::ReadBytes(other / "copy" / PointFileName(1, point->pointNumber)),
                  PointFileBytes(*point));
    }
    EXPECT_EQ(o.doc.projectName, "copy");
    EXPECT_EQ(o.doc.projectFolder, other.path().string() + "/");

    // A new header (the document's time, the tables read from the project) and the body.
    const auto copy = test::ReadBytes(other / "copy.prj");
    const auto source = test::ReadBytes(s.projectFile());
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 8),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 24, copy.end()),
              std::vector<uint8_t>(source.begin() + 24, source.end()));
}

TEST(ProjectSave, BeforeAnyOpen) {
    test::TempDir dir;
    FakeUi ui;
    COrvexDoc doc(ui);
    EXPECT_EQ(doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_TRUE(ui.progress.empty());

    ASSERT_EQ(doc.SaveProjectAsFile(dir / "new.prj"), JobResult::Done);
    test::Bytes expected;
    expected.text("VRLK").i32(40);
    const SystemTime& t = doc.createdTime;
    for (uint16_t f :
         {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) {
        expected.u16(f);
    }
    const ScrambleTables builtIn;
    for (uint8_t b : builtIn.table1) {
        expected.u8(b);
    }
    for (uint8_t b : builtIn.table2) {
        expected.u8(b);
    }
    expected.i32(0);
    EXPECT_EQ(test::ReadBytes(dir / "new.prj"), expected.data);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
}

TEST(ProjectSave, AMissingProjectFileIsWrittenAnew) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    std::filesystem::remove(s.projectFile());
    ASSERT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(test::ReadBytes(s.projectFile()).size(), 40u + 4 + 2 * 8 + 5 * 28);
    Opened again(s.projectFile());
    EXPECT_EQ(again.doc.store.FindLine(1)->pointCount(), 4);
    EXPECT_EQ(again.doc.store.FindPoint(2, 9)->measurementCount(), 2);
}

TEST(ProjectSave, PromptAsksOnlyAfterAChange) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    EXPECT_EQ(o.doc.PromptSave(), JobResult::Done);
    EXPECT_TRUE(o.ui.messages.empty());

    o.doc.DeletePoint(2, 9);
    o.ui.answers.push_back(MessageAnswer::Cancel);
    const auto original = test::Snapshot(s.dir.path());
    EXPECT_EQ(o.doc.PromptSave(), JobResult::Cancelled);
    ASSERT_EQ(o.ui.messages.size(), 1u);
    EXPECT_EQ(o.ui.messages[0].text, "项目被修改，是否保存项目");
    EXPECT_EQ(o.ui.messages[0].caption, "Norvalis");
    EXPECT_EQ(o.ui.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(test::Snapshot(s.dir.path()), original);

    o.ui.answers.push_back(MessageAnswer::Ok);
    EXPECT_EQ(o.doc.PromptSave(), JobResult::Done);
    EXPECT_EQ(o.doc.modified, 0);
    EXPECT_EQ(Opened(s.projectFile()).doc.store.FindLine(2)->pointCount(), 0);
}

} // namespace
} // namespace orvex
