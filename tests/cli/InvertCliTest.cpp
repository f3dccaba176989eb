#include "CliRunner.h"
#include "TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace orvex {
namespace {

using test::RunOrvexCli;
using test::TempDir;

struct Layer {
    int point;
    double top, rho;
    bool aboveDoi;
};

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

TEST(CliInvert, FindsTheConductorOfASimulatedSurveyAtEveryPoint) {
    TempDir dir;
    const std::string project = (dir / "slab.prj").string();
    ASSERT_EQ(RunOrvexCli({"simulate", project, "--lines", "1", "--points", "3", "--rho",
                           "100,5,100", "--interfaces", "30,45", "--noise", "0.00002"})
                  .status,
              0);
    const std::string model = (dir / "model.csv").string(), section = (dir / "s.dat").string();
    const auto run =
        RunOrvexCli({"invert", project, "--line", "1", "--gate-start", "10", "--gate-end", "1500",
                     "--gate-count", "15", "--layers", "20", "-o", model, "--section", section});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto layers = Layers(test::TextOf(model));
    ASSERT_EQ(layers.size(), 3u * 20u);
    for (int point = 1; point <= 3; ++point) {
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
    for (double x, y, z; rows >> x >> y >> z; ++count) {
        EXPECT_LT(y, 0.0);
        EXPECT_GT(z, 1.0);
    }
    EXPECT_EQ(count, 60);
}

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
        {{"--line", "1", "--render"}, 2},
        {{"--all-lines", "--section", "s.dat"}, 2},
        {{"--all-lines", "-o", "m.csv"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"invert", project};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), gates.begin(), gates.end());
        const auto run = RunOrvexCli(words, dir.path());
        EXPECT_EQ(run.status, c.status) << c.words[0] << " " << c.words[1] << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace orvex
