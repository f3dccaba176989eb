// Two orvex-cli resave runs on one project started together, round after round: one runs after
// the other (or the second gives up with a message and changes nothing), so the project ends as
// some serial order of the runs that reported success leaves it, and always loads whole.
#include "CliRunner.h"
#include "SurveyOnDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::RunOrvexCli;
using test::StartOrvexCli;
using test::TempDir;

// The project as a load gives it; a load that reports anything is a failure.
std::string Loaded(const fs::path& project) {
    test::FakeUi ui;
    ProjectDocument doc(ui);
    EXPECT_EQ(doc.OpenProjectFile(project), JobResult::Done);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    return test::Describe(doc.store);
}

TEST(ResaveRace, TwoSavesAtOnceEndAsOneAfterTheOther) {
    TempDir dir;
    const fs::path original = dir / "original";
    fs::create_directories(original);
    ASSERT_EQ(RunOrvexCli({"simulate", (original / "survey.prj").string(), "--lines", "2",
                           "--points", "3", "--measurements", "3", "--record-length", "1100"})
                  .status,
              0);
    const std::vector<std::string> deletePoint = {"--delete-point", "1:1"};
    const std::vector<std::string> deleteMeasurement = {"--delete-measurement", "2:1:2"};

    // What each serial order leaves.
    auto copy = [&](const std::string& name) {
        const fs::path folder = dir / name;
        fs::copy(original, folder, fs::copy_options::recursive);
        return folder / "survey.prj";
    };
    auto resave = [](const fs::path& project, const std::vector<std::string>& change) {
        std::vector<std::string> words{"resave", project.string()};
        words.insert(words.end(), change.begin(), change.end());
        return words;
    };
    const std::string neither = Loaded(original / "survey.prj");
    const fs::path a = copy("a"), b = copy("b"), ab = copy("ab");
    ASSERT_EQ(RunOrvexCli(resave(a, deletePoint)).status, 0);
    ASSERT_EQ(RunOrvexCli(resave(b, deleteMeasurement)).status, 0);
    ASSERT_EQ(RunOrvexCli(resave(ab, deletePoint)).status, 0);
    ASSERT_EQ(RunOrvexCli(resave(ab, deleteMeasurement)).status, 0);
    const std::string onlyA = Loaded(a), onlyB = Loaded(b), both = Loaded(ab);
    ASSERT_NE(onlyA, onlyB);

    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path project = copy("round" + std::to_string(round));
        const auto first = StartOrvexCli(resave(project, deletePoint));
        const auto second = StartOrvexCli(resave(project, deleteMeasurement));
        const test::CliRun ra = test::WaitFor(first), rb = test::WaitFor(second);
        ASSERT_TRUE(ra.status == 0 || ra.status == 1) << ra.err;
        ASSERT_TRUE(rb.status == 0 || rb.status == 1) << rb.err;
        for (const test::CliRun* r : {&ra, &rb}) {
            if (r->status == 1) {
                EXPECT_NE(r->err.find("另一个程序正在保存此项目"), std::string::npos) << r->err;
            }
        }
        const std::string expected =
            ra.status == 0 ? (rb.status == 0 ? both : onlyA) : (rb.status == 0 ? onlyB : neither);
        EXPECT_EQ(Loaded(project), expected);
        fs::remove_all(project.parent_path());
    }
}

} // namespace
} // namespace orvex
