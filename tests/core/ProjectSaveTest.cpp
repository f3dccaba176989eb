/*
 * Checks how ProjectDocument saves: the body rewritten over the old one from offset 40, progress
 * per point, a recreated data folder, and Save As to a new place. FaultyFileSystem, installed with
 * SetFileSystem, counts file operations and can fail at, throw at, or fail from a chosen operation
 * onward. ExpectAllOrNothing first counts a clean save's operations, then repeats the save with a
 * fault at each index and requires a later load to see either the old or the new project whole.
 * Other tests hold the folder's flock from a forked process, cancel mid-save, refuse Save As
 * targets that are not project data, and cover saving before any open and the save prompt.
 */
#include "FakeUi.h"
#include "FaultyFileSystem.h"
#include "SurveyOnDisk.h"
#include "document/ProjectDocument.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvex {
namespace {

using test::FakeUi;
using test::FaultyFileSystem;
using test::SurveyOnDisk;

const std::vector<test::LineEntry> kSurvey = {
    {1, {{.point = 1, .records = 3}, {.point = 2}, {.point = 3}, {.point = 4}}},
    {2, {{.point = 9, .records = 2}}}};

// Member order matters as in the load tests: ui must exist before doc is built from it.
struct Opened {
    FakeUi ui;
    ProjectDocument doc{ui};
    explicit Opened(const std::filesystem::path& prj) {
        EXPECT_EQ(doc.OpenProjectFile(prj), JobResult::Done);
    }
};

TEST(ProjectSave, WritesTheNewBodyOverTheOldOneAndKeepsItsTail) {
    SurveyOnDisk s(kSurvey);
    const auto before = test::ReadBytes(s.projectFile());
    Opened o(s.projectFile());
    o.doc.DeleteMeasurement(1, 1, 2);
    o.doc.DeletePoint(1, 3);
    // Two edits leave modified at 1, and a successful save sets it back to 0.
    EXPECT_EQ(o.doc.modified, 1);
    ASSERT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(o.doc.modified, 0);

    test::Bytes body;
    test::AppendBody(body, {{1, {{.point = 1, .records = 2}, {.point = 2}, {.point = 4}}},
                            {2, {{.point = 9, .records = 2}}}});
    std::vector<uint8_t> expected = before;
    // The new body is copied over the old one from offset 40; with one point entry fewer it is 28
    // bytes shorter, so the old tail stays and the file size is unchanged.
    std::copy(body.data.begin(), body.data.end(), expected.begin() + 40);
    EXPECT_EQ(test::ReadBytes(s.projectFile()), expected);
    EXPECT_EQ(expected.size(), before.size()); // the old last entry is still there

    // The reload ignores that tail because it reads only the counts the new body announces.
    Opened again(s.projectFile());
    const SurveyLine& one = *again.doc.store.FindLine(1);
    ASSERT_EQ(one.pointCount(), 3);
    const SurveyPoint& p = *one.points[0];
    ASSERT_EQ(p.measurementCount(), 2);
    // Records are renumbered from 1 after the deletion.
    EXPECT_EQ(p.measurements[0]->index, 1);
    EXPECT_EQ(p.measurements[1]->index, 2);
    // The old third record is now the second.
    EXPECT_EQ(p.measurements[1]->current1, o.doc.store.FindPoint(1, 1)->measurements[1]->current1);
    EXPECT_TRUE(again.ui.messages.empty());
}

TEST(ProjectSave, ReportsEachPointAndRecreatesAMissingDataFolder) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    // The data folder is removed after the open; the save must recreate it and write every point
    // file.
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
    // First pass without faults: it records the project before and after the save, and the number
    // of operations the save performs.
    SurveyOnDisk reference(kSurvey);
    const std::string before = test::LoadAndDescribe(reference.projectFile());
    std::string after;
    int operations = 0;
    {
        Opened o(reference.projectFile());
        o.doc.DeleteMeasurement(1, 1, 2);
        // An index of -1 injects no fault; this pass only counts operations.
        FaultyFileSystem counting(-1, mode);
        o.doc.SetFileSystem(counting);
        const JobResult r =
            saveAs ? o.doc.SaveProjectAsFile(reference.projectFile()) : o.doc.SaveProjectCommand();
        ASSERT_EQ(r, JobResult::Done);
        operations = counting.operations;
        after = test::LoadAndDescribe(reference.projectFile());
    }
    ASSERT_NE(before, after);
    // More than five operations ensures the loop below stops the save at several distinct steps.
    ASSERT_GT(operations, 5);
    // Each pass uses a fresh survey with the same edit and puts the fault at one operation index.
    for (int at = 0; at < operations; ++at) {
        SCOPED_TRACE("operation " + std::to_string(at));
        SurveyOnDisk s(kSurvey);
        const auto original = test::Snapshot(s.dir.path());
        Opened o(s.projectFile());
        o.doc.DeleteMeasurement(1, 1, 2);
        FaultyFileSystem faulty(at, mode);
        o.doc.SetFileSystem(faulty);
        // Starts as Failed so that a Kill, which throws Killed out of the save, counts as a save
        // that did not report Done.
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
        // A message is checked only in Fail mode, since a Kill leaves nothing that could report;
        // the message must begin with the not-saved prefix and name the project folder.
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

// Fail mode returns errors, Kill mode throws out of the save, and Save As onto its own file must
// hold up under both.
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

// A save that took effect and then could not be finished (every file operation fails from some
// point on, as when the disk turns read-only) has happened and says so; every load reads the new
// project whole while the fault lasts, and finishes the save once it can.
TEST(ProjectSave, ASaveThatTookEffectStaysSavedWhateverKeepsItFromFinishing) {
    namespace fs = std::filesystem;
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As onto itself" : "Save");
        SurveyOnDisk reference(kSurvey);
        const std::string before = test::LoadAndDescribe(reference.projectFile());
        int operations = 0;
        std::string after;
        {
            Opened o(reference.projectFile());
            o.doc.DeleteMeasurement(1, 1, 2);
            o.doc.DeletePoint(1, 3);
            // The counting pass uses the same two edits as every faulted pass.
            FaultyFileSystem counting(-1, FaultyFileSystem::Mode::Fail);
            o.doc.SetFileSystem(counting);
            ASSERT_EQ(saveAs ? o.doc.SaveProjectAsFile(reference.projectFile())
                             : o.doc.SaveProjectCommand(),
                      JobResult::Done);
            operations = counting.operations;
            after = test::LoadAndDescribe(reference.projectFile());
        }
        int tookEffect = 0;
        for (int at = 0; at < operations; ++at) {
            SCOPED_TRACE("failing from operation " + std::to_string(at));
            SurveyOnDisk s(kSurvey);
            Opened o(s.projectFile());
            o.doc.DeleteMeasurement(1, 1, 2);
            o.doc.DeletePoint(1, 3);
            // Every operation from index at onward fails, as on a disk turned read-only.
            FaultyFileSystem failing(at, FaultyFileSystem::Mode::FailFromThenOn);
            o.doc.SetFileSystem(failing);
            const JobResult r =
                saveAs ? o.doc.SaveProjectAsFile(s.projectFile()) : o.doc.SaveProjectCommand();
            // A fault must never be reported as a cancel.
            ASSERT_NE(r, JobResult::Cancelled);
            const bool saved = r == JobResult::Done;
            // Counts the fault positions at which the save had already taken effect.
            tookEffect += saved;
            EXPECT_EQ(o.doc.modified, saved ? 0 : 1);
            // Either way there is exactly one message: one beginning with the saved prefix, or one
            // beginning with the not-saved prefix.
            ASSERT_EQ(o.ui.messages.size(), 1u);
            EXPECT_EQ(
                o.ui.messages[0].text.rfind(saved ? "项目已保存" : "无法写入文件，项目未保存", 0),
                0u)
                << o.ui.messages[0].text;

            // Loaded while the fault lasts: the new project where it stands, or the old one.
            FakeUi ui;
            ProjectDocument doc(ui);
            // A fault index of 0 makes every operation of this second document fail; the load must
            // still return Done, show the right project and show no message.
            FaultyFileSystem stillFailing(0, FaultyFileSystem::Mode::FailFromThenOn);
            doc.SetFileSystem(stillFailing);
            EXPECT_EQ(doc.OpenProjectFile(s.projectFile()), JobResult::Done);
            EXPECT_EQ(test::Describe(doc.store), saved ? after : before);
            EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;

            // Once it can, a load finishes the save and leaves nothing of it behind.
            EXPECT_EQ(test::LoadAndDescribe(s.projectFile()), saved ? after : before);
            for (const auto& e : fs::directory_iterator(s.dir.path())) {
                EXPECT_TRUE(e.path().filename() == "proj.prj" || e.path().filename() == "proj")
                    << e.path();
            }
        }
        // Some fault positions come before the point where the save takes effect and some after
        // it, so both branches above are exercised.
        EXPECT_GT(tookEffect, 0);
        EXPECT_LT(tookEffect, operations);
    }
}

// Another process in the middle of a save of a project of this folder: here one that holds the
// folder's lock until it is killed. A save or a load waits for it a short while, then gives up
// with a message and changes nothing; the lock goes with the process that held it.
TEST(ProjectSave, ASaveOrLoadWaitsForAnotherSaveThenGivesUpAndALockDiesWithItsProcess) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    o.doc.DeletePoint(1, 2);
    // The pipe makes the parent wait until the child holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(s.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        // The child takes an exclusive flock on the project folder; _exit leaves the forked copy
        // without running exit handlers inherited from the test process.
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) {
            _exit(1);
        }
        // The child sleeps holding the lock until it is killed.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // This snapshot proves that neither the refused save nor the refused load changes a file.
    const auto before = test::Snapshot(s.dir.path());

    EXPECT_EQ(o.doc.SaveProjectCommand(), JobResult::Failed);
    ASSERT_EQ(o.ui.messages.size(), 1u);
    EXPECT_EQ(o.ui.messages[0].text,
              "另一个程序正在保存此项目，项目未保存，请稍后再试：\n" + s.projectFile().string());
    EXPECT_EQ(o.doc.modified, 1);
    FakeUi ui;
    ProjectDocument other(ui);
    EXPECT_EQ(other.OpenProjectFile(s.projectFile()), JobResult::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "另一个程序正在保存此项目，请稍后再打开：\n" + s.projectFile().string());
    EXPECT_EQ(test::Snapshot(s.dir.path()), before);

    // After the killed child is reaped, its descriptor is closed and the flock it held is
    // released.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_EQ(Opened(s.projectFile()).doc.store.FindPoint(1, 2), nullptr);
}

