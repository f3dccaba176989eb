/*
 * Checks the Surfer scripting support in four parts. The roof/floor and fan scripts must match,
 * byte for byte, line tables rebuilt here, each line ended by CR LF and converted to GBK through
 * iconv. The temporary script gets its path and is deleted. FindSurfer either keeps the caller's
 * path or walks probe/program pairs. RunScripter is run against a fake Scripter placed in folders
 * full of shell-special characters; the fake logs its start, and every failure reaches the user as
 * one FakeUi message.
 */
#include "surfer/SurferScripts.h"

#include "FakeUi.h"
#include "TempDir.h"
#include "platform/BuildInfo.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// ---------------------------------------------------------------------------------------------
// The scripts as their line tables give them

// The roof/floor script without its line ends; line 6 names the section data file.
std::vector<std::string> RoofFloorLines(const std::string& dataFile) {
    return {
        R"~(Sub Main )~",
        R"~(Dim SurferApp, Plot, ContourMapFrame, ContourMap As Object )~",
        R"~(Dim InFile, GridFile, BaseName As String )~",
        R"~(Set SurferApp = CreateObject("Surfer.Application") )~",
        R"~(SurferApp.Visible = True )~",
        "InFile = \"" + dataFile + "\" ",
        R"~(If InFile = "" Then End )~",
        R"~(BaseName = InFile )~",
        R"~(ExtStart = InStrRev(InFile,".") )~",
        R"~(If ExtStart > 1 Then BaseName = Left(InFile,ExtStart-1) )~",
        R"~(GridFile = BaseName + ".grd" )~",
        R"~(SurferApp.GridData DataFile:=InFile, Algorithm:=srfKriging,DupMethod:=srfDupNone, ShowReport:=False, OutGrid:=GridFile )~",
        R"~(Set Plot = SurferApp.Documents.Add(srfDocPlot) )~",
        R"~(Set ContourMapFrame = Plot.Shapes.AddContourMap(GridFile) )~",
        R"~(Set ContourMap = ContourMapFrame.Overlays(1) )~",
        R"~(ContourMap.FillContours = True )~",
        R"~(ContourMap.ShowColorScale = True )~",
        R"~(ContourMap.FillForegroundColorMap.LoadFile(SurferApp.Path + "\ColorScales\Rainbow.clr") )~",
        R"~(ContourMap.ApplyFillToLevels(FirstIndex:=1, NumberToSet:=1, NumberToSkip:=0) )~",
        R"~(ContourMapFrame.Axes(1).Title = "横向距离/m" )~",
        R"~(ContourMapFrame.Axes(1).ShowLabels = False )~",
        R"~(ContourMapFrame.Axes(2).Title = "电阻率成像图" )~",
        R"~(ContourMapFrame.Axes(2).ShowLabels = True )~",
        R"~(ContourMapFrame.Axes(3).Title = "垂直深度/m" )~",
        R"~(Plot.SaveAs(BaseName + ".srf") )~",
        R"~(End Sub )~",
    };
}

