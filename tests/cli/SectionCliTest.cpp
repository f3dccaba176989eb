// orvex-cli section: the section files, their script and the Scripter run, from the real binary
// started in a working folder of the test's own. Expected files come from the core library on the
// same project.
#include "CliRunner.h"
#include "FakeUi.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "gates/TimeGates.h"
#include "platform/Gbk.h"
#include "sections/SectionFiles.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "surfer/SurferScripts.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::FakeUi;
using test::Snapshot;
using test::TempDir;
using test::WriteBytes;

// Returns the file's whole text from test::TextOf, so each check below compares the CLI's file
// with the core library's byte for byte.
std::string Text(const fs::path& p) {
    return test::TextOf(p);
}

// Splits on '\n' with no empty entry for a final newline: "a\nb\n" gives {"a","b"}, "a\nb" also
// gives {"a","b"}, "" gives nothing, and "\n\n" gives {"",""}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // When no newline is left, find returns npos and the substr above took the rest of the
        // text; jumping to size() ends the loop instead of computing npos + 1.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A simulated project of lines 1 and 2 with four points each in a folder whose name holds a
// blank and Chinese characters, a working folder to start the command in, and the log the fake
// Scripter writes.
class CliSection : public ::testing::Test {
protected:
    // Each test gets a fresh two-line, four-point project written through the core library, so
    // Expected can rebuild the same sections from the same file.
    void SetUp() override {
        projectFolder = dir / "测区 B";
        fs::create_directories(projectFolder);
        fs::create_directories(work);
        SimulationOptions o;
        o.lineCount = 2;
        o.pointsPerLine = 4;
        o.measurements = 2;
        o.recordLength = 1200;
        SurveyStore simulated;
        SimulateSurvey(o, simulated);
        // WriteSimulatedProject returns an empty string on success; anything else fails the
        // set-up.
        ASSERT_EQ(WriteSimulatedProject(Project(), simulated, o), "");
        // Set in the test process for the fake Scripter; the tests take a missing log file to mean
        // nothing was rendered, and TearDown removes the variable so it does not reach later
        // tests.
        setenv("FAKE_SCRIPTER_LOG", log.c_str(), 1);
    }
    void TearDown() override { unsetenv("FAKE_SCRIPTER_LOG"); }

    fs::path Project() const { return projectFolder / "proj.prj"; }
    fs::path Script() const { return projectFolder / "__tempScript.bas"; }

    // Runs from work, so a relative -o lands in work and the settings saved there by InstallSurfer
    // are the ones the command reads.
    CliRun Section(const std::string& kind, const std::string& lineOption,
                   const std::vector<std::string>& more = {}) {
        std::vector<std::string> words{"section",      kind,  Project().string(), lineOption,
                                       "--gate-start", "100", "--gate-end",       "5000",
                                       "--gate-count", "10"};
        // With "--line" at index 3, the line number "1" goes in right after it at index 4;
        // "--all-lines" takes no number.
        if (lineOption == "--line") {
            words.insert(words.begin() + 4, "1");
        }
        words.insert(words.end(), more.begin(), more.end());
        return test::RunOrvexCli(words, work);
    }

    // The section of a line as the core library writes it for gates 100..5000 us, 10 gates.
    std::string Expected(int32_t lineNumber, bool advance, SectionSettings s) const {
        FakeUi ui;
        ProjectDocument doc(ui);
        EXPECT_EQ(doc.OpenProjectFile(Project()), JobResult::Done);
        const SurveyLine* line = doc.store.FindLine(lineNumber);
        EXPECT_NE(line, nullptr);
        std::vector<std::vector<float>> curves;
        std::vector<int32_t> zeroIndices;
        for (const auto& p : line->points) {
            // Fills p->curve, which the next line reads, so the curve must be computed first.
            ComputePointCurve(*p);
            curves.push_back(p->curve->values);
            zeroIndices.push_back(p->zeroIndex);
        }
        LineGates gates;
        // Same gate range as Section passes on the command line: 100 to 5000 us in 10 gates.
        EXPECT_EQ(ComputeLineGates(curves, zeroIndices, doc.sampleInterval, {100, 5000, 10}, gates),
                  GateProblem::None);
        TempDir scratch;
        s.sectionFile = (scratch / "expected.dat").string();
        const SectionInput input{line, gates.values, gates.times, gates.settings.count};
        EXPECT_EQ((advance ? WriteAdvanceSection(input, s) : WriteRoofFloorSection(input, s)).code,
                  ResultCode::Done);
        return Text(s.sectionFile);
    }

