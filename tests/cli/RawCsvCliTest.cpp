// orvex-cli raw-csv run as a user runs it, against a project simulated into a temporary folder.
// The files it writes are compared with the core export of the same line of the same project.
#include "CliRunner.h"
#include "FakeUi.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "formats/RawCsvExport.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::Snapshot;
using test::TempDir;

using test::CliRun;
using test::TextOf;

CliRun RunRawCsv(std::vector<std::string> words) {
    words.insert(words.begin(), "raw-csv");
    return test::RunOrvexCli(words);
}

std::string Quoted(const std::vector<std::string>& words) {
    std::string s = "orvex-cli raw-csv";
    for (const auto& w : words) {
        s += " '" + w + "'";
    }
    return s;
}

// Lines 3 and 4 of three points each, their curves sampled every 10 us from 0 to 90 us, in a
// folder whose name holds a space.
class CliRawCsv : public ::testing::Test {
protected:
    CliRawCsv() {
        fs::create_directories(folder);
        SimulationOptions o;
        o.lineCount = 2;
        o.firstLine = 3;
        o.pointsPerLine = 3;
        o.firstPoint = 10;
        o.measurements = 2;
        o.sampleInterval = 10;
        o.zeroIndex = 100;
        o.recordLength = 110; // to 90 us
        SurveyStore store;
        SimulateSurvey(o, store);
        const std::string error = WriteSimulatedProject(project, store, o);
        EXPECT_EQ(error, "");
    }

    // The core export of one line of the project as the program loads it.
    std::string Expected(int32_t line, int32_t start, int32_t end) {
        FakeUi ui;
        ProjectDocument doc(ui);
        EXPECT_EQ(doc.OpenProjectFile(project), JobResult::Done);
        const fs::path file = scratch / "expected.csv";
        EXPECT_EQ(ExportRawData(start, end, file, doc.store.FindLine(line)),
                  RawExportResult::Succeeded);
        return TextOf(file);
    }

    TempDir dir;
    TempDir scratch;
    fs::path folder = dir / "survey data";
    fs::path project = folder / "mine 7.prj";
};

TEST_F(CliRawCsv, WritesTheDefaultFileBesideTheProject) {
    const std::vector<std::string> words = {project.string(), "--line", "4", "--start", "0",
                                            "--end",          "105"};
    const auto before = Snapshot(folder);
    const CliRun r = RunRawCsv(words);
    ASSERT_EQ(r.status, 0) << Quoted(words) << "\n" << r.err;
    const fs::path file = folder / "mine 7_线0004_原始数据_0_105.csv";
    EXPECT_EQ(r.out, file.string() + "\n");
    EXPECT_EQ(r.err, "");

    // One new file, and it is the core's export of that line.
    auto after = Snapshot(folder);
    ASSERT_EQ(after.size(), before.size() + 1);
    after.erase(file.filename().string());
    EXPECT_EQ(after, before);
    const std::string text = TextOf(file);
    EXPECT_EQ(text, Expected(4, 0, 105));

    // The header and 100 rows: the curves reach 99 us (the last sample stands until the next
    // would be due), and the rows stop with them.
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = text.find("\r\n", at)) != std::string::npos; at = next + 2) {
        lines.push_back(text.substr(at, next - at));
    }
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[1 + 99].size(), 9u + 3 * 15);
}

TEST_F(CliRawCsv, OutputOptionNamesTheFile) {
    const fs::path out = scratch / "chosen name.csv";
    const std::vector<std::string> words = {project.string(), "--start", "5",  "--end",     "40",
                                            "--line",         "3",       "-o", out.string()};
    const auto before = Snapshot(folder);
    const CliRun r = RunRawCsv(words);
    ASSERT_EQ(r.status, 0) << Quoted(words) << "\n" << r.err;
    EXPECT_EQ(r.out, out.string() + "\n");
    EXPECT_EQ(TextOf(out), Expected(3, 5, 40));
    EXPECT_EQ(Snapshot(folder), before);
}

TEST_F(CliRawCsv, AllLinesWritesOneFilePerLineInStoreOrder) {
    const std::vector<std::string> words = {project.string(), "--all-lines", "--start", "20",
                                            "--end",          "30"};
    const CliRun r = RunRawCsv(words);
    ASSERT_EQ(r.status, 0) << Quoted(words) << "\n" << r.err;
    const fs::path line3 = folder / "mine 7_线0003_原始数据_20_30.csv";
    const fs::path line4 = folder / "mine 7_线0004_原始数据_20_30.csv";
    EXPECT_EQ(r.out, line3.string() + "\n" + line4.string() + "\n");
    EXPECT_EQ(TextOf(line3), Expected(3, 20, 30));
    EXPECT_EQ(TextOf(line4), Expected(4, 20, 30));
    EXPECT_NE(TextOf(line3), TextOf(line4));
}

TEST_F(CliRawCsv, ExitStatusesAndNothingWrittenOnFailure) {
    const std::string prj = project.string();
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const Case cases[] = {
        // Wrong range or unknown line: 1.
        {{prj, "--line", "3", "--start", "10", "--end", "9"}, 1},
        {{prj, "--line", "3", "--start", "-1", "--end", "9"}, 1},
        {{prj, "--line", "3", "--start", "-9", "--end", "-1"}, 1},
        {{prj, "--line", "5", "--start", "0", "--end", "9"}, 1},
        {{prj, "--line", "x", "--start", "0", "--end", "9"}, 1},
        {{prj, "--line", "3", "--start", "0", "--end", "nine"}, 1},
        {{(folder / "absent.prj").string(), "--line", "3", "--start", "0", "--end", "9"}, 1},
        {{prj, "--line", "3", "--start", "0", "--end", "9", "-o",
          (folder / "no such folder" / "x.csv").string()},
         1},
        // Usage errors: 2.
        {{prj, "--start", "0", "--end", "9"}, 2},
        {{prj, "--line", "3", "--all-lines", "--start", "0", "--end", "9"}, 2},
        {{prj, "--all-lines", "--start", "0", "--end", "9", "-o", (folder / "all.csv").string()},
         2},
        {{prj, "--line", "3", "--end", "9"}, 2},
        {{prj, "--line", "3", "--start", "0"}, 2},
        {{"--line", "3", "--start", "0", "--end", "9"}, 2},
        {{prj, "--line", "3", "--start", "0", "--end", "9", "--step", "2"}, 2},
    };
    const auto before = Snapshot(folder);
    for (const auto& c : cases) {
        const CliRun r = RunRawCsv(c.words);
        EXPECT_EQ(r.status, c.status) << Quoted(c.words) << "\n" << r.err;
        EXPECT_EQ(r.out, "") << Quoted(c.words);
        EXPECT_NE(r.err, "") << Quoted(c.words);
        EXPECT_EQ(Snapshot(folder), before) << Quoted(c.words);
    }
}

} // namespace
} // namespace orvex