// The fan script: the first 16 lines of the roof/floor script, then its own 70; lines 40 and 41
// carry the fan's angles. Lines 26 and 27 end without a blank.
std::vector<std::string> AdvanceLines(const std::string& dataFile, const std::string& sAngle,
                                      const std::string& eAngle) {
    std::vector<std::string> lines = RoofFloorLines(dataFile);
    lines.resize(16);
    // Every character here, including the numeric literals and the irregular spacing, must equal
    // what AdvanceScript emits. The angle lines take the case's strings verbatim.
    const std::vector<std::string> tail = {
        R"~(Dim xmax,xmin,ymax,r As Double )~",
        R"~(xmax = ContourMap.Grid.xMax )~",
        R"~(xmin = ContourMap.Grid.xMin )~",
        R"~(ymax = ContourMap.Grid.yMax )~",
        R"~(r = xmax )~",
        R"~(If r> 0-xmin Then )~",
        R"~(r = 0-xmin )~",
        R"~(End If )~",
        R"~(If r> ymax Then )~",
        R"~(r = ymax)~",
        R"~(End If)~",
        R"~(Dim PageSetup As Object )~",
        R"~(Dim Polygon As Object )~",
        R"~(Dim Index  As Integer )~",
        R"~(Dim xfactor,yfactor As Double )~",
        R"~(xfactor = ContourMap.Width/(xmax-xmin) )~",
        R"~(yfactor = ContourMap.Height/ymax )~",
        R"~(Set PageSetup = Plot.PageSetup )~",
        R"~(Dim CenterX, CenterY As Double )~",
        R"~(CenterX=PageSetup.Width/2.0-(xmax+xmin)*xfactor/2.0 )~",
        R"~(CenterY=(PageSetup.Height-ContourMap.Height)/2.0 )~",
        R"~(Dim PolygonArray(212) As Double )~",
        R"~(Dim astep, a, sAngle,eAngle,tmp As Double )~",
        "sAngle = " + sAngle + " ",
        "eAngle = " + eAngle + " ",
        R"~(astep = (eAngle-sAngle)/180*3.1415926/2/100 )~",
        R"~(For Index = 0 To 199 Step 2 )~",
        R"~( a = sAngle/180*3.1415926+(Index+1)*astep )~",
        R"~(PolygonArray(Index) = CenterX+r*Cos(a)*xfactor: PolygonArray(Index+1) = CenterY+r*Sin(a)*yfactor )~",
        R"~(Next )~",
        R"~(tmp = CenterX )~",
        R"~(If eAngle = 180 Then )~",
        R"~(tmp = CenterX-r*xfactor )~",
        R"~(End If )~",
        R"~(PolygonArray(200) = tmp : PolygonArray(201) = CenterY+0 )~",
        R"~(PolygonArray(202) = CenterX+xmin*xfactor : PolygonArray(203) = CenterY+0 )~",
        R"~(PolygonArray(204) = CenterX+xmin*xfactor : PolygonArray(205) = CenterY+ymax*yfactor )~",
        R"~(PolygonArray(206) = CenterX+xmax*xfactor : PolygonArray(207) = CenterY+ymax*yfactor )~",
        R"~(PolygonArray(208) = CenterX+xmax*xfactor : PolygonArray(209) = CenterY+0 )~",
        R"~(tmp = CenterX )~",
        R"~(If sAngle = 0 Then )~",
        R"~(tmp = CenterX+r*xfactor )~",
        R"~(End If )~",
        R"~(PolygonArray(210) = tmp : PolygonArray(211) = CenterY+0 )~",
        R"~(Set Polygon =  Plot.Shapes.AddPolygon(PolygonArray) )~",
        R"~(Polygon.Fill.Pattern = "Solid" )~",
        R"~(Polygon.Fill.ForeColor = srfColorWhite )~",
        R"~(Polygon.Fill.BackColor = srfColorWhite )~",
        R"~(Polygon.Visible = False )~",
        R"~(astep = 3.14/2/104 )~",
        R"~(r = 10 )~",
        R"~(For Index = 0 To 207 Step 2 )~",
        R"~(a = (Index+1)*astep )~",
        R"~(PolygonArray(Index) = CenterX+r*Cos(a)*xfactor: PolygonArray(Index+1) = CenterY+r*Sin(a)*yfactor )~",
        R"~(Next )~",
        R"~(PolygonArray(208) = CenterX-r*xfactor : PolygonArray(209) = CenterY+0 )~",
        R"~(PolygonArray(210) = CenterX+r*xfactor : PolygonArray(211) = CenterY+0 )~",
        R"~(Set Polygon =  Plot.Shapes.AddPolygon(PolygonArray) )~",
        R"~(Polygon.Fill.Pattern = "Solid" )~",
        R"~(Polygon.Fill.ForeColor = srfColorWhite )~",
        R"~(Polygon.Fill.BackColor = srfColorWhite )~",
        R"~(Polygon.Visible = False )~",
        R"~(ContourMap.ShowColorScale = True )~",
        R"~(ContourMap.FillForegroundColorMap.LoadFile(SurferApp.Path + "\ColorScales\Rainbow.clr") )~",
        R"~(ContourMap.ApplyFillToLevels(FirstIndex:=1, NumberToSet:=1, NumberToSkip:=0) )~",
        R"~(ContourMapFrame.Axes(1).Title = "横向距离/m" )~",
        R"~(ContourMapFrame.Axes(2).Title = "电阻率成像图" )~",
        R"~(ContourMapFrame.Axes(3).Title = "超前深度/m" )~",
        R"~(Plot.SaveAs(BaseName + ".srf") )~",
        R"~(End Sub )~",
    };
    // 16 shared lines plus this 70-line tail make the 86 lines the fan test asserts.
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// UTF-8 to the Chinese code page, independently of the program's own conversion.
std::string Gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    // Each ASCII byte stays one byte in GBK, and a Chinese character takes two GBK bytes against
    // three in UTF-8, so twice the input plus 16 leaves ample room.
    std::string out(2 * in.size() + 16, '\0');
    char* from = in.data();
    size_t fromLeft = in.size();
    char* to = out.data();
    size_t toLeft = out.size();
    // iconv moves `from` and `to` forward and lowers both counts. It returns (size_t)-1 on input
    // it cannot convert, and the failure is reported with the offending text.
    EXPECT_NE(iconv(cd, &from, &fromLeft, &to, &toLeft), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    // toLeft is the room left unused, so this trims the buffer to the bytes written. For example,
    // 11 ASCII bytes give a 38-byte buffer with 27 left, and the result is cut to 11.
    out.resize(out.size() - toLeft);
    return out;
}

// The lines, each ended by CR LF, in the Chinese code page.
std::vector<uint8_t> ScriptBytes(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        // Every line, the last included, gets CR LF, so the expected file ends with CR LF. The
        // whole text is then converted in one pass.
        text += l + "\r\n";
    }
    const std::string gbk = Gbk(text);
    return {gbk.begin(), gbk.end()};
}

