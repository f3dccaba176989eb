/*
 * Runs the invert command on simulated projects and judges it only by its files, output and exit
 * status. A three-layer model with a 5 ohm-m bed is simulated and inverted, and the model CSV and
 * the x y z section are parsed to see that each point finds the bed. Refused command lines must
 * leave the folder unchanged. Rendering must write the expected files and a script equal to
 * InvertedSectionScript converted to GBK. A failed rendering still writes the model but exits with
 * 1.
 */
#include "CliRunner.h"
#include "TempDir.h"
#include "formats/AppSettings.h"
#include "platform/Gbk.h"
#include "surfer/SurferScripts.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::RunOrvexCli;
using test::TempDir;

// One row of the model CSV; bottom_m is read over, since no check needs it.
struct Layer {
    int point;
    double top, rho;
    bool aboveDoi;
};

// Checks the header, then splits each row on commas. getline drops a trailing empty field, so
// "2,30,33,4.8," yields four fields and gets an empty fifth added. "2,30,33,4.8,1" becomes point
// 2, top 30, rho 4.8 with aboveDoi set; any last field other than "1" leaves it false.
std::vector<Layer> Layers(const std::string& csv) {
    std::istringstream in(csv);
    std::string row;
    std::getline(in, row);
    EXPECT_EQ(row, "point,top_m,bottom_m,rho_ohmm,above_doi");
    std::vector<Layer> layers;
    while (std::getline(in, row)) {
        std::vector<std::string> f;
        std::stringstream fields(row);
        for (std::string v; std::getline(fields, v, ',');) {
            f.push_back(v);
        }
        if (f.size() == 4) {
            f.push_back(""); // an empty last field
        }
        EXPECT_EQ(f.size(), 5u) << row;
        layers.push_back({std::stoi(f[0]), std::stod(f[1]), std::stod(f[3]), f[4] == "1"});
    }
    return layers;
}

// A line of points over a 5 ohm-m bed from 30 to 45 m in 100 ohm-m rock; the exit status.
int SimulateSlab(const std::string& project, int points) {
    return RunOrvexCli({"simulate", project, "--lines", "1", "--points", std::to_string(points),
                        "--rho", "100,5,100", "--interfaces", "30,45", "--noise", "0.00002"})
        .status;
}

// Three points of 20 layers must give 60 rows. At every point the least resistive layer must have
// its top between 20 and 50 m, lie under 20 ohm-m and have above_doi set, and standard output must
// report a misfit for that point.
TEST(CliInvert, FindsTheConductorOfASimulatedSurveyAtEveryPoint) {
    TempDir dir;
    const std::string project = (dir / "slab.prj").string();
    ASSERT_EQ(SimulateSlab(project, 3), 0);
    const std::string model = (dir / "model.csv").string(), section = (dir / "s.dat").string();
    const auto run =
        RunOrvexCli({"invert", project, "--line", "1", "--gate-start", "10", "--gate-end", "1500",
                     "--gate-count", "15", "--layers", "20", "-o", model, "--section", section});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto layers = Layers(test::TextOf(model));
    ASSERT_EQ(layers.size(), 3u * 20u);
    for (int point = 1; point <= 3; ++point) {
        // The strict < keeps the first of equal resistivities.
        const Layer* lowest = nullptr;
        for (const Layer& l : layers) {
            if (l.point == point && (!lowest || l.rho < lowest->rho)) {
                lowest = &l;
            }
        }
        ASSERT_TRUE(lowest);
        EXPECT_GT(lowest->top, 20.0) << point;
        EXPECT_LT(lowest->top, 50.0) << point;
        EXPECT_LT(lowest->rho, 20.0) << point;
        EXPECT_TRUE(lowest->aboveDoi) << point;
        EXPECT_NE(run.out.find("line 1 point " + std::to_string(point) + " misfit "),
                  std::string::npos)
            << run.out;
    }
    // One "x y z" row per layer and point, depth negative, resistivity in ohm-m.
    std::istringstream rows(test::TextOf(section));
    int count = 0;
    // Reads whitespace-separated triples until extraction fails; 60 rows are 3 points times 20
    // layers.
    for (double x, y, z; rows >> x >> y >> z; ++count) {
        EXPECT_LT(y, 0.0);
        EXPECT_GT(z, 1.0);
    }
    EXPECT_EQ(count, 60);
}

