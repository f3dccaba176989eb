// orvex-cli resave (the build with the crash hook) ended outright before each file operation of
// its save, in turn: the project then loads as it was before the save or as after it, never as a
// mix, and its point data files always agree with its project file.
#include "CliRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::RunOrvexCli;
using test::TempDir;

fs::path Simulated(const TempDir& dir) {
    const fs::path project = dir / "survey.prj";
    EXPECT_EQ(RunOrvexCli({"simulate", project.string(), "--lines", "2", "--points", "3",
                           "--measurements", "3", "--record-length", "1100"})
                  .status,
              0);
    return project;
}

std::string Info(const fs::path& project) {
    const auto r = RunOrvexCli({"info", project.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the project loads with damage";
    return r.out;
}

// The resave command for the project; "SELF" in the change stands for the project's own path.
std::vector<std::string> ResaveWords(const fs::path& project, std::vector<std::string> change) {
    for (std::string& w : change) {
        if (w == "SELF") {
            w = project.string();
        }
    }
    std::vector<std::string> words{"resave", project.string()};
    words.insert(words.end(), change.begin(), change.end());
    return words;
}

void ExpectBeforeOrAfter(const std::vector<std::string>& change) {
    std::string before, after;
    {
        TempDir dir;
        const fs::path project = Simulated(dir);
        before = Info(project);
        ASSERT_EQ(RunOrvexCli(ResaveWords(project, change)).status, 0);
        after = Info(project);
    }
    ASSERT_NE(before, after);
    bool reachedTheEnd = false;
    for (int at = 0; at < 100 && !reachedTheEnd; ++at) {
        SCOPED_TRACE("killed before file operation " + std::to_string(at));
        TempDir dir;
        const fs::path project = Simulated(dir);
        const auto r =
            RunOrvexCli(ResaveWords(project, change), {},
                        {"ORVEX_DIE_AT_FILE_OPERATION=" + std::to_string(at)}, ORVEX_CLI_CRASHABLE);
        reachedTheEnd = r.status == 0; // the save had fewer operations than this
        if (!reachedTheEnd) {
            EXPECT_EQ(r.status, 137);
        }
        const std::string loaded = Info(project);
        EXPECT_TRUE(loaded == before || loaded == after) << loaded;
    }
    EXPECT_TRUE(reachedTheEnd);
}

TEST(ResaveKilled, SaveIsBeforeOrAfterNeverAMix) {
    ExpectBeforeOrAfter({"--delete-measurement", "1:2:2", "--delete-point", "2:3"});
}

TEST(ResaveKilled, SaveAsOntoItselfIsBeforeOrAfterNeverAMix) {
    ExpectBeforeOrAfter({"--delete-point", "1:1", "--as", "SELF"});
}

// The hook lives only in the build made for these tests: the shipped tool ignores it.
TEST(ResaveKilled, TheShippedToolHasNoCrashHook) {
    TempDir dir;
    const fs::path project = Simulated(dir);
    const std::string before = Info(project);
    const auto r = RunOrvexCli(ResaveWords(project, {"--delete-point", "1:1"}), {},
                               {"ORVEX_DIE_AT_FILE_OPERATION=0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Info(project), before); // saved whole
}

} // namespace
} // namespace orvex