std::string Text(const std::vector<uint8_t>& bytes) {
    // Comparing strings instead of byte vectors makes a mismatch print as readable text in the
    // failure message.
    return {bytes.begin(), bytes.end()};
}

// ---------------------------------------------------------------------------------------------
// Script texts

// Section files as users name them: Chinese folders, blanks, and a '%' that must not be taken
// for a format.
const std::vector<std::string> kSectionFiles = {
    "/data/x.dat",
    "/home/测量 2024/proj_线0003_顶底板_20_5000.dat",
    "/data/100%s%d.dat",
};

TEST(SurferScript, RoofFloorScriptIsItsTableInGbk) {
    for (const std::string& dataFile : kSectionFiles) {
        // Names the path in any failure. The fresh TempDir and FakeUi on each pass keep one path's
        // file and messages out of the next.
        SCOPED_TRACE(dataFile);
        TempDir dir;
        FakeUi ui;
        // Checks the table's own length first, so an edit to the table shows up apart from a
        // difference in the output.
        ASSERT_EQ(RoofFloorLines(dataFile).size(), 26u);
        ASSERT_TRUE(WriteScript(dir / "s.bas", RoofFloorScript(dataFile), ui));
        EXPECT_EQ(Text(ReadBytes(dir / "s.bas")), Text(ScriptBytes(RoofFloorLines(dataFile))));
        // A successful write posts no message.
        EXPECT_TRUE(ui.messages.empty());
    }
    // The image title in the Chinese code page, not in UTF-8.
    TempDir dir;
    FakeUi ui;
    // The comparison above goes through this test's own Gbk. This check looks for the title line
    // as fixed bytes, including its trailing blank and CR LF, and so does not depend on iconv.
    ASSERT_TRUE(WriteScript(dir / "s.bas", RoofFloorScript("/data/x.dat"), ui));
    EXPECT_NE(Text(ReadBytes(dir / "s.bas"))
                  .find("ContourMapFrame.Axes(2).Title = \"\xB5\xE7\xD7\xE8\xC2\xCA\xB3\xC9\xCF\xF1"
                        "\xCD\xBC\" \r\n"),
              std::string::npos);
}

TEST(SurferScript, AdvanceScriptIsItsTableWithTheFanAnglesWithoutDecimals) {
    struct Case {
        float start, end;
        const char *sAngle, *eAngle;
    };
    // The angles are floats, while the script must carry whole numbers. 97.4 becomes "97" and 7.6
    // becomes "8", so the value is rounded to nearest; truncation would give "7".
    const Case cases[] = {
        {180.0f, 0.0f, "180", "0"},
        {90.0f, 90.0f, "90", "90"},
        {150.0f, 30.0f, "150", "30"},
        {97.4f, 7.6f, "97", "8"},
    };
    // Every section path is crossed with every angle pair, 3 × 4 = 12 scripts. Each gets its own
    // folder.
    for (const std::string& dataFile : kSectionFiles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(dataFile + " " + c.sAngle + " " + c.eAngle);
            TempDir dir;
            FakeUi ui;
            const auto lines = AdvanceLines(dataFile, c.sAngle, c.eAngle);
            ASSERT_EQ(lines.size(), 86u);
            ASSERT_TRUE(WriteScript(dir / "s.bas", AdvanceScript(dataFile, c.start, c.end), ui));
            EXPECT_EQ(Text(ReadBytes(dir / "s.bas")), Text(ScriptBytes(lines)));
        }
    }
}