// Each case is appended to "invert <project>" and followed by gates 10 to 1500 in 10 steps. Status
// 1 covers values refused on their merits. Status 2 covers combinations the command line rejects:
// --section or -o with --all-lines, colour limits or --fan without --render, and --angles without
// --fan.
TEST(CliInvert, RefusesWhatItCannotDo) {
    TempDir dir;
    const std::string project = (dir / "p.prj").string();
    ASSERT_EQ(RunOrvexCli({"simulate", project, "--lines", "1", "--points", "2"}).status, 0);
    const std::vector<std::string> gates = {"--gate-start", "10",           "--gate-end",
                                            "1500",         "--gate-count", "10"};
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"--line", "1", "--lateral", "0"}, 1},
        {{"--line", "1", "--layers", "1"}, 1},
        {{"--line", "9"}, 1},
        {{"--all-lines", "--section", "s.dat"}, 2},
        // The drawn section's options.
        {{"--line", "1", "--render", "--color-min", "10"}, 1},
        {{"--line", "1", "--render", "--color-max", "10"}, 1},
        {{"--line", "1", "--render", "--color-min", "100", "--color-max", "100"}, 1},
        {{"--line", "1", "--render", "--color-min", "200", "--color-max", "100"}, 1},
        {{"--line", "1", "--render", "--color-min", "0", "--color-max", "100"}, 1},
        {{"--line", "1", "--render", "--color-min", "-5", "--color-max", "100"}, 1},
        {{"--line", "1", "--render", "--color-min", "ten", "--color-max", "100"}, 1},
        {{"--line", "1", "--color-min", "10", "--color-max", "100"}, 2},
        {{"--line", "1", "--fan"}, 2},
        {{"--line", "1", "--render", "--angles", "0,90"}, 2},
        {{"--line", "1", "--render", "--fan", "--angles", "90"}, 1},
        {{"--line", "1", "--render", "--fan", "--angles", "95"}, 1},
        {{"--line", "1", "--render", "--section", "a\"b.dat"}, 1},
        {{"--all-lines", "-o", "m.csv"}, 2},
    };
    // One snapshot is taken before all cases, so a file left by any case fails that case and every
    // later one.
    const auto before = test::Snapshot(dir.path());
    for (const auto& c : cases) {
        std::vector<std::string> words = {"invert", project};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), gates.begin(), gates.end());
        const auto run = RunOrvexCli(words, dir.path());
        // The case's own words, joined for failure messages.
        std::string described;
        for (const auto& w : c.words) {
            described += " " + w;
        }
        EXPECT_EQ(run.status, c.status) << described << ": " << run.err;
        EXPECT_EQ(run.out, "") << described;
        EXPECT_NE(run.err, "") << described;
        EXPECT_EQ(test::Snapshot(dir.path()), before) << described;
    }
}

