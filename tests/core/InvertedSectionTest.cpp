// The files an inverted line is drawn from: the section in the fan, the depth-of-investigation
// line, the colour limits and the names.
#include "TempDir.h"
#include "inversion/LineInversion.h"
#include "sections/SectionFiles.h"
#include "services/Messages.h"
#include "surfer/BoundaryLine.h"
#include "surfer/SurferScripts.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;

constexpr double kPi = 3.141592653589793;

std::string TextOf(const fs::path& p) {
    const std::vector<uint8_t> bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

// Four layers (tops 0, 2, 6, 14 m: middles 1, 4 and 10 m, the last taken at 22 m); three points,
// the middle one without a model.
LineInversion ThreePoints() {
    LineInversion inversion;
    inversion.pointNumbers = {4, 5, 6};
    inversion.inverted.depths.tops = {0, 2, 6, 14};
    InvertedPoint first, second, third;
    for (double rho : {10.0, 100.0, 1000.0, 50.0}) {
        first.logResistivity.push_back(std::log(rho));
        third.logResistivity.push_back(std::log(2 * rho));
    }
    first.doi = 9.0;
    third.doi = 12.5;
    inversion.inverted.points = {first, second, third};
    return inversion;
}

std::string Row(const char* format, double x, double y, double z = 0.0) {
    char text[128];
    std::snprintf(text, sizeof text, format, x, y, z);
    return text;
}

TEST(InvertedSection, TheDepthOfInvestigationLineIsABoundaryFileOfThePointsWithAModel) {
    const TempDir dir;
    const fs::path file = dir / "doi.bln";
    ASSERT_EQ(WriteDepthOfInvestigationLine(file.string(), ThreePoints(), 5.0).code,
              ResultCode::Done);
    // Each point at its number x 5 m, where the relative section and WriteInvertedSection put it.
    EXPECT_EQ(TextOf(file), "2,0\r\n20.0000,-9.0000\r\n30.0000,-12.5000\r\n");

    LineInversion none = ThreePoints();
    none.inverted.points = {InvertedPoint{}};
    const fs::path empty = dir / "none.bln";
    EXPECT_EQ(WriteDepthOfInvestigationLine(empty.string(), none, 5.0).code, ResultCode::Refused);
    EXPECT_FALSE(fs::exists(empty));
}

// The renderer reads the line back as it was written; anything else is refused.
TEST(InvertedSection, TheDepthOfInvestigationLineReadsBackAndNothingElseDoes) {
    const TempDir dir;
    const fs::path file = dir / "doi.bln";
    ASSERT_EQ(WriteDepthOfInvestigationLine(file.string(), ThreePoints(), 5.0).code,
              ResultCode::Done);
    EXPECT_EQ(ReadBoundaryLine(file), (BoundaryLine{{20.0, -9.0}, {30.0, -12.5}}));
    EXPECT_EQ(ParseBoundaryLine("2\n1,2\n 3 , +4 \n"), (BoundaryLine{{1, 2}, {3, 4}}));
    EXPECT_EQ(ParseBoundaryLine(""), BoundaryLine{});
    for (const char* bad : {"x\n", "-1\n", "1.5\n1,2\n", "3,0\n1,2\n", "1\n1 2\n", "1\n1,y\n",
                            "1\n1,nan\n", "1\n1,1e999\n"}) {
        EXPECT_FALSE(ParseBoundaryLine(bad)) << bad;
    }
    EXPECT_FALSE(ReadBoundaryLine(dir / "none.bln"));
}

// The fan's directions are labelled 15k degrees and point 180 - 15k degrees from the face's
// right-hand side.
TEST(InvertedSection, TheFanTakesTheNextPointOnEachSelectedDirection) {
    const TempDir dir;
    const fs::path file = dir / "fan.dat", doi = dir / "fan.bln";
    SectionSettings settings;
    for (int k : {2, 6, 12, 11}) { // 30, 90, 180 and 165 degrees
        settings.angleSelected[static_cast<size_t>(k)] = true;
    }
    const LineInversion inversion = ThreePoints();
    ASSERT_EQ(WriteInvertedFanSection(file.string(), inversion, settings).code, ResultCode::Done);
    // The script's angles: the first and last selected directions, from the right-hand side.
    EXPECT_EQ(settings.fanStartAngle, 150.0f);
    EXPECT_EQ(settings.fanEndAngle, 0.0f);
    ASSERT_EQ(WriteFanDepthOfInvestigationLine(doi.string(), inversion, settings).code,
              ResultCode::Done);

    // 30 degrees takes the first point, 90 the second (no model), 165 the third; 180 none.
    std::string rows;
    const double middles[] = {1, 4, 10, 22};
    for (size_t j = 0; j < 4; ++j) {
        const double a = 150 * kPi / 180;
        rows += Row("%.4f %.4f %.6g\r\n", std::cos(a) * middles[j], std::sin(a) * middles[j],
                    std::exp(inversion.inverted.points[0].logResistivity[j]));
    }
    for (size_t j = 0; j < 4; ++j) {
        const double a = 15 * kPi / 180;
        rows += Row("%.4f %.4f %.6g\r\n", std::cos(a) * middles[j], std::sin(a) * middles[j],
                    std::exp(inversion.inverted.points[2].logResistivity[j]));
    }
    EXPECT_EQ(TextOf(file), rows);
    EXPECT_NE(rows.find(" 2000\r\n"), std::string::npos); // ohm-m as they are
    EXPECT_EQ(
        TextOf(doi),
        "2,0\r\n" +
            Row("%.4f,%.4f\r\n", 9 * std::cos(150 * kPi / 180), 9 * std::sin(150 * kPi / 180)) +
            Row("%.4f,%.4f\r\n", 12.5 * std::cos(15 * kPi / 180), 12.5 * std::sin(15 * kPi / 180)));
}

TEST(InvertedSection, AFanOfFewerThanTwoModelledDirectionsIsRefusedAndNothingWritten) {
    const TempDir dir;
    const fs::path file = dir / "fan.dat";
    struct Case {
        std::vector<int> directions;
        const char* message;
    };
    const Case cases[] = {
        {{}, text::kNoDirection},
        {{6}, text::kOneDirection},
        {{0, 6}, text::kOneDirection}, // the second direction takes the point without a model
    };
    for (const Case& c : cases) {
        SectionSettings settings;
        for (int k : c.directions) {
            settings.angleSelected[static_cast<size_t>(k)] = true;
        }
        const Result r = WriteInvertedFanSection(file.string(), ThreePoints(), settings);
        EXPECT_EQ(r.code, ResultCode::Refused) << c.directions.size();
        EXPECT_EQ(r.detail, c.message);
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(InvertedSection, ColourLimitsAreThe3rdAnd97thPercentilesOfTheResistivities) {
    LineInversion inversion = ThreePoints();
    // 1..101 ohm-m over two points: the 3rd percentile lies at the 4th value, the 97th at the
    // 98th; the point without a model adds nothing.
    InvertedPoint a, b;
    for (int v = 1; v <= 101; ++v) {
        (v % 2 ? a : b).logResistivity.push_back(std::log(v));
    }
    inversion.inverted.points = {a, InvertedPoint{}, b};
    auto limits = InvertedColourLimits(inversion);
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->min, 4.0, 1e-9);
    EXPECT_NEAR(limits->max, 98.0, 1e-9);

    // Between values, linear: 1..10 puts the 3rd percentile at 1.27 and the 97th at 9.73.
    InvertedPoint ten;
    for (int v = 1; v <= 10; ++v) {
        ten.logResistivity.push_back(std::log(v));
    }
    inversion.inverted.points = {ten};
    limits = InvertedColourLimits(inversion);
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->min, 1.27, 1e-9);
    EXPECT_NEAR(limits->max, 9.73, 1e-9);

    // One resistivity everywhere: a factor of 2 either side.
    InvertedPoint flat;
    flat.logResistivity.assign(5, std::log(40.0));
    inversion.inverted.points = {flat, flat};
    limits = InvertedColourLimits(inversion);
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->min, 20.0, 1e-9);
    EXPECT_NEAR(limits->max, 80.0, 1e-9);

    inversion.inverted.points = {InvertedPoint{}};
    EXPECT_FALSE(InvertedColourLimits(inversion));
}

