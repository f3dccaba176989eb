// The stand-in for Surfer's Scripter, run as the program runs it: "Scripter -x <script>" on a
// script and a section data file written as the exports write them.
#include "FakeUi.h"
#include "SectionImage.h"
#include "TempDir.h"
#include "gridding/KrigingGrid.h"
#include "surfer/SurferScripts.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <optional>
#include <random>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <tuple>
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

// ---------------------------------------------------------------------------------------------
// Contour levels

TEST(ContourLevels, WorkedExamples) {
    struct Case {
        double zlo, zhi;
        double first, step;
        size_t levels;
    };
    const Case cases[] = {
        // 75 / 20 = 3.75: steps 1, 2 and 2.5 would need 76, 38 and 30 bands; 5 needs 16.
        {12.5, 87.5, 10, 5, 17},
        {10, 90, 10, 5, 17},           // levels on both ends
        {0, 100, 0, 5, 21},            // exactly 20 bands
        {0, 101, 0, 10, 12},           // 5 would need 21 bands
        {0, 50, 0, 2.5, 21},           // 2 would need 25 bands
        {3, 47, 2.5, 2.5, 19},         // 2 would need 23 bands
        {0.37, 0.93, 0.35, 0.05, 13},  // 0.025 would need 24 bands
        {-3.2, 4.1, -3.5, 0.5, 17},    // 0.25 would need 30 bands
        {1234, 1250, 1234, 1, 17},     // far from zero
        {-250, -10, -260, 20, 14},     // all below zero
        {3.5e6, 4.2e6, 3.5e6, 5e4, 15} // large values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zlo << " to " << c.zhi);
        const std::vector<double> levels = ContourLevels(c.zlo, c.zhi);
        ASSERT_EQ(levels.size(), c.levels);
        for (size_t k = 0; k < levels.size(); ++k) {
            EXPECT_NEAR(levels[k], c.first + c.step * static_cast<double>(k), c.step * 1e-9) << k;
        }
    }
}

TEST(ContourLevels, OneValueGetsOneBandAroundIt) {
    for (const double z : {42.0, 0.0, -350.0, 1e-7}) {
        const std::vector<double> levels = ContourLevels(z, z);
        ASSERT_EQ(levels.size(), 2u) << z;
        EXPECT_LT(levels[0], z);
        EXPECT_GT(levels[1], z);
    }
}

// Any range: levels at a round step (1, 2, 2.5 or 5 times a power of ten) that take in the
// whole range, no more than 20 bands, and no finer round step that would do.
TEST(ContourLevels, AtMostTwentyBandsAtTheFinestRoundStep) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> exponent(-5.0, 7.0), fraction(0.0, 1.0);
    const auto bandsAt = [](double step, double zlo, double zhi) {
        return std::ceil(zhi / step) - std::floor(zlo / step);
    };
    for (int n = 0; n < 2000; ++n) {
        const double scale = std::pow(10.0, exponent(random));
        const double zlo = (fraction(random) - 0.5) * scale;
        const double zhi = zlo + fraction(random) * scale;
        if (!(zhi > zlo)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << zlo << " to " << zhi);
        const std::vector<double> levels = ContourLevels(zlo, zhi);
        ASSERT_GE(levels.size(), 2u);
        ASSERT_LE(levels.size(), 21u);
        const double step = levels[1] - levels[0];
        const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double factor = step / decade;
        EXPECT_TRUE(std::fabs(factor - 1) < 1e-9 || std::fabs(factor - 2) < 1e-9 ||
                    std::fabs(factor - 2.5) < 1e-9 || std::fabs(factor - 5) < 1e-9)
            << "step " << step;
        for (size_t k = 1; k < levels.size(); ++k) {
            ASSERT_NEAR(levels[k] - levels[k - 1], step, step * 1e-6);
            // Every level is a whole multiple of the step.
            ASSERT_NEAR(levels[k] / step, std::round(levels[k] / step), 1e-6);
        }
        EXPECT_LE(levels.front(), zlo);
        EXPECT_GT(levels.front(), zlo - step);
        EXPECT_GE(levels.back(), zhi);
        EXPECT_LT(levels.back(), zhi + step);
        // The next finer round step would need more than 20 bands.
        const double finer = std::fabs(factor - 1) < 1e-9     ? decade / 2
                             : std::fabs(factor - 2) < 1e-9   ? decade
                             : std::fabs(factor - 2.5) < 1e-9 ? 2 * decade
                                                              : 2.5 * decade;
        EXPECT_GT(bandsAt(finer, zlo, zhi), 20) << "step " << step << ", finer " << finer;
    }
}