TEST(SurferScript, WritingReplacesALongerOldScript) {
    TempDir dir;
    FakeUi ui;
    // 20000 bytes is far longer than the script. The whole-file equality below holds only if the
    // write truncates the old file instead of overwriting its start and leaving the rest.
    WriteBytes(dir / "s.bas", std::vector<uint8_t>(20000, 'z'));
    ASSERT_TRUE(WriteScript(dir / "s.bas", RoofFloorScript("/data/x.dat"), ui));
    EXPECT_EQ(Text(ReadBytes(dir / "s.bas")), Text(ScriptBytes(RoofFloorLines("/data/x.dat"))));
}

TEST(SurferScript, AScriptThatCannotBeCreatedIsReported) {
    TempDir dir;
    FakeUi ui;
    // The parent folder is never created, so the file cannot be opened.
    const fs::path file = dir / "missing folder" / "__tempScript.bas";
    EXPECT_FALSE(WriteScript(file, RoofFloorScript("/data/x.dat"), ui));
    // Exactly one message: the fixed error text under the program's caption with a single OK
    // button. No file is left behind.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "生成脚本文件错误");
    EXPECT_EQ(ui.messages[0].caption, "Orvex");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(fs::exists(file));
}

TEST(SurferScript, TheScriptLiesBesideTheProjectFile) {
    // The project file's own name is dropped; the fixed script name goes into the project's
    // folder. Blanks and Chinese characters in the folder survive.
    EXPECT_EQ(TempScriptPath("/data/proj"), fs::path("/data/__tempScript.bas"));
    EXPECT_EQ(TempScriptPath("/home/测量 A/proj"), fs::path("/home/测量 A/__tempScript.bas"));
}

TEST(SurferScript, DeletingTheTemporaryScriptLeavesTheRestOfTheFolder) {
    TempDir dir;
    const fs::path script = dir / "__tempScript.bas";
    WriteBytes(script, {'x'});
    WriteBytes(dir / "proj.prj", {'p'});
    DeleteTempScript(script);
    EXPECT_FALSE(fs::exists(script));
    // A second call on a file that is already gone must neither throw nor touch the other files.
    DeleteTempScript(script); // nothing left to delete
    // One entry is left in the folder, the project file.
    EXPECT_EQ(test::Snapshot(dir.path()).size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "proj.prj"));
}

// ---------------------------------------------------------------------------------------------
// Finding Surfer

TEST(FindSurfer, KeepsAPathThatNamesAnyReadableFile) {
    TempDir dir;
    WriteBytes(dir / "notes.txt", {'n'});
    WriteBytes(dir / "Surfer", {'s'});
    std::string path = (dir / "notes.txt").string();
    // notes.txt is not Surfer, and a probe would also succeed, yet an existing file in `path` is
    // kept unchanged and counts as found.
    EXPECT_TRUE(FindSurfer(path, {{dir / "Surfer", dir / "Surfer"}}));
    EXPECT_EQ(path, (dir / "notes.txt").string());
}

TEST(FindSurfer, OtherwiseTakesTheFirstStandardPlaceThatHoldsIt) {
    TempDir dir;
    WriteBytes(dir / "b.chm", {'b'});
    WriteBytes(dir / "c.chm", {'c'});
    // a.chm is never written and b.chm is. The search stops at b, so c is not reached. The stored
    // program is b.exe, a file that does not exist, which shows that only the probe file is
    // tested.
    const std::vector<SurferProbe> probes = {
        {dir / "a.chm", dir / "a.exe"},
        {dir / "b.chm", dir / "b.exe"},
        {dir / "c.chm", dir / "c.exe"},
    };
    // An empty path and a path into a missing folder both fall through to the probes.
    for (const std::string& start : {std::string(), (dir / "gone" / "Surfer").string()}) {
        std::string path = start;
        EXPECT_TRUE(FindSurfer(path, probes)) << start;
        EXPECT_EQ(path, (dir / "b.exe").string()) << start;
    }
}

