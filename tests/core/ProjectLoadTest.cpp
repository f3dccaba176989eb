/*
 * Checks how ProjectDocument::OpenProjectFile turns a project file and its data folder into the
 * document's store, driven through FakeUi, which records messages, progress dialogs and cancel
 * checks. SurveyOnDisk writes a project file and matching point files from a list of line entries,
 * while Bytes builds files byte by byte for malformed cases. The tests cover rejected magic,
 * missing paths, empty and truncated bodies, merged repeats, per-point progress, cancellation and
 * how the project's name and data folder follow from the chosen file.
 */
#include "FakeUi.h"
#include "SurveyOnDisk.h"
#include "document/ProjectDocument.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvex {
namespace {

using test::Bytes;
using test::Entry;
using test::FakeUi;
using test::LineEntry;
using test::SurveyOnDisk;

// Collects point numbers in store order, so a test can compare both the order and the result of
// merging.
std::vector<int32_t> PointNumbers(const SurveyLine& line) {
    std::vector<int32_t> out;
    for (const auto& p : line.points) {
        out.push_back(p->pointNumber);
    }
    return out;
}

// ui is declared before doc so that it is constructed before doc{ui} binds to it; reordering these
// members would hand doc an unconstructed FakeUi.
struct Loaded {
    FakeUi ui;
    ProjectDocument doc{ui};
    JobResult result;
    // The cancel point is set before the open because the load polls it; -1 means the load is
    // never cancelled.
    explicit Loaded(const std::filesystem::path& prj, int cancelAtCheck = -1) {
        ui.cancelAtCheck = cancelAtCheck;
        result = doc.OpenProjectFile(prj);
    }
};

TEST(ProjectLoad, RejectsAFileWithoutTheMagic) {
    // Three bad heads: a zero in place of the fourth letter, a wrong fourth letter, and a file too
    // short to hold a magic.
    for (const std::string& head :
         {std::string("VRL\0", 4), std::string("VRLX"), std::string("VR")}) {
        test::TempDir dir;
        Bytes b;
        b.text(head);
        // For four-byte heads a full valid header is appended and its own magic at bytes 4..8 is
        // erased, so the file is a valid header whose magic alone differs; the two-byte head stays
        // a two-byte file.
        if (head.size() == 4) {
            b.raw(test::ProjectHeader().data).data.erase(b.data.begin() + 4, b.data.begin() + 8);
        }
        test::WriteBytes(dir / "p.prj", b.data);
        Loaded l(dir / "p.prj");
        EXPECT_EQ(l.result, JobResult::Failed);
        // The type error is reported with an empty caption, unlike the folder error below.
        ASSERT_EQ(l.ui.MessageTexts(), std::vector<std::string>{"工程文件类型错误"});
        EXPECT_EQ(l.ui.messages[0].caption, "");
        EXPECT_EQ(l.doc.store.lineCount(), 0);
    }
}

TEST(ProjectLoad, MissingFileOrFolder) {
    test::TempDir dir;
    // A missing file fails without any message, but a missing folder fails with one captioned
    // message.
    Loaded missingFile(dir / "none.prj");
    EXPECT_EQ(missingFile.result, JobResult::Failed);
    EXPECT_TRUE(missingFile.ui.messages.empty());

    Loaded missingFolder(dir / "gone" / "p.prj");
    EXPECT_EQ(missingFolder.result, JobResult::Failed);
    ASSERT_EQ(missingFolder.ui.messages.size(), 1u);
    EXPECT_EQ(missingFolder.ui.messages[0].text, "Could not change directory.\n");
    EXPECT_EQ(missingFolder.ui.messages[0].caption, "Orvex");
}

TEST(ProjectLoad, EmptyProjectsShowNothing) {
    struct Case {
        const char* name;
        Bytes file;
    };
    // A header is followed by an int32 line count.
    Bytes zeroLines = test::ProjectHeader();
    zeroLines.i32(0);
    Bytes negativeLines = test::ProjectHeader();
    // A negative count followed by bytes that could be read as a line must still load as no lines.
    negativeLines.i32(-4).i32(1).i32(1);
    // The third argument puts the body offset at 400, past the end of this short file.
    Bytes offsetPastEnd = test::ProjectHeader(nullptr, nullptr, 400);
    offsetPastEnd.i32(1);
    const Case cases[] = {{"header only", test::ProjectHeader()},
                          {"no lines", zeroLines},
                          {"negative line count", negativeLines},
                          {"body offset past the end", offsetPastEnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::WriteBytes(dir / "p.prj", c.file.data);
        Loaded l(dir / "p.prj");
        EXPECT_EQ(l.result, JobResult::Done);
        EXPECT_EQ(l.doc.store.lineCount(), 0);
        EXPECT_TRUE(l.ui.messages.empty());
    }
    // A header-only project still creates one progress dialog but never starts it.
    test::TempDir dir;
    test::WriteBytes(dir / "p.prj", test::ProjectHeader().data);
    Loaded headerOnly(dir / "p.prj");
    ASSERT_EQ(headerOnly.ui.progress.size(), 1u);
    EXPECT_FALSE(headerOnly.ui.progress[0].started);
}

TEST(ProjectLoad, ReportsEachPointOfEachLine) {
    SurveyOnDisk s({{1, {{.point = 1}, {.point = 2}, {.point = 3}, {.point = 4}}},
                    {2, {}},
                    {3, {{.point = 7}, {.point = 8}, {.point = 9}}}});
    Loaded l(s.projectFile());
    ASSERT_EQ(l.result, JobResult::Done);
    ASSERT_EQ(l.ui.progress.size(), 1u);
    const auto& p = l.ui.progress[0];
    EXPECT_TRUE(p.started);
    // Each position is point index * 100 / points in that line, truncated: 1..4 of 4 give 25, 50,
    // 75, 100; the empty line gives none; 1..3 of 3 give 33, 66, 100.
    EXPECT_EQ(p.positions, (std::vector<int>{25, 50, 75, 100, 33, 66, 100}));
    const std::vector<std::string> head(p.calls.begin(), p.calls.begin() + 7);
    EXPECT_EQ(head,
              (std::vector<std::string>{"title:数据导入", "cancel:Cancel Message",
                                        "line1:数据导入中，请稍候...", "start", "range:0-100",
                                        "timer", "line2:正在导入线1（共3）点1（共4）的数据"}));
    EXPECT_EQ(p.calls.back(), "pos:100");
    // One cancel check per point: 4 + 0 + 3 = 7.
    EXPECT_EQ(l.ui.cancelChecks, 7);
    EXPECT_EQ(l.doc.store.lineCount(), 3);
    EXPECT_EQ(l.doc.sampleInterval, 10);
}

TEST(ProjectLoad, MergesRepeatedLinesAndPoints) {
    SurveyOnDisk s({{1, {{.point = 1, .records = 2}}},
                    {2, {{.point = 5}}},
                    {1, {{.point = 1, .records = 2, .sampleInterval = 20}, {.point = 2}}}});
    Loaded l(s.projectFile());
    ASSERT_EQ(l.doc.store.lineCount(), 2);
    const SurveyLine& one = *l.doc.store.lines[0];
    EXPECT_EQ(one.lineNumber, 1);
    EXPECT_EQ(PointNumbers(one), (std::vector<int32_t>{1, 2}));
    // The repeated entry sets the parameters again; its records exist already.
    EXPECT_EQ(one.points[0]->sampleInterval, 20);
    // Two, not four: the repeated point's records are not read a second time.
    EXPECT_EQ(one.points[0]->measurementCount(), 2);
    EXPECT_TRUE(l.ui.messages.empty());
}

TEST(ProjectLoad, ReadsOnlyTheAnnouncedRecordsWithTheHeadersTables) {
    // The records below are scrambled with the bytewise XOR of the two header tables, so they only
    // decode if the loader takes its tables from this header.
    const uint8_t t1[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    const uint8_t t2[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    uint8_t key[8];
    for (int j = 0; j < 8; ++j) {
        key[j] = t1[j] ^ t2[j];
    }
    // Point 1 announces no records although its file holds two; point 2 announces two.
    SurveyOnDisk s({{1, {{.point = 1, .records = 0}, {.point = 2, .records = 2}}}},
                   test::ProjectHeader(t1, t2));
    Bytes scrambled;
    test::Append(scrambled, test::MakeRecord(1.0f), key);
    test::Append(scrambled, test::MakeRecord(2.0f), key);
    test::WriteBytes(s.dataFolder() / "0001_0002.dat", scrambled.data);
    test::WriteBytes(s.dataFolder() / "0001_0001.dat", scrambled.data);

    Loaded l(s.projectFile());
    // An announced count of zero reads nothing from a file that has records.
    EXPECT_EQ(l.doc.store.FindPoint(1, 1)->measurementCount(), 0);
    const SurveyPoint* p = l.doc.store.FindPoint(1, 2);
    ASSERT_EQ(p->measurementCount(), 2);
    // The second record decodes to 2.0f, so it was read in order with the header's tables.
    EXPECT_EQ(p->measurements[1]->current1[0], 2.0f);
    EXPECT_TRUE(l.ui.messages.empty());
}

TEST(ProjectLoad, TruncatedBodyLoadsAsFarAsItGoes) {
    SurveyOnDisk s({{1, {{.point = 1}, {.point = 2}}}, {2, {{.point = 3}}}});
    const auto full = test::ReadBytes(s.projectFile());
    const size_t body = 40 + 4 + 8;
    struct Case {
        size_t length;
        std::vector<int32_t> points; // of line 1
        bool damaged;
    };
    const Case cases[] = {
        {body + 28, {1}, false},        // ends after the first point entry
        {body + 28 + 4, {1, 2}, true},  // ends after the second point's number
        {body + 28 + 20, {1, 2}, true}, // ends inside the second point's fields
        {body - 2, {}, false},          // ends inside the line's point count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        test::WriteBytes(s.projectFile(),
                         std::vector<uint8_t>(full.begin(), full.begin() + c.length));
        Loaded l(s.projectFile());
        EXPECT_EQ(l.result, JobResult::Done);
        ASSERT_EQ(l.doc.store.lineCount(), 1);
        EXPECT_EQ(PointNumbers(*l.doc.store.lines[0]), c.points);
        // The damage message appears only when a point entry has begun but not ended.
        EXPECT_EQ(l.ui.messages.size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            EXPECT_EQ(l.ui.messages[0].text, "数据文件损坏");
        }
    }
}

TEST(ProjectLoad, HugeCountsInAShortFileEndWithTheFile) {
    test::TempDir dir;
    Bytes b = test::ProjectHeader();
    // Line count and point count are both int32 max, followed by a single seven-int (28-byte)
    // point entry.
    b.i32(std::numeric_limits<int32_t>::max()).i32(1).i32(std::numeric_limits<int32_t>::max());
    b.i32(1).i32(0).i32(10).i32(0).i32(0).i32(5).i32(13);
    test::WriteBytes(dir / "p.prj", b.data);
    Loaded l(dir / "p.prj");
    EXPECT_EQ(l.result, JobResult::Done);
    EXPECT_EQ(l.doc.store.lineCount(), 1);
    // 1 * 100 / 2147483647 truncates to 0; reading stops at the end of the file instead of looping
    // max times.
    EXPECT_EQ(l.ui.progress[0].positions, std::vector<int>{0});
}

TEST(ProjectLoad, MissingDataFolderIsReportedOnce) {
    SurveyOnDisk s({{1, {{.point = 1}, {.point = 2}, {.point = 3}}}});
    // Without the data folder, the directory error is shown once rather than once per point, and
    // all three points are still listed.
    std::filesystem::remove_all(s.dataFolder());
    Loaded l(s.projectFile());
    EXPECT_EQ(l.result, JobResult::Done);
    ASSERT_EQ(l.ui.messages.size(), 1u);
    EXPECT_EQ(l.ui.messages[0].text, "Could not change directory.\n");
    EXPECT_EQ(l.ui.messages[0].caption, "Orvex");
    EXPECT_EQ(l.doc.store.FindLine(1)->pointCount(), 3);
}

// Counts record notifications and project resets so that a test can see how far a load went.
struct CountingObserver : DocumentObserver {
    int recorded = 0, resets = 0;
    void MeasurementRecorded(int32_t, int32_t, int32_t, Measurement*) override { ++recorded; }
    void ProjectReset() override { ++resets; }
};

TEST(ProjectLoad, CancelStopsBeforeTheNextFileAndLeavesAnEmptyProject) {
    SurveyOnDisk s({{1, {{.point = 1, .records = 2}, {.point = 2}, {.point = 3}}}});
    FakeUi ui;
    // Cancelling at check 1 lets the first point's file be read before stopping.
    ui.cancelAtCheck = 1;
    ProjectDocument doc(ui);
    CountingObserver observer;
    doc.AddObserver(&observer);
    EXPECT_EQ(doc.OpenProjectFile(s.projectFile()), JobResult::Cancelled);
    EXPECT_EQ(observer.recorded, 2); // only the first point's file was read
    EXPECT_EQ(observer.resets, 2);   // before the load and after the cancel
    EXPECT_EQ(doc.store.lineCount(), 0);
    EXPECT_TRUE(ui.messages.empty());

    // The program goes on: the same document opens the project again.
    ui.cancelAtCheck = -1;
    EXPECT_EQ(doc.OpenProjectFile(s.projectFile()), JobResult::Done);
    EXPECT_EQ(doc.store.FindLine(1)->pointCount(), 3);
}

TEST(ProjectLoad, IdentityFollowsTheChosenFile) {
    struct Case {
        const char* file;
        const char* name;
    };
    // Only the last extension is stripped from the name, a name without an extension is kept
    // whole, and the data folder is that name inside the file's folder.
    for (const Case c : {Case{"survey.2023.prj", "survey.2023"}, Case{"survey", "survey"}}) {
        test::TempDir dir;
        test::WriteBytes(dir / c.file, test::ProjectHeader().data);
        FakeUi ui;
        ui.files.push_back((dir / c.file).string());
        ProjectDocument doc(ui);
        EXPECT_EQ(doc.OpenProject(), JobResult::Done);
        EXPECT_EQ(ui.fileRequests[0].title, "打开项目");
        EXPECT_EQ(ui.fileRequests[0].initialName, "*.prj");
        EXPECT_EQ(doc.Location().Name(), c.name);
        EXPECT_EQ(doc.Location().FileName(), c.file);
        EXPECT_EQ(doc.Location().FolderWithSeparator(), dir.path().string() + "/");
        EXPECT_EQ(doc.Location().DataFolder(), (dir / c.name).string());
    }
}

} // namespace
} // namespace orvex