// ---------------------------------------------------------------------------------------------
// The image's content

struct Drawn {
    QImage png;
    std::string svg;
    Dsaa grid;
};

// Writes the points as a roof/floor section file, runs the stand-in on its script and loads
// what it wrote.
Drawn DrawSection(const TempDir& dir, const std::vector<DataPoint>& points) {
    const fs::path data = dir / "s.dat";
    WriteSection(data, points);
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    EXPECT_TRUE(WriteScript(script, RoofFloorScript(data.string()), ui));
    const Outcome r = RunScripter({"-x", script.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    Drawn d;
    EXPECT_TRUE(d.png.load(QString::fromStdString((dir / "s.png").string()), "PNG"));
    d.png = d.png.convertToFormat(QImage::Format_RGB32);
    d.svg = TextOf(dir / "s.svg");
    d.grid = ParseDsaa(TextOf(dir / "s.grd"));
    return d;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// A colour of the bands or the colour bar: far from any grey (`spread` apart, at least, in its
// strongest and weakest channel).
bool Coloured(const Rgb& c, int spread = 128) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) >= spread;
}

// The rainbow written out: blue, cyan, green, yellow and red at 0, 1/4, 1/2, 3/4 and 1.
Rgb Rainbow(double t) {
    const Rgb stops[] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
    const int i = std::min(static_cast<int>(t * 4), 3);
    const double f = t * 4 - i;
    const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + f * (b - a))); };
    return {mix(stops[i].r, stops[i + 1].r), mix(stops[i].g, stops[i + 1].g),
            mix(stops[i].b, stops[i + 1].b)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Where the coloured map lies in the image: the longest run of columns that hold band colours
// (the colour bar lies apart from it), and within those the longest run of rows. Its edges are
// the data's extent, as far as the hull reaches them.
struct MapBox {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0; // the data's extent

    QPoint Pixel(double x, double y) const {
        return {static_cast<int>(std::lround(x0 + (x - xlo) / (xhi - xlo) * (x1 - x0))),
                static_cast<int>(std::lround(y1 - (y - ylo) / (yhi - ylo) * (y1 - y0)))};
    }
};

std::pair<int, int> LongestRun(const std::vector<int>& counts, int from, int to) {
    std::pair<int, int> best{0, -1};
    for (int i = from; i <= to;) {
        if (counts[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 <= to && counts[static_cast<size_t>(j + 1)] > 0) {
            ++j;
        }
        if (j - i > best.second - best.first) {
            best = {i, j};
        }
        i = j + 1;
    }
    return best;
}

MapBox FindMap(const QImage& image, const std::vector<DataPoint>& points, int spread = 128) {
    MapBox box;
    std::vector<int> columns(static_cast<size_t>(image.width()), 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            columns[static_cast<size_t>(x)] += Coloured(PixelAt(image, x, y), spread);
        }
    }
    std::tie(box.x0, box.x1) = LongestRun(columns, 0, image.width() - 1);
    std::vector<int> rows(static_cast<size_t>(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            rows[static_cast<size_t>(y)] += Coloured(PixelAt(image, x, y), spread);
        }
    }
    std::tie(box.y0, box.y1) = LongestRun(rows, 0, image.height() - 1);
    box.xlo = box.xhi = points[0].x;
    box.ylo = box.yhi = points[0].y;
    for (const DataPoint& p : points) {
        box.xlo = std::min(box.xlo, p.x);
        box.xhi = std::max(box.xhi, p.x);
        box.ylo = std::min(box.ylo, p.y);
        box.yhi = std::max(box.yhi, p.y);
    }
    return box;
}

// Values rising by 5 every 10 m from 12.5 at x = 0 to 87.5 at x = 150, the same at every depth:
// every column of points sits in the middle of a band of its own (16 bands of 5 from 10 to 90).
// With `triangle`, only the points on or above the line from (0, -60) to (150, 0).
std::vector<DataPoint> RampPoints(bool triangle) {
    std::vector<DataPoint> points;
    for (int i = 0; i <= 15; ++i) {
        for (int j = 0; j <= 6; ++j) {
            const double x = 10.0 * i, y = -10.0 * j;
            if (!triangle || y >= -60 + 0.4 * x) {
                points.push_back({x, y, 12.5 + 0.5 * x});
            }
        }
    }
    return points;
}

TEST(ScripterImage, TheLowestBandIsBlueTheHighestRedAndEachColumnOfPointsInItsBand) {
    const TempDir dir;
    const std::vector<DataPoint> points = RampPoints(false);
    const Drawn d = DrawSection(dir, points);
    ASSERT_FALSE(d.png.isNull());
    const MapBox map = FindMap(d.png, points);
    // The map is 150 by 60 m drawn at one scale: about 2.5 times as wide as high.
    ASSERT_GT(map.x1 - map.x0, 1000);
    EXPECT_NEAR(static_cast<double>(map.x1 - map.x0) / (map.y1 - map.y0), 2.5, 0.01)
        << map.x0 << ".." << map.x1 << " x " << map.y0 << ".." << map.y1;

    for (const double y : {-5.0, -30.0, -55.0}) {
        for (int k = 0; k <= 15; ++k) {
            // The outermost columns lie on the outline: look a little inside.
            const double x = std::clamp(10.0 * k, 1.5, 148.5);
            const QPoint at = map.Pixel(x, y);
            const Rgb got = PixelAt(d.png, at.x(), at.y());
            const Rgb expected = Rainbow(k / 15.0);
            EXPECT_TRUE(Near(got, expected, 3))
                << "value " << 12.5 + 0.5 * x << " at " << x << ", " << y << ": got "
                << testing::PrintToString(got) << ", band " << k << " is "
                << testing::PrintToString(expected);
        }
        EXPECT_EQ(PixelAt(d.png, map.Pixel(1.5, y).x(), map.Pixel(1.5, y).y()), (Rgb{0, 0, 255}));
        EXPECT_EQ(PixelAt(d.png, map.Pixel(148.5, y).x(), map.Pixel(148.5, y).y()),
                  (Rgb{255, 0, 0}));
    }

    // Across the middle: 16 bands, each a flat colour over many pixels, in rainbow order.
    std::vector<Rgb> bands;
    const int row = map.Pixel(0, -30).y();
    for (int x = map.x0; x <= map.x1;) {
        const Rgb c = PixelAt(d.png, x, row);
        int run = 1;
        while (x + run <= map.x1 && PixelAt(d.png, x + run, row) == c) {
            ++run;
        }
        if (run >= 20 && Coloured(c)) {
            bands.push_back(c);
        }
        x += run;
    }
    ASSERT_EQ(bands.size(), 16u);
    for (size_t k = 0; k < bands.size(); ++k) {
        EXPECT_TRUE(Near(bands[k], Rainbow(k / 15.0), 3)) << k;
    }
}

TEST(ScripterImage, WhiteOutsideTheDataHull) {
    const TempDir dir;
    const std::vector<DataPoint> points = RampPoints(true);
    const Drawn d = DrawSection(dir, points);
    ASSERT_FALSE(d.png.isNull());
    const MapBox map = FindMap(d.png, points);
    ASSERT_GT(map.x1 - map.x0, 1000);
    int outside = 0;
    for (double x = 2; x <= 148; x += 2) {
        for (double y = -58; y <= -2; y += 2) {
            const QPoint at = map.Pixel(x, y);
            const Rgb c = PixelAt(d.png, at.x(), at.y());
            // The hull's edge is y = -60 + 0.4 x; 1.5 m off it either way, nothing of the outline
            // or of the bands' edges reaches.
            const double above = y - (-60 + 0.4 * x);
            if (above < -1.5) {
                EXPECT_EQ(c, (Rgb{255, 255, 255})) << x << ", " << y;
                ++outside;
            } else if (above > 1.5) {
                EXPECT_TRUE(Coloured(c)) << x << ", " << y << ": " << testing::PrintToString(c);
            }
        }
    }
    EXPECT_GT(outside, 500);
    // The blank nodes of the grid are those outside the hull too.
    const Dsaa& g = d.grid;
    ASSERT_EQ(g.z.size(), static_cast<size_t>(g.nx) * g.ny);
    EXPECT_EQ(g.z[static_cast<size_t>(g.nx - 1)], kBlankValue);        // (150, -60)
    EXPECT_LT(g.z[static_cast<size_t>(g.ny - 1) * g.nx], kBlankValue); // (0, 0)
}

// ---------------------------------------------------------------------------------------------
// Inverted sections: ohm-m on a logarithmic scale, the depth of investigation

// Writes the points and the depth-of-investigation line (a boundary file of its vertices, unless
// empty) as an inverted section, runs the stand-in on its script and loads what it wrote.
Drawn DrawInverted(const TempDir& dir, const std::vector<DataPoint>& points,
                   const std::vector<PlanePoint>& doi, ColourLimits limits,
                   std::optional<FanAngles> fan = std::nullopt) {
    const fs::path data = dir / "inv.dat", line = dir / "inv_doi.bln";
    WriteSection(data, points);
    std::string bln = std::to_string(doi.size()) + ",0\r\n";
    for (const PlanePoint& p : doi) {
        bln += std::to_string(p.x) + "," + std::to_string(p.y) + "\r\n";
    }
    WriteBytes(line, {bln.begin(), bln.end()});
    FakeUi ui;
    const fs::path script = dir / "__tempScript.bas";
    EXPECT_TRUE(
        WriteScript(script, InvertedSectionScript(data.string(), line.string(), limits, fan), ui));
    const Outcome r = RunScripter({"-x", script.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    Drawn d;
    EXPECT_TRUE(d.png.load(QString::fromStdString((dir / "inv.png").string()), "PNG"));
    d.png = d.png.convertToFormat(QImage::Format_RGB32);
    d.svg = TextOf(dir / "inv.svg");
    d.grid = ParseDsaa(TextOf(dir / "inv.grd"));
    return d;
}

// A colour seen through the paling over what lies beyond the depth of investigation.
Rgb Paled(const Rgb& c) {
    const auto pale = [](int v) { return v + (255 - v) * 150 / 255; };
    return {pale(c.r), pale(c.g), pale(c.b)};
}

// Columns of points 10 m apart whose resistivity grows tenfold every 80 m from 10^(1 + 1/16)
// ohm-m: on a scale from 10 to 1000 ohm-m (16 bands, 8 a decade) every column sits in the
// middle of a band of its own.
std::vector<DataPoint> LogRampPoints() {
    std::vector<DataPoint> points;
    for (int k = 0; k <= 15; ++k) {
        for (int j = 0; j <= 6; ++j) {
            points.push_back({10.0 * k, -10.0 * j, std::pow(10.0, 1 + (k + 0.5) / 8)});
        }
    }
    return points;
}

TEST(ScripterImage, AnInvertedSectionIsColouredInOhmMetresAndPaledBelowItsDepthOfInvestigation) {
    const TempDir dir;
    const std::vector<DataPoint> points = LogRampPoints();
    // The depth of investigation falls from 30 m at the start to 50 m at the end.
    const auto doiDepth = [](double x) { return -30 - 20 * x / 150; };
    const Drawn d = DrawInverted(dir, points, {{0, -30}, {150, -50}}, {10, 1000});
    ASSERT_FALSE(d.png.isNull());
    const MapBox map = FindMap(d.png, points, 80);
    ASSERT_GT(map.x1 - map.x0, 1000);
    EXPECT_NEAR(static_cast<double>(map.x1 - map.x0) / (map.y1 - map.y0), 2.5, 0.01);

    int paled = 0;
    for (double y = -2; y >= -58; y -= 4) {
        for (int k = 0; k <= 15; ++k) {
            const double x = std::clamp(10.0 * k, 1.5, 148.5);
            const double above = y - doiDepth(x);
            if (std::fabs(above) < 2) {
                continue; // the dashed line
            }
            const QPoint at = map.Pixel(x, y);
            const Rgb got = PixelAt(d.png, at.x(), at.y());
            const Rgb band = Rainbow(k / 15.0);
            const Rgb expected = above > 0 ? band : Paled(band);
            paled += above < 0;
            EXPECT_TRUE(Near(got, expected, 4))
                << "column " << k << " at " << x << ", " << y << ": got "
                << testing::PrintToString(got) << ", expected " << testing::PrintToString(expected);
        }
    }
    EXPECT_GT(paled, 40);
    // The line itself: dark dashes along it.
    int dark = 0;
    for (double x = 5; x <= 145; x += 0.25) {
        const QPoint at = map.Pixel(x, doiDepth(x));
        const Rgb c = PixelAt(d.png, at.x(), at.y());
        dark += std::max({c.r, c.g, c.b}) < 80;
    }
    EXPECT_GT(dark, 150);

    // The grid holds log10 of the resistivity.
    EXPECT_NEAR(d.grid.zlo, 1 + 0.5 / 8, 1e-3);
    EXPECT_NEAR(d.grid.zhi, 1 + 15.5 / 8, 1e-3);
    // The colour bar: its title and values in ohm-m at round values.
    EXPECT_NE(d.svg.find("反演电阻率断面图"), std::string::npos);
    EXPECT_NE(d.svg.find("电阻率("), std::string::npos); // the SVG may split the text in runs
    EXPECT_NE(d.svg.find("Ω·"), std::string::npos);
    for (const char* label : {">10<", ">20<", ">50<", ">100<", ">200<", ">500<", ">1000<"}) {
        EXPECT_NE(d.svg.find(label), std::string::npos) << label;
    }
}

TEST(ScripterImage, ResistivitiesBeyondTheColourLimitsTakeTheEndColours) {
    const TempDir dir;
    const std::vector<DataPoint> points = LogRampPoints();
    // 30 to 300 ohm-m: the first columns lie below, the last ones above; the bar's values are
    // the round ones between.
    const Drawn d = DrawInverted(dir, points, {}, {30, 300});
    const MapBox map = FindMap(d.png, points, 80);
    ASSERT_GT(map.x1 - map.x0, 1000);
    for (const double y : {-5.0, -55.0}) {
        EXPECT_EQ(PixelAt(d.png, map.Pixel(1.5, y).x(), map.Pixel(1.5, y).y()), (Rgb{0, 0, 255}));
        EXPECT_EQ(PixelAt(d.png, map.Pixel(148.5, y).x(), map.Pixel(148.5, y).y()),
                  (Rgb{255, 0, 0}));
    }
    for (const char* label : {">50<", ">100<", ">200<"}) {
        EXPECT_NE(d.svg.find(label), std::string::npos) << label;
    }
    EXPECT_EQ(d.svg.find(">500<"), std::string::npos);
}

TEST(ScripterImage, TheInvertedFanIsPaledBeyondItsDepthOfInvestigation) {
    const TempDir dir;
    // 13 directions, 8 depths each from 2 to 40 m, 100 ohm-m throughout but 10 ohm-m at the
    // three shallowest; the depth of investigation at 20 m on every direction.
    std::vector<DataPoint> points;
    std::vector<PlanePoint> doi;
    for (int k = 0; k <= 12; ++k) {
        const double a = (12 - k) * 15 / 180.0 * 3.141592653589793;
        for (int j = 0; j < 8; ++j) {
            const double depth = 2 + 38.0 * j / 7;
            points.push_back({std::cos(a) * depth, std::sin(a) * depth, 100.0});
        }
        doi.push_back({std::cos(a) * 20, std::sin(a) * 20});
    }
    const Drawn d = DrawInverted(dir, points, doi, {10, 1000}, FanAngles{0, 180});
    const MapBox map = FindMap(d.png, points, 80);
    ASSERT_GT(map.x1 - map.x0, 600);
    // 100 ohm-m is the middle of the scale: green, paled beyond 20 m.
    const Rgb green = Rainbow(8 / 15.0);
    for (const double r : {8.0, 14.0}) {
        const QPoint at = map.Pixel(0, r);
        EXPECT_TRUE(Near(PixelAt(d.png, at.x(), at.y()), green, 4)) << r;
    }
    for (const double r : {26.0, 34.0}) {
        const QPoint at = map.Pixel(0, r);
        EXPECT_TRUE(Near(PixelAt(d.png, at.x(), at.y()), Paled(green), 4)) << r;
    }
    // Outside the fan, beyond its rim, nothing is drawn.
    const QPoint corner = map.Pixel(-38, 38);
    EXPECT_EQ(PixelAt(d.png, corner.x(), corner.y()), (Rgb{255, 255, 255}));
}

TEST(ScripterImage, AnInvertedSectionItCannotDrawIsRefusedAndNothingWritten) {
    const TempDir dir;
    FakeUi ui;
    const fs::path data = dir / "inv.dat", line = dir / "inv_doi.bln";
    const fs::path script = dir / "__tempScript.bas";
    const struct {
        const char* what;
        std::string data, doi;
        bool doiFile;
    } cases[] = {
        {"no depth-of-investigation file", "0 0 10\n5 0 20\n0 -5 30\n", "", false},
        {"a count beyond its lines", "0 0 10\n5 0 20\n0 -5 30\n", "3,0\n0,-1\n5,-2\n", true},
        {"a vertex that is no number", "0 0 10\n5 0 20\n0 -5 30\n", "2,0\n0,-1\n5,x\n", true},
        {"a resistivity of 0", "0 0 10\n5 0 0\n0 -5 30\n", "2,0\n0,-1\n5,-2\n", true},
    };
    for (const auto& c : cases) {
        fs::remove(line);
        WriteBytes(data, {c.data.begin(), c.data.end()});
        if (c.doiFile) {
            WriteBytes(line, {c.doi.begin(), c.doi.end()});
        }
        ASSERT_TRUE(WriteScript(
            script, InvertedSectionScript(data.string(), line.string(), {10, 100}), ui));
        const Outcome r = RunScripter({"-x", script.string()});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err, "") << c.what;
        for (const char* extension : {".grd", ".png", ".svg"}) {
            EXPECT_FALSE(fs::exists(dir / (std::string("inv") + extension))) << c.what;
        }
    }
}

TEST(ScripterImage, ThePngHasTwicePixelsOfTheSvgEachWay) {
    const TempDir dir;
    for (const bool triangle : {false, true}) {
        const Drawn d = DrawSection(dir, triangle ? RampPoints(true) : RoofFloorPoints());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(d.svg, m, std::regex(R"re(viewBox="0 0 (\d+) (\d+)")re")))
            << d.svg.substr(0, 400);
        std::smatch size;
        ASSERT_TRUE(std::regex_search(
            d.svg, size, std::regex(R"re(<svg width="([0-9.]+)mm" height="([0-9.]+)mm")re")))
            << d.svg.substr(0, 400);
        const int width = std::stoi(m[1]), height = std::stoi(m[2]);
        EXPECT_EQ(d.png.width(), 2 * width);
        EXPECT_EQ(d.png.height(), 2 * height);
        // At 96 points to the inch, as the SVG's size in millimetres says.
        EXPECT_NEAR(std::stod(size[1]), width * 25.4 / 96, 0.5);
        EXPECT_NEAR(std::stod(size[2]), height * 25.4 / 96, 0.5);
    }
}

// ---------------------------------------------------------------------------------------------
// The grid, node by node

// Ordinary kriging with the linear variogram g(h) = h (no nugget, isotropic, no drift), written
// out: at a place q the weights l and the multiplier m solve
//   sum_j l_j g(|p_i - p_j|) + m = g(|p_i - q|)  for every point i,   sum_j l_j = 1,
// and the estimate is sum_i l_i z_i. The matrix is the same at every place: it is factored once
// (Gaussian elimination with partial pivoting) and each place takes two triangular solves.
class PlainKriging {
public:
    explicit PlainKriging(std::vector<DataPoint> points)
        : points_(std::move(points)), size_(points_.size() + 1), lu_(size_ * size_, 1.0),
          order_(size_) {
        const size_t n = points_.size();
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                lu_[i * size_ + j] =
                    std::hypot(points_[i].x - points_[j].x, points_[i].y - points_[j].y);
            }
        }
        lu_[n * size_ + n] = 0.0;
        for (size_t i = 0; i < size_; ++i) {
            order_[i] = i;
        }
        for (size_t c = 0; c < size_; ++c) {
            size_t pivot = c;
            for (size_t r = c + 1; r < size_; ++r) {
                if (std::fabs(lu_[r * size_ + c]) > std::fabs(lu_[pivot * size_ + c])) {
                    pivot = r;
                }
            }
            if (pivot != c) {
                for (size_t k = 0; k < size_; ++k) {
                    std::swap(lu_[c * size_ + k], lu_[pivot * size_ + k]);
                }
                std::swap(order_[c], order_[pivot]);
            }
            for (size_t r = c + 1; r < size_; ++r) {
                const double f = lu_[r * size_ + c] / lu_[c * size_ + c];
                lu_[r * size_ + c] = f;
                for (size_t k = c + 1; k < size_; ++k) {
                    lu_[r * size_ + k] -= f * lu_[c * size_ + k];
                }
            }
        }
    }

    double Estimate(double x, double y) const {
        const size_t n = points_.size();
        std::vector<double> rhs(size_);
        for (size_t i = 0; i < n; ++i) {
            rhs[i] = std::hypot(points_[i].x - x, points_[i].y - y);
        }
        rhs[n] = 1.0;
        std::vector<double> w(size_);
        for (size_t r = 0; r < size_; ++r) {
            double v = rhs[order_[r]];
            for (size_t k = 0; k < r; ++k) {
                v -= lu_[r * size_ + k] * w[k];
            }
            w[r] = v;
        }
        for (size_t r = size_; r-- > 0;) {
            double v = w[r];
            for (size_t k = r + 1; k < size_; ++k) {
                v -= lu_[r * size_ + k] * w[k];
            }
            w[r] = v / lu_[r * size_ + r];
        }
        double estimate = 0.0;
        for (size_t i = 0; i < n; ++i) {
            estimate += w[i] * points_[i].z;
        }
        return estimate;
    }

