// Folders and file names that a shell would take apart work everywhere: nothing of the tool
// passes through a shell.
#include "CliRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::RunOrvexCli;
using test::TempDir;

const char* const kHostileNames[] = {
    "with space", "quote\"d",  "single'quote", "dollar$HOME", "back`tick`",
    "semi;colon", "new\nline", "地质 测线",    "-dash",
};

TEST(HostilePaths, ProjectsOpenSaveAndExportWherever) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        const fs::path project = folder / (std::string(name) + ".prj");
        ASSERT_EQ(RunOrvexCli({"simulate", project.string(), "--lines", "1", "--points", "3",
                               "--measurements", "2", "--record-length", "1200"})
                      .status,
                  0);
        const auto info = RunOrvexCli({"info", project.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("\"point\":3"), std::string::npos);

        const fs::path copy = folder / (std::string(name) + " copy.prj");
        EXPECT_EQ(RunOrvexCli(
                      {"resave", project.string(), "--delete-point", "1:2", "--as", copy.string()})
                      .status,
                  0);
        EXPECT_EQ(RunOrvexCli({"info", copy.string()}).out.find("\"point\":2,"), std::string::npos);

        const fs::path csv = folder / (std::string(name) + ".csv");
        EXPECT_EQ(RunOrvexCli({"raw-csv", project.string(), "--line", "1", "--start", "0", "--end",
                               "10", "-o", csv.string()})
                      .status,
                  0);
        EXPECT_TRUE(fs::exists(csv));

        const auto section =
            RunOrvexCli({"section", "roof-floor", project.string(), "--line", "1", "--gate-start",
                         "200", "--gate-end", "5000", "--gate-count", "10"});
        EXPECT_EQ(section.status, 0) << section.err;
        EXPECT_TRUE(fs::exists(folder / "__tempScript.bas"));
        // Nothing landed outside the project's folder.
        size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(e.path(), folder);
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

} // namespace
} // namespace orvex