// The line and the fan drawn by the renderer beside the programs, in the project's folder under
// the default names or where --section says, on the limits given or taken from the data.
TEST(CliInvert, RendersTheSectionInOhmMetresAlongTheLineAndInTheFan) {
    TempDir dir;
    const std::string project = (dir / "slab.prj").string();
    ASSERT_EQ(SimulateSlab(project, 4), 0);
    // Four points and 12 layers, shared by both renderings.
    const std::vector<std::string> common = {"invert",       project, "--line",     "1",
                                             "--gate-start", "10",    "--gate-end", "1500",
                                             "--gate-count", "15",    "--layers",   "12"};
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    };
    const fs::path script = dir / "__tempScript.bas";

    // Along the line, default names, fixed limits; the CSV on standard output, the files made
    // on standard error.
    std::vector<std::string> words = common;
    words.insert(words.end(), {"--render", "--color-min", "5", "--color-max", "500"});
    auto run = RunOrvexCli(words, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind at position 0 only tests whether standard output starts with the CSV header.
    EXPECT_EQ(run.out.rfind("point,top_m,bottom_m,rho_ohmm,above_doi\n", 0), 0u);
    // Default names come from the project stem, the line and the gate start and end of 10 and
    // 1500. Each of the six files must exist and be listed on standard error, ending in a newline.
    const std::string base = (dir / "slab_线0001_反演_10_1500").string();
    for (const std::string& made : {base + ".dat", base + "_doi.bln", script.string(),
                                    base + ".grd", base + ".png", base + ".svg"}) {
        EXPECT_TRUE(fs::exists(made)) << made;
        EXPECT_NE(run.err.find(made + "\n"), std::string::npos) << made << "\n" << run.err;
    }
    // The script must be byte for byte the builder's text for these two files and the limits 5 and
    // 500, converted to GBK.
    EXPECT_EQ(test::TextOf(script),
              Utf8ToGbk(InvertedSectionScript(base + ".dat", base + "_doi.bln", {5, 500})));
    EXPECT_EQ(lines(test::TextOf(base + "_doi.bln")).size(), 5u); // the count and 4 points

    // In the fan, three directions, named files, the limits from the data; the files made on
    // standard output after the misfits.
    const std::string fan = (dir / "fan.dat").string();
    // With -o the CSV goes to m.csv, so standard output carries only the misfits and the files
    // made.
    words = common;
    words.insert(words.end(), {"--render", "--fan", "--angles", "45,90,135", "--section", fan, "-o",
                               (dir / "m.csv").string()});
    run = RunOrvexCli(words, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream rows(test::TextOf(fan));
    int count = 0;
    // Triples are read as before, and the count must come to 3 directions times 12 layers.
    for (double x, y, z; rows >> x >> y >> z; ++count) {
        EXPECT_GT(y, 0.0); // ahead of the face
        EXPECT_GT(z, 1.0);
    }
    EXPECT_EQ(count, 3 * 12); // the fourth point has no direction left
    // The second run overwrote the fixed-name script, so this text is the fan's script.
    const std::string gbk = test::TextOf(script);
    // The labels 45 and 135 point 135 and 45 degrees from the face's right-hand side.
    EXPECT_NE(gbk.find("sAngle = 135 "), std::string::npos);
    EXPECT_NE(gbk.find("eAngle = 45 "), std::string::npos);
    // The outline file takes its name from the --section file's stem, so fan.dat gives
    // fan_doi.bln; the grid and images below are named the same way.
    EXPECT_NE(gbk.find(Utf8ToGbk("DoiFile = \"" + (dir / "fan_doi.bln").string() + "\"")),
              std::string::npos);
    for (const char* extension : {".grd", ".png", ".svg"}) {
        const std::string made = (dir / (std::string("fan") + extension)).string();
        EXPECT_TRUE(fs::exists(made)) << made;
        EXPECT_NE(run.out.find(made + "\n"), std::string::npos) << run.out;
    }
}

// Settings saved in work name a Surfer file holding one byte. Inverting with --render, with work
// passed to the run, must exit 1 with the Surfer path message, yet the model CSV is written, the
// misfits are reported and no .png is listed.
TEST(CliInvert, ARenderingThatFailsIsAFailureButTheModelIsWritten) {
    TempDir dir;
    const std::string project = (dir / "p.prj").string();
    ASSERT_EQ(RunOrvexCli({"simulate", project, "--lines", "1", "--points", "3"}).status, 0);
    // The settings name a Surfer without its Scripter.
    const fs::path work = dir / "work", surfer = dir / "surfer" / "Surfer";
    fs::create_directories(surfer.parent_path());
    fs::create_directories(work);
    test::WriteBytes(surfer, {'s'});
    // Default settings are saved with the Surfer path set, and the test stops if saving fails.
    ASSERT_TRUE(SaveSettings(work, AppSettings{}, surfer.string()));
    const std::string model = (dir / "m.csv").string();
    const auto run =
        RunOrvexCli({"invert", project, "--line", "1", "--gate-start", "10", "--gate-end", "1500",
                     "--gate-count", "10", "--layers", "8", "--render", "-o", model},
                    work);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Surfer软件路径设置错误，或损坏"), std::string::npos) << run.err;
    EXPECT_EQ(test::TextOf(model).rfind("point,top_m,bottom_m,rho_ohmm,above_doi\n", 0), 0u);
    EXPECT_NE(run.out.find("line 1 point 3 misfit "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(".png"), std::string::npos) << run.out;
}

} // namespace
} // namespace orvex