private:
    std::vector<DataPoint> points_;
    size_t size_;
    std::vector<double> lu_; // L below the diagonal (ones on it), U on and above
    std::vector<size_t> order_;
};

// A section of 140 by 52 m with points anywhere in it, written with four decimals as the
// exports write them, and values from a smooth field with noise. With `corners` the four
// corners are among them, so that the hull is the whole extent.
std::vector<DataPoint> ScatteredSection(size_t count, bool corners, unsigned seed) {
    const auto written = [](double v) { return std::round(v * 1e4) / 1e4; };
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(2000.0, 2140.0), y(-52.0, 0.0), noise(-3.0, 3.0);
    std::vector<DataPoint> points;
    if (corners) {
        for (const auto& [cx, cy] : {std::pair{2000.0, -52.0}, std::pair{2140.0, -52.0},
                                     std::pair{2000.0, 0.0}, std::pair{2140.0, 0.0}}) {
            points.push_back({cx, cy, written(40 + noise(random))});
        }
    }
    while (points.size() < count) {
        const double px = written(x(random)), py = written(y(random));
        const double z = 50 + 30 * std::sin((px - 2000) / 25) * std::cos(py / 15) + noise(random);
        points.push_back({px, py, written(z)});
    }
    return points;
}

double Cross(const DataPoint& o, const DataPoint& a, double x, double y) {
    return (a.x - o.x) * (y - o.y) - (a.y - o.y) * (x - o.x);
}

