// The stand-in for Surfer's Scripter, run as the program runs it: "Scripter -x <script>" on a
// script and a section data file written as the exports write them.
#include "FakeUi.h"
#include "TempDir.h"
#include "gridding/KrigingGrid.h"
#include "surfer/SurferScripts.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct Outcome {
    int status = -1;
    std::string err;
};

std::string TextOf(const fs::path& p) {
    const std::vector<uint8_t> bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

// Runs the stand-in with these arguments (no shell), standard error into a file of its own.
Outcome RunScripter(const std::vector<std::string>& arguments) {
    const TempDir streams;
    const fs::path errPath = streams / "stderr";
    std::vector<std::string> words{ORVEX_SCRIPTER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ORVEX_SCRIPTER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome r;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << ORVEX_SCRIPTER;
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = TextOf(errPath);
    return r;
}

// Section data as the exports write it: "%.4f %.4f %.4f" and CR LF.
void WriteSection(const fs::path& file, const std::vector<DataPoint>& points) {
    std::string text;
    for (const DataPoint& p : points) {
        char line[128];
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f\r\n", p.x, p.y, p.z);
        text += line;
    }
    WriteBytes(file, {text.begin(), text.end()});
}

// A roof/floor section: 8 points 5 m apart, 6 depths each, growing downwards.
std::vector<DataPoint> RoofFloorPoints() {
    std::vector<DataPoint> points;
    for (int i = 1; i <= 8; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double depth = 4.0 * std::pow(1.4, j) * (1 + 0.05 * (i % 3));
            points.push_back({5.0 * i, -depth, 10 + 85 * (0.5 + 0.5 * std::sin(i + j / 2.0))});
        }
    }
    return points;
}

// An advance fan: 13 directions, 6 depths each.
std::vector<DataPoint> FanPoints() {
    std::vector<DataPoint> points;
    for (int k = 0; k <= 12; ++k) {
        const double a = (12 - k) * 15 / 180.0 * 3.141592653589793;
        for (int j = 0; j < 6; ++j) {
            const double depth = 5.0 * std::pow(1.3, j);
            points.push_back({std::cos(a) * depth, std::sin(a) * depth, 10.0 + 7 * k + j});
        }
    }
    return points;
}

struct Dsaa {
    int nx = 0, ny = 0;
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0, zlo = 0, zhi = 0;
    std::vector<double> z;
    int lines = 0;
};

// Reads a Surfer ASCII grid the way other readers do: whitespace-separated fields.
Dsaa ParseDsaa(const std::string& text) {
    Dsaa g;
    std::istringstream in(text);
    std::string tag;
    in >> tag;
    EXPECT_EQ(tag, "DSAA");
    in >> g.nx >> g.ny >> g.xlo >> g.xhi >> g.ylo >> g.yhi >> g.zlo >> g.zhi;
    EXPECT_TRUE(in) << "header";
    double v;
    while (in >> v) {
        g.z.push_back(v);
    }
    EXPECT_TRUE(in.eof()) << "a field that is no number";
    for (char c : text) {
        g.lines += c == '\n';
    }
    return g;
}

void ExpectGridOf(const Dsaa& g, const std::vector<DataPoint>& points) {
    double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
    for (const DataPoint& p : points) {
        xlo = std::min(xlo, p.x);
        xhi = std::max(xhi, p.x);
        ylo = std::min(ylo, p.y);
        yhi = std::max(yhi, p.y);
    }
    EXPECT_NEAR(g.xlo, xlo, 1e-3);
    EXPECT_NEAR(g.xhi, xhi, 1e-3);
    EXPECT_NEAR(g.ylo, ylo, 1e-3);
    EXPECT_NEAR(g.yhi, yhi, 1e-3);
    EXPECT_EQ(std::max(g.nx, g.ny), 100);
    ASSERT_EQ(g.z.size(), static_cast<size_t>(g.nx) * g.ny);
    EXPECT_EQ(g.lines, 5 + g.ny);
    double zlo = 1e300, zhi = -1e300;
    for (double v : g.z) {
        ASSERT_TRUE(std::isfinite(v));
        if (v < kBlankValue) {
            zlo = std::min(zlo, v);
            zhi = std::max(zhi, v);
        }
    }
    EXPECT_EQ(g.zlo, zlo);
    EXPECT_EQ(g.zhi, zhi);
}

void ExpectImages(const fs::path& base, const std::string& yTitle) {
    const std::string png = TextOf(base.string() + ".png");
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::string svg = TextOf(base.string() + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The texts as the SVG holds them: "/m" may stand in a text of its own.
    EXPECT_NE(svg.find("电阻率成像图"), std::string::npos);
    EXPECT_NE(svg.find("横向距离"), std::string::npos);
    EXPECT_NE(svg.find(yTitle), std::string::npos);
}

TEST(Scripter, GridsAndDrawsARoofFloorSection) {
    const TempDir dir;
    const fs::path data = dir / "矿 1_线0001_顶底板_20_5000.dat";
    const std::vector<DataPoint> points = RoofFloorPoints();
    WriteSection(data, points);
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    ASSERT_TRUE(WriteScript(script, RoofFloorScript(data.string()), ui));

    const Outcome r = RunScripter({"-x", script.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const fs::path base = dir / "矿 1_线0001_顶底板_20_5000";
    const Dsaa g = ParseDsaa(TextOf(base.string() + ".grd"));
    ExpectGridOf(g, points);
    EXPECT_EQ(g.nx, 100); // 35 m along the line, 20 m deep
    ExpectImages(base, "垂直深度");
}

TEST(Scripter, LinksNamedLikeItsOutputsAreReplacedNotWrittenThrough) {
    const TempDir dir, outside;
    const fs::path data = dir / "s.dat";
    WriteSection(data, RoofFloorPoints());
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    ASSERT_TRUE(WriteScript(script, RoofFloorScript(data.string()), ui));
    for (const char* extension : {".grd", ".png", ".svg"}) {
        WriteBytes(outside / (std::string("victim") + extension), {'v'});
        fs::create_symlink(outside / (std::string("victim") + extension),
                           dir / (std::string("s") + extension));
    }
    const Outcome r = RunScripter({"-x", script.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* extension : {".grd", ".png", ".svg"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(TextOf(outside / (std::string("victim") + extension)), "v");
        const fs::path made = dir / (std::string("s") + extension);
        EXPECT_FALSE(fs::is_symlink(made));
        EXPECT_GT(fs::file_size(made), 100u);
    }
    ExpectImages(dir / "s", "垂直深度");
}

TEST(Scripter, GridsAndDrawsAnAdvanceFanBlankOutsideTheFan) {
    const TempDir dir;
    const fs::path data = dir / "矿 1_线0001_超前探_20_5000.dat";
    const std::vector<DataPoint> points = FanPoints();
    WriteSection(data, points);
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    ASSERT_TRUE(WriteScript(script, AdvanceScript(data.string(), 180, 0), ui));

    const Outcome r = RunScripter({"-x", script.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path base = dir / "矿 1_线0001_超前探_20_5000";
    const Dsaa g = ParseDsaa(TextOf(base.string() + ".grd"));
    ExpectGridOf(g, points);
    ASSERT_EQ(g.z.size(), static_cast<size_t>(g.nx) * g.ny);
    // The upper corners lie beyond the fan's rim; the middle of the bottom row (the face) is in.
    EXPECT_EQ(g.z[static_cast<size_t>(g.ny - 1) * g.nx], kBlankValue);
    EXPECT_EQ(g.z.back(), kBlankValue);
    EXPECT_LT(g.z[static_cast<size_t>(g.nx / 2)], kBlankValue);
    ExpectImages(base, "超前深度");
}

TEST(Scripter, RefusesWhatItCannotUseWithAMessageAndWritesNothing) {
    const TempDir dir;
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    const fs::path data = dir / "s.dat";
    const auto withData = [&](const std::string& text) {
        WriteBytes(data, {text.begin(), text.end()});
        EXPECT_TRUE(WriteScript(script, RoofFloorScript(data.string()), ui));
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {"no arguments", [] {}, {}, 2},
        {"no script", [] {}, {"-x"}, 2},
        {"another option", [&] { withData("0 0 1\n1 0 2\n0 1 3\n"); }, {"-y", script}, 2},
        {"a word too many", [&] { withData("0 0 1\n1 0 2\n0 1 3\n"); }, {"-x", script, "-x"}, 2},
        {"a missing script", [] {}, {"-x", dir / "none.bas"}, 1},
        {"a script naming no data file",
         [&] {
             WriteBytes(script, {'E', 'n', 'd', '\r', '\n'});
         },
         {"-x", script},
         1},
        {"a missing data file",
         [&] { ASSERT_TRUE(WriteScript(script, RoofFloorScript("/no/such.dat"), ui)); },
         {"-x", script},
         1},
        {"two distinct points", [&] { withData("0 0 1\n5 5 2\n0 0 3\n"); }, {"-x", script}, 1},
        {"points on one line", [&] { withData("0 0 1\n5 -5 2\n10 -10 3\n"); }, {"-x", script}, 1},
        {"a line that is not three numbers",
         [&] { withData("0 0 1\n5 0 2\n0 5\n"); },
         {"-x", script},
         1},
    };
    for (const Case& c : cases) {
        fs::remove(script);
        fs::remove(data);
        c.setUp();
        const Outcome r = RunScripter(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.err, "") << c.what;
        for (const char* extension : {".grd", ".png", ".svg"}) {
            EXPECT_FALSE(fs::exists(dir / (std::string("s") + extension))) << c.what;
        }
    }
    const Outcome bad = RunScripter({"-x", script.string()});
    EXPECT_NE(bad.err.find("第 3 行"), std::string::npos) << bad.err;
}

} // namespace
} // namespace orvex