TEST(ProjectSave, CancelAtAnyPointLeavesEveryFileAsItWas) {
    for (int check = 0; check < 4; ++check) { // four points are left to save
        SCOPED_TRACE(check);
        SurveyOnDisk s(kSurvey);
        const auto original = test::Snapshot(s.dir.path());
        Opened o(s.projectFile());
        o.doc.DeletePoint(1, 2);
        // cancelChecks already counts the checks made during the load, so the cancel index is
        // offset by it.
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
    // What an earlier project of that name left: a point file and a gate cache.
    test::WriteBytes(other / "copy" / "0007_0007.dat", {1, 2, 3});
    test::WriteBytes(other / "copy" / "_L0007.ht", {1, 2, 3});
    Opened o(s.projectFile());
    o.ui.files.push_back((other / "copy.prj").string());
    ASSERT_EQ(o.doc.SaveProjectAs(), JobResult::Done);
    EXPECT_EQ(o.ui.fileRequests[0].title, "保存项目");
    // The dialog starts in the open project's folder with a default project name.
    EXPECT_EQ(o.ui.fileRequests[0].initialName, s.dir.path().string() + "/工程0001");
    EXPECT_EQ(test::Snapshot(s.dir.path()), original);
    // The data folder starts empty: only the project's own point files are in it.
    EXPECT_FALSE(std::filesystem::exists(other / "copy" / "0007_0007.dat"));
    EXPECT_FALSE(std::filesystem::exists(other / "copy" / "_L0007.ht"));
    for (const auto& point : o.doc.store.FindLine(1)->points) {
        EXPECT_EQ(test::ReadBytes(other / "copy" / PointFileName(1, point->pointNumber)),
                  PointFileBytes(*point));
    }
    EXPECT_EQ(o.doc.Location().Name(), "copy");
    EXPECT_EQ(o.doc.Location().FolderWithSeparator(), other.path().string() + "/");

    // A new header (the document's time, the tables read from the project) and the body.
    const auto copy = test::ReadBytes(other / "copy.prj");
    const auto source = test::ReadBytes(s.projectFile());
    // Bytes 0..8 (magic and body offset) and everything from 24 (tables and body) must match;
    // bytes 8..24, the time, are not compared.
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 8),
              std::vector<uint8_t>(source.begin(), source.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 24, copy.end()),
              std::vector<uint8_t>(source.begin() + 24, source.end()));
}