TEST(ScripterGrid, EveryNodeIsTheOrdinaryKrigingOfAllThePoints) {
    struct Case {
        const char* name;
        std::vector<DataPoint> points;
    };
    const Case cases[] = {
        {"corners among the points", ScatteredSection(120, true, 3)},
        {"no corners", ScatteredSection(200, false, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path data = dir / "s.dat";
        WriteSection(data, c.points);
        FakeUi ui;
        const fs::path script = dir / "__tempScript.bas";
        ASSERT_TRUE(WriteScript(script, RoofFloorScript(data.string()), ui));
        const Outcome r = RunScripter({"-x", script.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const Dsaa g = ParseDsaa(TextOf(dir / "s.grd"));

        // The extent of the data, 100 nodes along the longer side, and on the shorter side the
        // whole number of spacings nearest the same spacing: with the corners 52 / (140 / 99)
        // = 36.77, so 37 spacings and 38 nodes.
        double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
        for (const DataPoint& p : c.points) {
            xlo = std::min(xlo, p.x);
            xhi = std::max(xhi, p.x);
            ylo = std::min(ylo, p.y);
            yhi = std::max(yhi, p.y);
        }
        ASSERT_EQ(g.nx, 100);
        ASSERT_EQ(g.ny, static_cast<int>(std::lround((yhi - ylo) / ((xhi - xlo) / 99))) + 1);
        if (c.points.size() == 120) {
            ASSERT_EQ(g.ny, 38);
        }
        EXPECT_DOUBLE_EQ(g.xlo, xlo);
        EXPECT_DOUBLE_EQ(g.xhi, xhi);
        EXPECT_DOUBLE_EQ(g.ylo, ylo);
        EXPECT_DOUBLE_EQ(g.yhi, yhi);
        ASSERT_EQ(g.z.size(), static_cast<size_t>(g.nx) * g.ny);

        // The hull of the points, counter-clockwise (gift wrapping), for the blank nodes.
        std::vector<DataPoint> hull;
        size_t start = 0;
        for (size_t i = 1; i < c.points.size(); ++i) {
            const DataPoint& p = c.points[i];
            const DataPoint& s = c.points[start];
            if (p.x < s.x || (p.x == s.x && p.y < s.y)) {
                start = i;
            }
        }
        for (size_t at = start;;) {
            hull.push_back(c.points[at]);
            size_t next = at == 0 ? 1 : 0;
            for (size_t i = 0; i < c.points.size(); ++i) {
                const double turn =
                    Cross(c.points[at], c.points[next], c.points[i].x, c.points[i].y);
                const double far =
                    std::hypot(c.points[i].x - c.points[at].x, c.points[i].y - c.points[at].y) >
                    std::hypot(c.points[next].x - c.points[at].x,
                               c.points[next].y - c.points[at].y);
                if (i != at && (turn < 0 || (turn == 0 && far))) {
                    next = i;
                }
            }
            at = next;
            if (at == start) {
                break;
            }
        }

        const PlainKriging kriging(c.points);
        const double dx = (xhi - xlo) / (g.nx - 1), dy = (yhi - ylo) / (g.ny - 1);
        int estimated = 0, blank = 0;
        double zlo = 1e300, zhi = -1e300;
        for (int j = 0; j < g.ny; ++j) {
            for (int i = 0; i < g.nx; ++i) {
                const double x = i == g.nx - 1 ? xhi : xlo + i * dx;
                const double y = j == g.ny - 1 ? yhi : ylo + j * dy;
                const double got = g.z[static_cast<size_t>(j) * g.nx + i];
                // Signed distance inside the hull: the least over its edges.
                double inside = 1e300;
                for (size_t e = 0; e < hull.size(); ++e) {
                    const DataPoint& a = hull[e];
                    const DataPoint& b = hull[(e + 1) % hull.size()];
                    inside = std::min(inside, Cross(a, b, x, y) / std::hypot(b.x - a.x, b.y - a.y));
                }
                if (inside < -1e-6) {
                    EXPECT_EQ(got, kBlankValue) << "node " << i << "," << j;
                    ++blank;
                    continue;
                }
                if (inside < 1e-6) {
                    continue; // on the outline: either is right
                }
                ASSERT_LT(got, kBlankValue) << "node " << i << "," << j;
                const double expected = kriging.Estimate(x, y);
                // The file holds ten significant digits.
                ASSERT_NEAR(got, expected, 1e-7) << "node " << i << "," << j;
                zlo = std::min(zlo, got);
                zhi = std::max(zhi, got);
                ++estimated;
            }
        }
        EXPECT_GT(estimated, g.nx * g.ny / 2);
        if (c.points.size() == 120) {
            EXPECT_EQ(blank, 0);
        } else {
            EXPECT_GT(blank, 0);
        }
    }
}

} // namespace
} // namespace orvex