TEST(FindSurfer, WithoutSurferAnywhereLeavesThePathAsItWas) {
    TempDir dir;
    fs::create_directories(dir / "a folder");
    // Both probes fail. a.chm is absent, and "a folder" exists only as a directory, which does not
    // count.
    const std::vector<SurferProbe> probes = {{dir / "a.chm", dir / "a.exe"},
                                             {dir / "a folder", dir / "a folder" / "Surfer"}};
    for (const std::string& start :
         {std::string(), (dir / "gone" / "Surfer").string(), (dir / "a folder").string()}) {
        std::string path = start;
        EXPECT_FALSE(FindSurfer(path, probes)) << start;
        EXPECT_EQ(path, start);
    }
}

// Beside the running program in the build tree, then where the install tree keeps it relative to
// the installed programs (bin/../libexec/orvex/surfer unless configured otherwise).
TEST(FindSurfer, LooksBesideTheRunningProgramThenInItsInstalledPlace) {
    // Resolving the Linux /proc/self/exe link gives the test binary's real location; its folder
    // stands for the running program's.
    const fs::path programs = fs::canonical("/proc/self/exe").parent_path();
    const fs::path beside = programs / "surfer" / "Surfer";
    // lexically_normal collapses the ".." in the configured relative folder, so the parent names
    // can be compared.
    const fs::path installed = (programs / kInstalledSurferFolder / "Surfer").lexically_normal();
    EXPECT_EQ(installed.parent_path().filename(), "surfer");
    EXPECT_EQ(installed.parent_path().parent_path().filename(), "orvex");
    const std::vector<SurferProbe> probes = SurferProbes();
    // Exactly two probes, in this order. In each the probe and the program are the same path, so
    // the Surfer file that is tested is also the one returned.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].probe, beside);
    EXPECT_EQ(probes[0].program, beside);
    EXPECT_EQ(probes[1].probe, installed);
    EXPECT_EQ(probes[1].program, installed);
}

TEST(FindSurfer, ScripterLiesInTheScripterFolderBesideSurfer) {
    // Only the folder of the given path matters. Scripter/Scripter is appended to it whatever the
    // file is called, blanks and Chinese characters included.
    EXPECT_EQ(ScripterPath("/opt/Surfer 12/Surfer"), fs::path("/opt/Surfer 12/Scripter/Scripter"));
    EXPECT_EQ(ScripterPath("/opt/测量/other.bin"), fs::path("/opt/测量/Scripter/Scripter"));
}

// ---------------------------------------------------------------------------------------------
// Running Scripter

// A Surfer installation and a script in folders whose names a shell would take apart; the fake
// Scripter writes what it was started with into a log.
class ScripterRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Quotes, $, backticks and ';' in both folder names would change the logged arguments if
        // any of them went through a shell.
        surferFolder = dir / "Surfer 12 \"q\" 'a' $HOME `id` ;ls 测量";
        fs::create_directories(surferFolder / "Scripter");
        surfer = (surferFolder / "Surfer").string();
        // A one-byte placeholder: only the file's existence and its folder matter to RunScripter.
        WriteBytes(surfer, {'s'});
        const fs::path scriptFolder = dir / "项目 \"x\" $PATH `ls`; a";
        fs::create_directories(scriptFolder);
        script = scriptFolder / "__tempScript.bas";
        WriteBytes(script, {'S', 'u', 'b'});
        log = dir / "scripter.log";
        // The log's path reaches the fake Scripter through this variable; the 1 overwrites a value
        // left by an earlier test. TearDown unsets it.
        setenv("FAKE_SCRIPTER_LOG", log.c_str(), 1);
    }
    void TearDown() override { unsetenv("FAKE_SCRIPTER_LOG"); }

    // FAKE_SCRIPTER is the fake program's path, fixed at build time. copy_file with default
    // options throws if the target exists, so any earlier Scripter must be removed before the next
    // install.
    void InstallScripter() { fs::copy_file(FAKE_SCRIPTER, surferFolder / "Scripter" / "Scripter"); }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string text = Text(ReadBytes(log));
        // Splits the log at '\n'. A last line without a newline is still taken, and a final
        // newline adds no empty line: "a\nb\n" gives {"a", "b"}.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    TempDir dir;
    fs::path surferFolder;
    std::string surfer;
    fs::path script, log;
    FakeUi ui;
};