    // A Surfer installation with the fake Scripter, stored as the Surfer path in the settings
    // file of the working folder.
    fs::path InstallSurfer(bool withScripter = true) {
        // The folder name holds a quote, $HOME, backticks and a semicolon; the render test expects
        // the canonical Scripter path back literally in the log.
        const fs::path surfer = dir / "安装 \"x\" $HOME `id`;" / "surfer";
        fs::create_directories(surfer / "Scripter");
        WriteBytes(surfer / "Surfer", {'s'});
        // fake_scripter is looked for beside the CLI binary; with withScripter false the Scripter
        // folder stays empty, as RenderWithoutScripterFailsAfterWritingTheFiles needs.
        const fs::path fake = fs::path(ORVEX_CLI).parent_path() / "fake_scripter";
        EXPECT_TRUE(fs::exists(fake)) << fake << " is built with orvex_core_tests";
        if (withScripter) {
            fs::copy_file(fake, surfer / "Scripter" / "Scripter");
        }
        EXPECT_TRUE(SaveSettings(work, AppSettings{}, (surfer / "Surfer").string()));
        return surfer;
    }

    // dir must be declared before work and log: members start in declaration order and both are
    // built from dir.
    TempDir dir;
    fs::path projectFolder;
    fs::path work = dir / "work";
    fs::path log = dir / "scripter.log";
};

// The advance tests run without --angles expect every fan direction selected.
SectionSettings FanSettings() {
    SectionSettings s;
    s.angleSelected.fill(true);
    return s;
}

TEST_F(CliSection, RoofFloorGoesIntoTheProjectsFolderWithItsScript) {
    const CliRun r = Section("roof-floor", "--line");
    ASSERT_EQ(r.status, 0) << r.err;
    // The default name joins the project's stem, the line number padded to four digits, the kind
    // and the gate start and end, and puts the file in the project's folder.
    const fs::path file = projectFolder / "proj_线0001_顶底板_100_5000.dat";
    // Standard output lists the section file, then the script, each on its own line.
    EXPECT_EQ(r.out, file.string() + "\n" + Script().string() + "\n");
    EXPECT_EQ(Text(file), Expected(1, false, SectionSettings{}));
    // The script is compared after conversion to GBK, the encoding it is written in.
    EXPECT_EQ(Text(Script()), Utf8ToGbk(RoofFloorScript(file.string())));
    EXPECT_FALSE(fs::exists(log)); // nothing rendered
}

TEST_F(CliSection, LoopAndGeometryOptionsReachTheFile) {
    // -o sends the section elsewhere, yet the script still goes to the project's folder, and the
    // file under the default name must not appear.
    const fs::path file = dir / "out dir" / "my section.dat";
    fs::create_directories(file.parent_path());
    const CliRun r =
        Section("roof-floor", "--line",
                {"--tx-side", "2", "--tx-turns", "3", "--rx-side", "0.5", "--rx-turns", "20",
                 "--spacing", "2.5", "--depth-coef", "1.5", "-o", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    SectionSettings s;
    // Loop sides reach the settings as areas through LoopArea.
    s.transmitterArea = LoopArea(2.0f);
    s.transmitterTurns = 3;
    s.receiverArea = LoopArea(0.5f);
    s.receiverTurns = 20;
    s.pointSpacing = 2.5;
    s.depthCoefficient = 1.5;
    EXPECT_EQ(Text(file), Expected(1, false, s));
    EXPECT_EQ(Text(Script()), Utf8ToGbk(RoofFloorScript(file.string())));
    EXPECT_FALSE(fs::exists(projectFolder / "proj_线0001_顶底板_100_5000.dat"));
}

TEST_F(CliSection, ARelativeOutputFileIsNamedInFullInTheScript) {
    const CliRun r = Section("roof-floor", "--line", {"-o", "rel section.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Text(work / "rel section.dat"), Expected(1, false, SectionSettings{}));
    // Scripter runs in its own folder: the script must lead it to the file from anywhere.
    EXPECT_EQ(Text(Script()),
              Utf8ToGbk(RoofFloorScript(fs::canonical(work / "rel section.dat").string())));
}

TEST_F(CliSection, AllLinesWritesOneFilePerLine) {
    const CliRun r = Section("advance", "--all-lines");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path first = projectFolder / "proj_线0001_超前探_100_5000.dat";
    const fs::path second = projectFolder / "proj_线0002_超前探_100_5000.dat";
    // Each line prints its file and then the script path, so the script path shows twice.
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{first.string(), Script().string(),
                                                      second.string(), Script().string()}));
    EXPECT_EQ(Text(first), Expected(1, true, FanSettings()));
    EXPECT_EQ(Text(second), Expected(2, true, FanSettings()));
    // The script is the last line's.
    EXPECT_EQ(Text(Script()), Utf8ToGbk(AdvanceScript(second.string(), 180.0f, 0.0f)));
}

TEST_F(CliSection, AnglesChooseTheFanDirections) {
    const CliRun r = Section("advance", "--line", {"--angles", "150,30,90"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path file = projectFolder / "proj_线0001_超前探_100_5000.dat";
    SectionSettings s;
    // One angle index per direction given on the command line; the set is the same whatever order
    // the angles come in.
    for (int k : {2, 6, 10}) {
        s.angleSelected[static_cast<size_t>(k)] = true;
    }
    const std::string expected = Expected(1, true, s);
    EXPECT_EQ(Lines(expected).size(), 3u * 10u); // three directions for four points
    EXPECT_EQ(Text(file), expected);
    // The script gets the largest and smallest chosen angle: 150 and 30 out of 150,30,90.
    EXPECT_EQ(Text(Script()), Utf8ToGbk(AdvanceScript(file.string(), 150.0f, 30.0f)));
}

TEST_F(CliSection, ExitStatusesFollowWhatWentWrong) {
    const std::string prj = Project().string();
    // Puts "section roof-floor <project>" in front of the given words.
    auto gates = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"section", "roof-floor", prj});
        return words;
    };
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const std::vector<Case> cases = {
        {{"section", "sideways", prj, "--line", "1", "--gate-start", "100", "--gate-end", "5000",
          "--gate-count", "10"},
         2},
        {{"section", "roof-floor"}, 2},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000"}), 2},
        {gates({"--line", "1", "--gate-end", "5000", "--gate-count", "10"}), 2},
        {gates({"--gate-start", "100", "--gate-end", "5000", "--gate-count", "10"}), 2},
        {gates({"--all-lines", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "-o", (dir / "x.dat").string()}),
         2},
        {gates({"--line", "1", "--gate-start", "0", "--gate-end", "5000", "--gate-count", "10"}),
         1},
        {gates({"--line", "1", "--gate-start", "5000", "--gate-end", "100", "--gate-count", "10"}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "1"}),
         1},
        {gates({"--line", "9", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10"}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "--angles", "7"}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "--spacing", "wide"}),
         1},
        // Numbers that would put an infinity or NaN into the file.
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "--spacing", "1e39"}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "--depth-coef", "1e39"}),
         1},
        // A fan of one ray spans no area to draw.
        {{"section", "advance", prj, "--line", "1", "--gate-start", "100", "--gate-end", "5000",
          "--gate-count", "10", "--angles", "90"},
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "-o", ""}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "-o", (dir / "a\"b.dat").string()}),
         1},
        {gates({"--line", "1", "--gate-start", "100", "--gate-end", "5000", "--gate-count", "10",
                "extra"}),
         2},
    };
    // One snapshot for all cases: no refused run may leave a file behind, not even a script.
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
        std::string described;
        for (const auto& w : c.words) {
            // Quoting each word keeps an empty argument visible as '' in failure messages.
            described += " '" + w + "'";
        }
        const CliRun r = test::RunOrvexCli(c.words, work);
        EXPECT_EQ(r.status, c.status) << described << "\n" << r.err;
        EXPECT_EQ(r.out, "") << described;
        EXPECT_FALSE(r.err.empty()) << described;
        EXPECT_EQ(Snapshot(dir.path()), before) << described;
    }
}

