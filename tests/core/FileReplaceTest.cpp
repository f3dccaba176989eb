// Every file the program writes is written beside its target and renamed into place: a link
// named like the output is replaced, never written through, and a write that fails (here: a
// file-size limit, as a full disk) leaves the old file as it was and no new file behind.
#include "FakeUi.h"
#include "TempDir.h"
#include "formats/AppSettings.h"
#include "formats/RawCsvExport.h"
#include "gates/TimeGates.h"
#include "gridding/KrigingGrid.h"
#include "gridding/SurferGrid.h"
#include "platform/FileBytes.h"
#include "sections/SectionFiles.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::Snapshot;
using test::TempDir;
using test::WriteBytes;

// Copies each character of the text as one byte, with no terminator, so file contents can be
// compared byte for byte.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// One writer under test: `what` labels the failure trace, `fileName` is the single file `write`
// creates inside the given folder, and `write` returns true on success.
struct Writer {
    const char* what;
    std::string fileName;
    std::function<bool(const fs::path& folder)> write;
};

// Each writer of the program, writing its file into a folder.
std::vector<Writer> Writers(SurveyStore& store, FakeUi& ui) {
    store.AddPoint(1, 1);
    store.AddPoint(1, 2);
    const SurveyLine* line = store.FindLine(1);
    return {
        {"roof/floor section", "roof.dat",
         [line](const fs::path& folder) {
             SectionSettings s;
             s.sectionFile = (folder / "roof.dat").string();
             const SectionInput in{
                 line, {{100.0f, 10.0f, 1.0f}, {90.0f, 9.0f, 0.8f}}, {100, 1000, 10000}, 3};
             // The section inputs hold two gates, three-point arrays and a count of 3, which is
             // enough for a non-empty file.
             return WriteRoofFloorSection(in, s).code == ResultCode::Done;
         }},
        {"advance section", "fan.dat",
         [line](const fs::path& folder) {
             SectionSettings s;
             s.angleSelected.fill(true);
             s.sectionFile = (folder / "fan.dat").string();
             const SectionInput in{
                 line, {{100.0f, 10.0f, 1.0f}, {90.0f, 9.0f, 0.8f}}, {100, 1000, 10000}, 3};
             return WriteAdvanceSection(in, s).code == ResultCode::Done;
         }},
        {"raw CSV", "raw.csv",
         [&store](const fs::path& folder) {
             return ExportRawData(0, 10, folder / "raw.csv", store.FindLine(1)) ==
                    RawExportResult::Succeeded;
         }},
        {"gate cache", "_L0001.ht",
         [](const fs::path& folder) {
             return SaveGateCache(folder / "_L0001.ht", {100, 1000, 3}, {{1, 2, 3}, {4, 5, 6}});
         }},
        {"settings", "xinfo.inf",
         [](const fs::path& folder) { return SaveSettings(folder, AppSettings{}, "/opt/Surfer"); }},
        {"script", "__tempScript.bas",
         [&ui](const fs::path& folder) {
             return WriteScript(folder / "__tempScript.bas", RoofFloorScript("/data/a.dat"), ui);
         }},
        {"grid", "a.grd",
         [](const fs::path& folder) {
             // A 2 by 2 grid needs nx * ny = 4 z values; the limits run from the defaults up to
             // 1.0.
             Grid g;
             g.nx = g.ny = 2;
             g.xhi = g.yhi = 1.0;
             g.z = {1, 2, 3, 4};
             return WriteDsaaFile(folder / "a.grd", g);
         }},
    };
}

TEST(FileReplace, ALinkNamedLikeTheOutputIsReplacedNotWrittenThrough) {
    SurveyStore store;
    FakeUi ui;
    for (const Writer& w : Writers(store, ui)) {
        SCOPED_TRACE(w.what);
        // Fresh folders for each writer mean the snapshot below counts only this writer's output.
        // The victim sits outside the folder, so writing through the link would change it.
        TempDir outside, folder;
        const fs::path victim = outside / "victim";
        WriteBytes(victim, Bytes("somebody else's file"));
        fs::create_symlink(victim, folder / w.fileName);

        // ASSERT stops this writer's checks after a failed write, since nothing after it would
        // make sense.
        ASSERT_TRUE(w.write(folder.path()));
        EXPECT_EQ(ReadBytes(victim), Bytes("somebody else's file"));
        EXPECT_FALSE(fs::is_symlink(folder / w.fileName));
        EXPECT_TRUE(fs::is_regular_file(folder / w.fileName));
        EXPECT_GT(fs::file_size(folder / w.fileName), 0u);
        // One entry expected: the output itself, with no side file left behind by writing beside
        // it.
        EXPECT_EQ(Snapshot(folder.path()).size(), 1u) << "a temporary file was left";
    }
}

// Writes beyond `bytes` fail as on a full disk while it lives.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that a write past the limit returns an error instead of ending the
    // test process. Only rlim_cur is lowered; rlim_max stays as it was, so the destructor can
    // raise the limit back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The old limit comes back before the old handler, so a handler that ends the process cannot
    // run for a write this object limited.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(FileReplace, AWriteThatFailsLeavesTheOldFileWhole) {
    SurveyStore store;
    FakeUi ui;
    for (const Writer& w : Writers(store, ui)) {
        SCOPED_TRACE(w.what);
        TempDir folder;
        WriteBytes(folder / w.fileName, Bytes("old"));
        bool written = true;
        {
            // A 4-byte limit, while 'old' (3 bytes) is written before it starts. The braces lift
            // the limit before the file is read and the folder listed below.
            const FileSizeLimit full(4);
            written = w.write(folder.path());
        }
        EXPECT_FALSE(written);
        // The old bytes remaining proves the failed write never touched the target in place.
        EXPECT_EQ(ReadBytes(folder / w.fileName), Bytes("old"));
        EXPECT_EQ(Snapshot(folder.path()).size(), 1u) << "a temporary file was left";
    }
}

// A point without records has an empty data file.
TEST(FileReplace, AnEmptyFileReplacesTheOldOne) {
    TempDir folder;
    WriteBytes(folder / "empty", Bytes("old"));
    // Zero bytes is still a successful write that truncates the target, not a no-op.
    EXPECT_TRUE(WriteFileDurably(folder / "empty", std::vector<uint8_t>{}));
    EXPECT_TRUE(ReadBytes(folder / "empty").empty());
    EXPECT_EQ(Snapshot(folder.path()).size(), 1u);
}

TEST(FileReplace, AFolderOrAMissingFolderInTheWayIsAFailure) {
    TempDir folder;
    fs::create_directory(folder / "taken");
    // A folder at the target name makes the write fail, and the folder must survive the attempt.
    EXPECT_FALSE(WriteFileDurably(folder / "taken", Bytes("x")));
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_FALSE(WriteFileDurably(folder / "missing" / "x", Bytes("x")));
    // An empty path has no folder to write beside, so this must fail too.
    EXPECT_FALSE(WriteFileDurably(fs::path(), Bytes("x")));
    // Only the `taken` folder remains, so no failed attempt left a file behind.
    EXPECT_EQ(Snapshot(folder.path()).size(), 1u);
}

} // namespace
} // namespace orvex
