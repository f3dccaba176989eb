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

// Ten names, each holding a character a shell would split, quote, expand or read as an option, or
// holding non-ASCII text.
const char* const kHostileNames[] = {
    "with space", "quote\"d",  "single'quote", "dollar$HOME", "back`tick`",
    "semi;colon", "new\nline", "地质 测线",    "-dash",       "表情🙂",
};

// Each name gets a fresh temporary folder holding a folder and a project of that name, and
// simulate, info, resave, raw-csv and section then run against it in turn.
TEST(HostilePaths, ProjectsOpenSaveAndExportWherever) {
    for (const char* name : kHostileNames) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path folder = dir / name;
        fs::create_directories(folder);
        const fs::path project = folder / (std::string(name) + ".prj");
        // One line of three points, so info's JSON must mention point 3.
        ASSERT_EQ(RunOrvexCli({"simulate", project.string(), "--lines", "1", "--points", "3",
                               "--measurements", "2", "--record-length", "1200"})
                      .status,
                  0);
        const auto info = RunOrvexCli({"info", project.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("\"point\":3"), std::string::npos);

        // After point 1:2 is deleted into the copy, the copy's info must lack the "point":2 entry.
        const fs::path copy = folder / (std::string(name) + " copy.prj");
        EXPECT_EQ(RunOrvexCli(
                      {"resave", project.string(), "--delete-point", "1:2", "--as", copy.string()})
                      .status,
                  0);
        EXPECT_EQ(RunOrvexCli({"info", copy.string()}).out.find("\"point\":2,"), std::string::npos);

        const fs::path csv = folder / (std::string(name) + ".csv");
        // The export's path is given with -o, so the file must be created in the hostile folder
        // under the hostile name.
        EXPECT_EQ(RunOrvexCli({"raw-csv", project.string(), "--line", "1", "--start", "0", "--end",
                               "10", "-o", csv.string()})
                      .status,
                  0);
        EXPECT_TRUE(fs::exists(csv));

        const auto section =
            RunOrvexCli({"section", "roof-floor", project.string(), "--line", "1", "--gate-start",
                         "200", "--gate-end", "5000", "--gate-count", "10"});
        // The script names the section file between double quotes, in GBK: a path that would
        // end the string or lose a character is refused before anything is written.
        const bool scriptCanHoldIt = std::string(name).find_first_of("\"\n") == std::string::npos &&
                                     std::string(name).find("🙂") == std::string::npos;
        if (scriptCanHoldIt) {
            EXPECT_EQ(section.status, 0) << section.err;
            EXPECT_TRUE(fs::exists(folder / "__tempScript.bas"));
        } else {
            // A refusal exits with 1, names the folder in its message, and leaves neither the
            // script nor any .dat section file.
            EXPECT_EQ(section.status, 1);
            EXPECT_NE(section.err.find(folder.string()), std::string::npos) << section.err;
            EXPECT_FALSE(fs::exists(folder / "__tempScript.bas"));
            size_t sections = 0;
            for (const auto& e : fs::directory_iterator(folder)) {
                sections += e.path().extension() == ".dat";
            }
            EXPECT_EQ(sections, 0u);
        }
        // Nothing landed outside the project's folder.
        size_t entries = 0;
        // directory_iterator does not descend, so files inside the project's folder are allowed;
        // any other entry of dir fails both the comparison and the count.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(e.path(), folder);
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

} // namespace
} // namespace orvex