// Save As replaces a folder only when it is another project's data folder: whatever else has
// the target's name is refused, named, and left as it was with everything else.
TEST(ProjectSave, SaveAsReplacesNothingButAnotherProjectsDataFolder) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // plant creates the obstacle and returns the path the refusal message must name.
        std::function<fs::path(const fs::path& dir, const fs::path& outside)> plant; // the obstacle
        std::string target; // relative to dir
    };
    const Case cases[] = {
        {"a plain file with the target's name without extension",
         [](const fs::path& d, const fs::path&) {
             test::WriteBytes(d / "survey", {'u', 's', 'e', 'r'});
             return d / "survey";
         },
         "survey.prj"},
        {"a folder holding a file of the user's",
         [](const fs::path& d, const fs::path&) {
             // A point file alone would count as project data; the user's notes.txt is what blocks
             // the replacement.
             fs::create_directories(d / "survey");
             test::WriteBytes(d / "survey" / "0001_0001.dat", {1});
             test::WriteBytes(d / "survey" / "notes.txt", {'n'});
             return d / "survey" / "notes.txt";
         },
         "survey.prj"},
        {"a folder holding a folder",
         [](const fs::path& d, const fs::path&) {
             // A folder that has a point file's name.
             fs::create_directories(d / "survey" / "0001_0001.dat");
             return d / "survey" / "0001_0001.dat";
         },
         "survey.prj"},
        {"a link to a folder elsewhere",
         [](const fs::path& d, const fs::path& outside) {
             fs::create_directories(outside / "kept");
             test::WriteBytes(outside / "kept" / "0001_0001.dat", {1});
             // The data folder's place holds a link to a folder outside; the outside snapshot
             // proves the linked folder is untouched.
             fs::create_directory_symlink(outside / "kept", d / "survey");
             return d / "survey";
         },
         "survey.prj"},
        {"a point file that is a link",
         [](const fs::path& d, const fs::path& outside) {
             fs::create_directories(d / "survey");
             test::WriteBytes(outside / "victim", {1});
             // A point file that links outside; the victim file must stay as it was.
             fs::create_symlink(outside / "victim", d / "survey" / "0001_0001.dat");
             return d / "survey" / "0001_0001.dat";
         },
         "survey.prj"},
        {"a folder in the project file's place",
         [](const fs::path& d, const fs::path&) {
             // A folder stands where the project file would go.
             fs::create_directories(d / "survey.prj");
             return d / "survey.prj";
         },
         "survey.prj"},
        {"the folder that holds the open project and another one",
         [](const fs::path& d, const fs::path&) { return d; }, "../"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurveyOnDisk s(kSurvey);
        test::TempDir outside;
        // The magic written here makes the survey folder hold a second project, the one the "../"
        // case must not replace.
        test::WriteBytes(s.dir / "other.prj", {'V', 'R', 'L', 'K'});
        const fs::path obstacle = c.plant(s.dir.path(), outside.path());
        const auto before = test::Snapshot(s.dir.path());
        const auto outsideBefore = test::Snapshot(outside.path());
        Opened o(s.projectFile());
        o.doc.DeletePoint(1, 2);
        // For "../" the target is the parent folder's <folder name>.prj, whose data folder would
        // be the survey folder itself.
        const fs::path target = c.target == "../" ? s.dir.path().parent_path() /
                                                        (s.dir.path().filename().string() + ".prj")
                                                  : s.dir / c.target;
        EXPECT_EQ(o.doc.SaveProjectAsFile(target), JobResult::Failed);
        ASSERT_EQ(o.ui.messages.size(), 1u);
        EXPECT_EQ(o.ui.messages[0].text,
                  "另存为的位置已有不属于项目数据的文件或文件夹，为免覆盖，项目未保存：\n" +
                      obstacle.string());
        EXPECT_EQ(o.doc.modified, 1);
        EXPECT_EQ(o.doc.Location().ProjectFile(), s.projectFile());
        EXPECT_EQ(test::Snapshot(s.dir.path()), before);
        EXPECT_EQ(test::Snapshot(outside.path()), outsideBefore);
        // The target is not created unless it is itself the obstacle.
        if (target != obstacle) {
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

TEST(ProjectSave, SaveAsWithoutANameIsRefused) {
    SurveyOnDisk s(kSurvey);
    const auto before = test::Snapshot(s.dir.path());
    Opened o(s.projectFile());
    // An empty path is refused with one message and nothing changes.
    EXPECT_EQ(o.doc.SaveProjectAsFile(""), JobResult::Failed);
    EXPECT_EQ(o.ui.messages.size(), 1u);
    EXPECT_EQ(test::Snapshot(s.dir.path()), before);
}

TEST(ProjectSave, BeforeAnyOpen) {
    test::TempDir dir;
    FakeUi ui;
    ProjectDocument doc(ui);
    // With no project location, a save reports Done without showing progress.
    EXPECT_EQ(doc.SaveProjectCommand(), JobResult::Done);
    EXPECT_TRUE(ui.progress.empty());

    ASSERT_EQ(doc.SaveProjectAsFile(dir / "new.prj"), JobResult::Done);
    test::Bytes expected;
    // The expected file is the magic, body offset 40, the eight 16-bit time fields, the tables of
    // a default-constructed ScrambleTables, and a line count of 0.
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
    // The data folder is named after the file without its extension.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
}

TEST(ProjectSave, AMissingProjectFileIsWrittenAnew) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    std::filesystem::remove(s.projectFile());
    ASSERT_EQ(o.doc.SaveProjectCommand(), JobResult::Done);
    // 40 header + 4 line count + 2 * 8 line heads + 5 * 28 point entries = 200 bytes.
    EXPECT_EQ(test::ReadBytes(s.projectFile()).size(), 40u + 4 + 2 * 8 + 5 * 28);
    Opened again(s.projectFile());
    EXPECT_EQ(again.doc.store.FindLine(1)->pointCount(), 4);
    EXPECT_EQ(again.doc.store.FindPoint(2, 9)->measurementCount(), 2);
}

TEST(ProjectSave, PromptAsksOnlyAfterAChange) {
    SurveyOnDisk s(kSurvey);
    Opened o(s.projectFile());
    // An unmodified project returns Done without asking.
    EXPECT_EQ(o.doc.PromptSave(), JobResult::Done);
    EXPECT_TRUE(o.ui.messages.empty());

    o.doc.DeletePoint(2, 9);
    // A queued Cancel answer makes the prompt return Cancelled and write nothing.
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