TEST_F(CliSection, RenderRunsScripterOnTheScriptFromItsFolder) {
    const fs::path surfer = InstallSurfer();
    const CliRun r = Section("roof-floor", "--all-lines", {"--render"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The fake Scripter logs one argument per line: the canonical program path, "-x" and the
    // script path.
    const std::vector<std::string> once = {fs::canonical(surfer / "Scripter").string(), "-x",
                                           Script().string()};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // Six lines, one group of three per line of the project, and no more.
    EXPECT_EQ(Lines(Text(log)), twice); // once per line
    EXPECT_EQ(Text(Script()), Utf8ToGbk(RoofFloorScript(
                                  (projectFolder / "proj_线0002_顶底板_100_5000.dat").string())));
}

TEST_F(CliSection, RenderWithoutScripterFailsAfterWritingTheFiles) {
    // The Surfer path is set but no Scripter is copied, so only the render step can fail.
    InstallSurfer(false);
    const CliRun r = Section("advance", "--line", {"--render"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Surfer软件路径设置错误，或损坏"), std::string::npos) << r.err;
    // The section and script are written before the render is tried, so they remain after the
    // failure.
    EXPECT_TRUE(fs::exists(projectFolder / "proj_线0001_超前探_100_5000.dat"));
    EXPECT_TRUE(fs::exists(Script()));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(CliSection, ARenderingThatFailsIsAFailureAndOffersNoEarlierPicture) {
    InstallSurfer();
    // A picture under the name the render would produce, already on disk before the run.
    const fs::path stale = projectFolder / "proj_线0001_顶底板_100_5000.png";
    WriteBytes(stale, {'o', 'l', 'd'});
    // Makes the fake Scripter fail with this message; it is removed right after the run so later
    // tests get a Scripter that succeeds.
    setenv("FAKE_SCRIPTER_FAIL", "Scripter: 数据点都在一条直线上", 1);
    const CliRun r = Section("roof-floor", "--line", {"--render"});
    unsetenv("FAKE_SCRIPTER_FAIL");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("数据点都在一条直线上"), std::string::npos) << r.err;
    // With the render failed, the old picture must not be reported as its result.
    EXPECT_EQ(r.out.find(".png"), std::string::npos) << r.out;
}

} // namespace
} // namespace orvex