TEST_F(ScripterRun, StartsScripterFromItsFolderWithDashXAndTheScript) {
    InstallScripter();
    const fs::path before = fs::current_path();
    std::string programWide = "/old/Surfer";
    EXPECT_TRUE(RunScripter(surfer, script, ui, programWide));
    EXPECT_TRUE(ui.messages.empty());
    // The log should hold the canonical Scripter folder, then "-x", then the script path exactly
    // as passed, shell-special characters included. Comparing against the canonical folder keeps
    // symlinks in the temporary folder from mattering.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              fs::canonical(surferFolder / "Scripter").string(),
                              "-x",
                              script.string(),
                          }));
    // A successful run stores the Surfer path in the caller's program-wide setting.
    EXPECT_EQ(programWide, surfer);
    // The process's working folder is the same after the run as before it.
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(ScripterRun, AFailedRunIsReportedWithScripterOwnReason) {
    InstallScripter();
    // The fake fails with this text. It is unset straight after the call so later tests run
    // normally.
    setenv("FAKE_SCRIPTER_FAIL", "Scripter: all points lie on one line (/data/a.dat)", 1);
    std::string programWide = "/old/Surfer";
    const bool ran = RunScripter(surfer, script, ui, programWide);
    unsetenv("FAKE_SCRIPTER_FAIL");
    EXPECT_FALSE(ran);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message is a fixed prefix with the exit code 1, a line break, then Scripter's own text
    // unchanged.
    EXPECT_EQ(ui.messages[0].text, "Surfer脚本运行失败，未生成图像（退出码 1）：\n"
                                   "Scripter: all points lie on one line (/data/a.dat)");
    EXPECT_EQ(ui.messages[0].caption, "Orvex");
    EXPECT_EQ(LogLines().size(), 3u); // it did run
}

TEST_F(ScripterRun, MissingPiecesAreReportedAndNothingRuns) {
    struct Case {
        const char* what;
        bool surferPathSet, scripter, scripterIsFolder, scriptExists;
        const char* message;
    };
    // "neither Scripter nor script" reports the Surfer path error, so a missing Scripter is
    // reported before a missing script. A directory in Scripter's place also counts as missing.
    const Case cases[] = {
        {"no Scripter beside Surfer", true, false, false, true, "Surfer软件路径设置错误，或损坏"},
        {"no Surfer path", false, true, false, true, "Surfer软件路径设置错误，或损坏"},
        {"a folder in Scripter's place", true, false, true, true, "Surfer软件路径设置错误，或损坏"},
        {"no script", true, true, false, false, "脚本文件错误,请重新操作"},
        {"neither Scripter nor script", true, false, false, false,
         "Surfer软件路径设置错误，或损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path scripter = surferFolder / "Scripter" / "Scripter";
        // Clears the previous case's Scripter, whether file or folder, so this case's install or
        // folder starts from nothing.
        fs::remove_all(scripter);
        if (c.scripter) {
            InstallScripter();
        } else if (c.scripterIsFolder) {
            fs::create_directories(scripter);
        }
        // gone.bas is never written.
        const fs::path usedScript = c.scriptExists ? script : dir / "gone.bas";
        FakeUi caseUi;
        std::string programWide = "/old/Surfer";
        EXPECT_FALSE(RunScripter(c.surferPathSet ? surfer : "", usedScript, caseUi, programWide));
        ASSERT_EQ(caseUi.messages.size(), 1u);
        EXPECT_EQ(caseUi.messages[0].text, c.message);
        EXPECT_EQ(caseUi.messages[0].caption, "Orvex");
        EXPECT_EQ(caseUi.messages[0].buttons, MessageButtons::Ok);
        // In every case nothing ran: no log exists, and the program-wide Surfer path keeps its old
        // value.
        EXPECT_FALSE(fs::exists(log));
        EXPECT_EQ(programWide, "/old/Surfer");
    }
}

} // namespace
} // namespace orvex