TEST(InvertedSection, TheFilesOfADrawingAndTheScriptThatDrawsThem) {
    const TempDir dir;
    const LineInversion inversion = ThreePoints();
    const std::string line = (dir / "l.dat").string();
    InvertedSectionFiles files = WriteInvertedSectionFiles(line, inversion, 5.0, nullptr);
    ASSERT_EQ(files.result.code, ResultCode::Done) << files.result.detail;
    EXPECT_EQ(files.doiFile, (dir / "l_doi.bln").string());
    EXPECT_EQ(TextOf(files.doiFile), "2,0\r\n20.0000,-9.0000\r\n30.0000,-12.5000\r\n");
    // x is the point's number x 5 m, y the layer's middle negated, z in ohm-m; the point
    // without a model is left out.
    EXPECT_EQ(TextOf(line), "20.0000 -1.0000 10\r\n20.0000 -4.0000 100\r\n"
                            "20.0000 -10.0000 1000\r\n20.0000 -22.0000 50\r\n"
                            "30.0000 -1.0000 20\r\n30.0000 -4.0000 200\r\n"
                            "30.0000 -10.0000 2000\r\n30.0000 -22.0000 100\r\n");
    EXPECT_EQ(files.scriptText,
              InvertedSectionScript(line, files.doiFile, *InvertedColourLimits(inversion)));

    SectionSettings fan;
    fan.angleSelected[3] = fan.angleSelected[9] = fan.angleSelected[11] = true;
    const std::string fanFile = (dir / "f.dat").string();
    files = WriteInvertedSectionFiles(fanFile, inversion, 5.0, &fan, ColourLimits{5, 500});
    ASSERT_EQ(files.result.code, ResultCode::Done) << files.result.detail;
    EXPECT_EQ(files.scriptText,
              InvertedSectionScript(fanFile, files.doiFile, {5, 500}, FanAngles{135, 15}));

    // Refused before anything is written.
    LineInversion none = ThreePoints();
    none.inverted.points = {InvertedPoint{}, InvertedPoint{}};
    const struct {
        std::string file;
        const LineInversion& inversion;
        std::optional<ColourLimits> limits;
        std::string message;
    } refused[] = {
        {(dir / "a\"b.dat").string(), inversion, std::nullopt,
         text::kScriptPathRefused + (dir / "a\"b.dat").string()},
        {(dir / "r.dat").string(), inversion, ColourLimits{0, 10}, text::kColourLimitsNotPositive},
        {(dir / "r.dat").string(), inversion, ColourLimits{10, 10}, text::kColourLimitsOrder},
        {(dir / "r.dat").string(), none, std::nullopt, text::kNoInvertedModel},
    };
    const auto before = test::Snapshot(dir.path());
    for (const auto& c : refused) {
        files = WriteInvertedSectionFiles(c.file, c.inversion, 5.0, nullptr, c.limits);
        EXPECT_EQ(files.result.code, ResultCode::Refused) << c.message;
        EXPECT_EQ(files.result.detail, c.message);
        EXPECT_EQ(files.scriptText, "");
        EXPECT_EQ(test::Snapshot(dir.path()), before) << c.message;
    }
}

TEST(InvertedSection, FileNames) {
    EXPECT_EQ(InvertedFileName("/p/矿井", 3, 20, 5000), "/p/矿井_线0003_反演_20_5000.dat");
    EXPECT_EQ(InvertedFanFileName("矿井", 12, 10, 1500), "矿井_线0012_超前探反演_10_1500.dat");
    const std::pair<const char*, const char*> doi[] = {
        {"/d/s.dat", "/d/s_doi.bln"},
        {"/d/a.b.dat", "/d/a.b_doi.bln"},
        {"/d.x/noextension", "/d.x/noextension_doi.bln"}, // the dot is a folder's
        {"/d/.hidden", "/d/.hidden_doi.bln"},
        {"s", "s_doi.bln"},
    };
    for (const auto& [data, expected] : doi) {
        EXPECT_EQ(DepthOfInvestigationFileName(data), expected);
    }
}

} // namespace
} // namespace orvex
