/*
 * Tests the section writers WriteRoofFloorSection and WriteAdvanceSection, the refusals that keep
 * unusable numbers and paths out of any file, the section file names, and the export run from the
 * preprocessing dialog through a fake Scripter. The writers' output is compared byte for byte with
 * text rebuilt here. RoofFloorText and AdvanceText take ComputeResistivity and ComputeDepth, map
 * resistivity onto 10..95 with Normalised, stretch the fan's ends with EqualiseEnds, and print
 * CRLF lines of three four-decimal numbers. The SectionExport fixture opens a simulated project
 * and stores a Surfer path whose folder holds the fake Scripter. It then reads the log named by
 * FAKE_SCRIPTER_LOG to see which program was run on which script.
 */
#include "sections/SectionFiles.h"

#include "FakeUi.h"
#include "RecordingChart.h"
#include "SimulatedSurvey.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "platform/Gbk.h"
#include "presenters/PreprocessPresenter.h"
#include "presenters/RawExportPresenter.h"
#include "simulation/SurveySimulator.h"
#include "surfer/SurferScripts.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;
using test::ReadBytes;
using test::RecordingChart;
using test::Snapshot;
using test::TempDir;
using test::WriteBytes;
using Values = std::vector<std::vector<float>>;

constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------------------------------------
// The section files as their layouts give them

std::string Triple(double x, double y, double z) {
    char text[128];
    // Four decimals and CRLF ends are the writers' layout, which is why rows are compared as
    // strings such as "-0.0000".
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f\r\n", x, y, z);
    return text;
}

// Resistivity mapped onto 10..95, bounds searched from the first value.
SectionTable Normalised(SectionTable r) {
    // Both bounds start from the first value, so the table and its first row must not be empty.
    double lo = r[0][0], hi = r[0][0];
    for (const auto& row : r) {
        for (double v : row) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Values spanning 2..10 give a scale of 85 / 8 = 10.625, so 2 maps to 10, 6 to 52.5 and 10 to
    // 95.
    const double scale = 85.0 / (hi - lo);
    for (auto& row : r) {
        for (double& v : row) {
            v = (v - lo) * scale + 10.0;
        }
    }
    return r;
}

// The shallower end row of the fan stretched to the deeper one's largest depth, when both
// reach beyond 1.
void EqualiseEnds(SectionTable& depth) {
    // The search starts at row[0], so each end row must hold at least one value.
    auto largest = [](const std::vector<double>& row) {
        double m = row[0];
        for (double v : row) {
            m = std::max(m, v);
        }
        return m;
    };
    const double a = largest(depth.front()), b = largest(depth.back());
    // The negation means a NaN depth, for which both comparisons are false, leaves the table
    // untouched, as does either end at or below 1.
    if (!(a > 1 && b > 1)) {
        return;
    }
    // The end with the smaller largest depth is stretched: with a = 4 and b = 8 the first row is
    // multiplied by 2; equal ends pick the last row with a factor of 1.
    std::vector<double>& row = b > a ? depth.front() : depth.back();
    const double factor = b > a ? b / a : a / b;
    for (double& v : row) {
        v *= factor;
    }
}

// x = point number x spacing, y = minus the depth, z = relative resistivity; every point, every
// gate.
std::string RoofFloorText(const std::vector<int32_t>& pointNumbers, const Values& values,
                          const std::vector<int32_t>& times, int32_t gates,
                          const SectionSettings& s) {
    const SectionTable rho = ComputeResistivity(values, times, gates, s);
    const SectionTable depth = ComputeDepth(rho, times, s.depthCoefficient);
    const SectionTable z = Normalised(rho);
    std::string text;
    for (size_t i = 0; i < pointNumbers.size(); ++i) {
        // Only the first gates columns of each point are written, even when a row holds more
        // values.
        for (int32_t j = 0; j < gates; ++j) {
            // x is the point number times the spacing, so point 7 at spacing 2.5 gives 17.5; the
            // depth is negated so that the section runs downwards.
            text += Triple(static_cast<double>(pointNumbers[i]) * s.pointSpacing, -depth[i][j],
                           z[i][j]);
        }
    }
    return text;
}

// The points laid on the selected directions in order, direction k at 180 - 15 k degrees from
// the lateral axis, each gate at the absolute depth along its direction.
std::string AdvanceText(const Values& values, const std::vector<int32_t>& times, int32_t gates,
                        const SectionSettings& s) {
    const SectionTable rho = ComputeResistivity(values, times, gates, s);
    SectionTable depth = ComputeDepth(rho, times, s.depthCoefficient);
    EqualiseEnds(depth);
    const SectionTable z = Normalised(rho);
    std::string text;
    size_t point = 0;
    // Directions are indexed 0..12 and each selected one takes the next point; the loop stops when
    // the points run out, and points beyond the last selected direction are not written.
    for (int k = 0; k < 13 && point < values.size(); ++k) {
        if (!s.angleSelected[static_cast<size_t>(k)]) {
            continue;
        }
        // The whole number (12 - k) * 15 of degrees is turned into radians: k = 0 gives 180
        // degrees, to the left; k = 6 gives 90, straight ahead; k = 12 gives 0, to the right.
        const double theta = ((12 - k) * 15 / 180.0) * kPi;
        for (int32_t j = 0; j < gates; ++j) {
            // The absolute depth keeps every point on or above the lateral axis, even with a
            // negative depth coefficient.
            const double h = std::fabs(depth[point][j]);
            text += Triple(std::cos(theta) * h, std::sin(theta) * h, z[point][j]);
        }
        ++point;
    }
    return text;
}

std::string FileText(const fs::path& p) {
    const std::vector<uint8_t> bytes = ReadBytes(p);
    return {bytes.begin(), bytes.end()};
}

// The three fields of every line of a section file, as printed.
std::vector<std::array<std::string, 3>> Fields(const std::string& text) {
    // Splits on CRLF and on the first two blanks of each line, so every line must contain two
    // blanks; a last line without CRLF ends the loop through npos.
    std::vector<std::array<std::string, 3>> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        const size_t a = line.find(' '), b = line.find(' ', a + 1);
        rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// A hand-made line

const std::vector<int32_t> kTimes = {100, 150, 230, 350, 530, 800}; // five gates and the extra
// kGates is the gate count given to the helpers and writers, so only the first five times are used
// as gates.
constexpr int32_t kGates = 5;

// Late-time decays, each point's scaled by its factor: a larger factor gives a shallower point.
Values Decays(const std::vector<double>& factors) {
    Values values;
    for (double f : factors) {
        std::vector<float> row;
        for (int32_t j = 0; j < kGates; ++j) {
            // Each value is 5000 (t / 100)^-2.5 times f: at 100 us with f = 1 it is 5000, and at
            // 150 us about 1814.
            row.push_back(static_cast<float>(5000.0 * std::pow(kTimes[j] / 100.0, -2.5) * f));
        }
        values.push_back(row);
    }
    return values;
}

// Factors that differ from point to point; point 0 lies deeper than points 4, 12 and 19.
std::vector<double> Factors(size_t count) {
    std::vector<double> f;
    for (size_t i = 0; i < count; ++i) {
        // (5 i) mod 9 gives the factors 1.0, 1.5, 1.1, 1.6 and 1.2 for points 0 to 4, and 1.0, the
        // smallest, again at points 9 and 18.
        f.push_back(1.0 + 0.1 * static_cast<double>((i * 5) % 9));
    }
    return f;
}

// The points carry only their numbers; gate values reach the writers separately through
// SectionInput.
std::unique_ptr<SurveyLine> MakeLine(int32_t lineNumber, const std::vector<int32_t>& numbers) {
    auto line = std::make_unique<SurveyLine>();
    line->lineNumber = lineNumber;
    for (int32_t n : numbers) {
        line->points.push_back(std::make_unique<SurveyPoint>());
        line->points.back()->pointNumber = n;
    }
    return line;
}

std::vector<int32_t> Numbered(size_t count) {
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < count; ++i) {
        numbers.push_back(static_cast<int32_t>(i + 1));
    }
    return numbers;
}

// ---------------------------------------------------------------------------------------------
// Roof/floor section

TEST(RoofFloorSection, EveryPointAndGateAlongTheLineDownwards) {
    struct Case {
        std::vector<int32_t> numbers;
        double spacing, depthCoefficient;
        std::vector<std::string> xs; // x of each point, as printed
    };
    // x is the point number times the spacing, so a spacing of 0 puts every point at 0, and the
    // numbers need not be in order.
    const Case cases[] = {
        {{1, 2, 5}, 5.0, 2.0, {"5.0000", "10.0000", "25.0000"}},
        {{1, 2, 5}, 0.0, 2.0, {"0.0000", "0.0000", "0.0000"}},
        {{7, 3, 12, 40}, 2.5, 1.0, {"17.5000", "7.5000", "30.0000", "100.0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xs[0] + " " + std::to_string(c.depthCoefficient));
        TempDir dir;
        const auto line = MakeLine(3, c.numbers);
        const Values values = Decays(Factors(c.numbers.size()));
        SectionSettings s;
        s.pointSpacing = c.spacing;
        s.depthCoefficient = c.depthCoefficient;
        s.sectionFile = (dir / "section.dat").string();
        // A longer file is written first, so the byte comparison would catch any of its 50000
        // bytes left after the section.
        WriteBytes(s.sectionFile, std::vector<uint8_t>(50000, 'z')); // an older, longer file
        const Result outcome = WriteRoofFloorSection({line.get(), values, kTimes, kGates}, s);
        EXPECT_EQ(outcome.code, ResultCode::Done);

        const std::string text = FileText(s.sectionFile);
        EXPECT_EQ(text, RoofFloorText(c.numbers, values, kTimes, kGates, s));
        const auto rows = Fields(text);
        ASSERT_EQ(rows.size(), c.numbers.size() * kGates);
        bool zeroDepth = false;
        for (size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r][0], c.xs[r / kGates]) << "line " << r;
            // Every depth starts with '-', including the zero left at the shallowest gate after
            // the shift, because printing -0.0 gives "-0.0000".
            EXPECT_EQ(rows[r][1][0], '-') << "line " << r << ": depths run downwards";
            zeroDepth = zeroDepth || rows[r][1] == "-0.0000";
        }
        EXPECT_TRUE(zeroDepth) << "the shallowest gate lies at -0.0000";
    }
}

TEST(RoofFloorSection, OnlyTheFirstGateCountGatesOfEachPoint) {
    TempDir dir;
    const auto line = MakeLine(1, {1, 2});
    const Values values = Decays({1.0, 1.3}); // five values per point, three used
    SectionSettings s;
    s.sectionFile = (dir / "section.dat").string();
    // The gate count of 3 is below the five values each point holds.
    ASSERT_EQ(WriteRoofFloorSection({line.get(), values, kTimes, 3}, s).code, ResultCode::Done);
    EXPECT_EQ(FileText(s.sectionFile), RoofFloorText({1, 2}, values, kTimes, 3, s));
}

// ---------------------------------------------------------------------------------------------
// Advance fan

TEST(AdvanceSection, PointsLieOnTheSelectedDirectionsFromLeftToRight) {
    struct Case {
        const char* what;
        size_t points;
        std::vector<int> degrees; // selected directions by their labels
        double depthCoefficient;
        bool reversedFactors; // the last point deeper than the first
        size_t written;
        float start, end;
    };
    // A label divided by 15 gives the direction index, so 75 selects index 5 and 90 index 6.
    const std::vector<int> all = {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180};
    // The start angle is 180 - 15 k of the first selected index and the end angle that of the last
    // selected one, whether or not a point reaches it: with 5 points on all 13 directions the end
    // is still 0, and 75 with 90 gives 105 and 90.
    const Case cases[] = {
        {"13 points on 13 directions", 13, all, 2.0, false, 13, 180.0f, 0.0f},
        {"20 points on 13 directions", 20, all, 2.0, false, 13, 180.0f, 0.0f},
        {"5 points on 13 directions", 5, all, 2.0, false, 5, 180.0f, 0.0f},
        {"first end row stretched", 13, all, 2.0, true, 13, 180.0f, 0.0f},
        {"only 75 and 90 degrees", 13, {75, 90}, 2.0, true, 2, 105.0f, 90.0f},
        {"gaps and an empty direction", 3, {0, 45, 90, 180}, 2.0, false, 3, 180.0f, 0.0f},
        {"negative depth coefficient", 13, all, -2.0, false, 13, 180.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto line = MakeLine(2, Numbered(c.points));
        std::vector<double> factors = Factors(c.points);
        if (c.reversedFactors) {
            std::reverse(factors.begin(), factors.end());
        }
        const Values values = Decays(factors);
        SectionSettings s;
        s.depthCoefficient = c.depthCoefficient;
        for (int d : c.degrees) {
            s.angleSelected[static_cast<size_t>(d / 15)] = true;
        }
        // 42 is set first so that the expectations show the writer overwrote both angles.
        s.fanStartAngle = 42.0f;
        s.fanEndAngle = 42.0f;
        s.sectionFile = (dir / "fan.dat").string();
        WriteBytes(s.sectionFile, std::vector<uint8_t>(50000, 'z'));
        const Result outcome = WriteAdvanceSection({line.get(), values, kTimes, kGates}, s);
        EXPECT_EQ(outcome.code, ResultCode::Done);
        EXPECT_EQ(s.fanStartAngle, c.start);
        EXPECT_EQ(s.fanEndAngle, c.end);

        const std::string text = FileText(s.sectionFile);
        EXPECT_EQ(text, AdvanceText(values, kTimes, kGates, s));
        const auto rows = Fields(text);
        // The points written are the fewer of the points and the selected directions: 20 points on
        // 13 directions give 13, and 3 points on 4 directions give 3.
        ASSERT_EQ(rows.size(), c.written * kGates);
        for (size_t r = 0; r < rows.size(); ++r) {
            // No y printed with a minus sign means every point lies on or ahead of the lateral
            // axis, including in the negative coefficient case.
            EXPECT_NE(rows[r][1][0], '-') << "line " << r << ": the fan points ahead";
        }
        // The first point lies on the leftmost selected direction.
        const int first = c.degrees.front();
        for (size_t r = 0; r < kGates; ++r) {
            const double x = std::stod(rows[r][0]), y = std::stod(rows[r][1]);
            // Label 0 is index 0 at 180 degrees, so x is minus the depth and y rounds to 0.0000;
            // label 90 lies at 90 degrees, so x rounds to 0.0000.
            if (first == 0) {
                EXPECT_LE(x, 0.0);
                EXPECT_EQ(rows[r][1], "0.0000");
            } else if (first == 90) {
                EXPECT_EQ(rows[r][0], "0.0000");
                EXPECT_GE(y, 0.0);
            }
        }
    }
}

TEST(AdvanceSection, ThirteenPointsMakeAHalfDiscAroundTheFace) {
    TempDir dir;
    const auto line = MakeLine(2, Numbered(13));
    const Values values = Decays(Factors(13));
    SectionSettings s;
    s.angleSelected.fill(true);
    s.sectionFile = (dir / "fan.dat").string();
    ASSERT_EQ(WriteAdvanceSection({line.get(), values, kTimes, kGates}, s).code, ResultCode::Done);
    const auto rows = Fields(FileText(s.sectionFile));
    ASSERT_EQ(rows.size(), 13u * kGates);
    for (size_t j = 0; j < kGates; ++j) {
        const auto& left = rows[j];
        // With all 13 directions, point 6 lies at 90 degrees straight ahead and point 12 at 0
        // degrees to the right.
        const auto& ahead = rows[6 * kGates + j];
        const auto& right = rows[12 * kGates + j];
        EXPECT_LE(std::stod(left[0]), 0.0);
        EXPECT_EQ(left[1], "0.0000");
        EXPECT_EQ(ahead[0], "0.0000");
        EXPECT_GE(std::stod(ahead[1]), 0.0);
        EXPECT_GE(std::stod(right[0]), 0.0);
        EXPECT_EQ(right[1], "0.0000");
    }
}

TEST(AdvanceSection, TheThirteenthOfTwentyPointsKeepsItsDepths) {
    TempDir dir;
    const auto line = MakeLine(2, Numbered(20));
    const Values values = Decays(Factors(20));
    SectionSettings s;
    s.angleSelected.fill(true);
    s.sectionFile = (dir / "fan.dat").string();
    ASSERT_EQ(WriteAdvanceSection({line.get(), values, kTimes, kGates}, s).code, ResultCode::Done);
    // The thirteenth point lies along the face to the right: x is its depth.
    const SectionTable depth =
        ComputeDepth(ComputeResistivity(values, kTimes, kGates, s), kTimes, s.depthCoefficient);
    // EqualiseEnds works on rows 0 and 19, the ends of the whole table, so row 12 is written with
    // the unstretched depth computed above.
    const auto rows = Fields(FileText(s.sectionFile));
    ASSERT_EQ(rows.size(), 13u * kGates);
    for (size_t j = 0; j < kGates; ++j) {
        char x[64];
        std::snprintf(x, sizeof x, "%.4f", depth[12][j]);
        EXPECT_EQ(rows[12 * kGates + j][0], x) << "gate " << j;
    }
}

// ---------------------------------------------------------------------------------------------
// Sections that cannot be made

TEST(SectionRefusal, NumbersThatAreNotNumbersNeverReachAFile) {
    const Values decays = {{100.0f, 10.0f, 1.0f}, {90.0f, 9.0f, 0.9f}};
    struct Case {
        const char* what;
        Values values;
        int32_t gates;
        bool advance;
        // Each case selects all 13 directions unless it names its own, writes to old.dat, and uses
        // a spacing of 5 and a coefficient of 2.
        std::vector<int> directions = {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180};
        std::string fileName = "old.dat";
        double spacing = 5.0, depthCoefficient = 2.0;
    };
    // Refused here: gate values of 0 or below and flat resistivity, in both kinds; a fan with no
    // direction or just one; a spacing or depth coefficient of 1e308 or infinity, which overflows
    // once multiplied; and a quote, line end or carriage return in the path, or a character GBK
    // cannot encode.
    const Case cases[] = {
        {"a gate value of 0", {{100.0f, 0.0f, 1.0f}, {90.0f, 9.0f, 0.9f}}, 3, false},
        {"a negative gate value", {{100.0f, 10.0f, 1.0f}, {90.0f, -9.0f, 0.9f}}, 3, false},
        {"every resistivity the same", {{100.0f}, {100.0f}}, 1, false},
        {"a gate value of 0 in the fan", {{100.0f, 0.0f, 1.0f}, {90.0f, 9.0f, 0.9f}}, 3, true},
        {"a flat fan", {{100.0f}, {100.0f}}, 1, true},
        {"no direction", decays, 3, true, {}},
        {"one direction: a single ray", decays, 3, true, {90}},
        {"a spacing that overflows", decays, 3, false, {}, "old.dat", 1e308},
        {"a spacing that is infinite", decays, 3, false, {}, "old.dat", HUGE_VAL},
        {"a depth coefficient that overflows", decays, 3, false, {}, "old.dat", 5.0, 1e308},
        {"an infinite depth coefficient in the fan",
         decays,
         3,
         true,
         {0, 90},
         "old.dat",
         5.0,
         HUGE_VAL},
        {"a quote in the path", decays, 3, false, {}, "a\"b.dat"},
        {"a line end in the path", decays, 3, true, {0, 90}, "a\nInFile = b.dat"},
        {"a carriage return in the path", decays, 3, false, {}, "a\rb.dat"},
        {"a character GBK cannot encode", decays, 3, false, {}, "测线\xF0\x9F\x99\x82.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto line = MakeLine(1, {1, 2});
        SectionSettings s;
        for (int d : c.directions) {
            s.angleSelected[static_cast<size_t>(d / 15)] = true;
        }
        s.pointSpacing = c.spacing;
        s.depthCoefficient = c.depthCoefficient;
        s.fanStartAngle = 42.0f;
        s.fanEndAngle = 43.0f;
        s.sectionFile = (dir / c.fileName).string();
        // "old" is written first, so the checks show that the refusal left the existing file as it
        // was.
        WriteBytes(s.sectionFile, {'o', 'l', 'd'});
        const SectionInput input{line.get(), c.values, kTimes, c.gates};
        const Result outcome =
            c.advance ? WriteAdvanceSection(input, s) : WriteRoofFloorSection(input, s);
        EXPECT_EQ(outcome.code, ResultCode::Refused);
        EXPECT_FALSE(outcome.detail.empty());
        EXPECT_EQ(FileText(s.sectionFile), "old");
        // A single entry in the folder means no script or other file appeared beside the old one.
        EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
        // A refusal must also leave the fan angles at 42 and 43.
        EXPECT_EQ(s.fanStartAngle, 42.0f);
        EXPECT_EQ(s.fanEndAngle, 43.0f);
    }
}

TEST(SectionRefusal, APathTheScriptCannotHoldIsNamedInTheMessage) {
    TempDir dir;
    const auto line = MakeLine(1, {1, 2});
    SectionSettings s;
    s.sectionFile = (dir / "x\"y.dat").string();
    const Result outcome =
        WriteRoofFloorSection({line.get(), Decays({1.0, 1.4}), kTimes, kGates}, s);
    EXPECT_EQ(outcome.code, ResultCode::Refused);
    // The refusal detail names the full path that holds the quote.
    EXPECT_NE(outcome.detail.find(s.sectionFile), std::string::npos) << outcome.detail;
    // An empty result means ScriptPathProblem accepts blanks, Chinese characters and $, `, ; and '
    // in a path.
    EXPECT_EQ(ScriptPathProblem((dir / "地质 测线 $`;'.dat").string()), "");
}

TEST(SectionRefusal, AFileThatCannotBeCreatedIsNamed) {
    TempDir dir;
    const auto line = MakeLine(1, {1, 2});
    const Values values = Decays({1.0, 1.4});
    SectionSettings s;
    s.angleSelected.fill(true);
    s.sectionFile = (dir / "missing folder" / "x.dat").string();
    for (bool advance : {false, true}) {
        const SectionInput input{line.get(), values, kTimes, kGates};
        const Result outcome =
            advance ? WriteAdvanceSection(input, s) : WriteRoofFloorSection(input, s);
        // A folder that does not exist fails rather than being refused, and the detail is exactly
        // the section path.
        EXPECT_EQ(outcome.code, ResultCode::Failed) << advance;
        EXPECT_EQ(outcome.detail, s.sectionFile) << advance;
    }
    // The writers do not create the missing folder.
    EXPECT_FALSE(fs::exists(dir / "missing folder"));
}

// ---------------------------------------------------------------------------------------------
// File names

TEST(SectionFileNames, FollowLineAndGates) {
    // The line number is padded to four digits, so 3 becomes 0003 while 12345 keeps all five; the
    // two gate numbers follow the section kind.
    EXPECT_EQ(RoofFloorFileName("proj", 3, 20, 5000), "proj_线0003_顶底板_20_5000.dat");
    EXPECT_EQ(AdvanceFileName("proj", 2, 20, 5000), "proj_线0002_超前探_20_5000.dat");
    EXPECT_EQ(RoofFloorFileName("测区 A", 12345, 1, 2), "测区 A_线12345_顶底板_1_2.dat");
    EXPECT_EQ(BoundaryFileName("/data/proj_线0002_超前探_20_5000.dat"),
              "/data/proj_线0002_超前探_20_5000.bln");
    EXPECT_EQ(BoundaryFileName("/data/a.b.dat"), "/data/a.b.bln");
    // BoundaryFileName swaps the last extension for ".bln", and here a path with no "." gives
    // ".bln" alone.
    EXPECT_EQ(BoundaryFileName("/data/noextension"), ".bln");
}

// ---------------------------------------------------------------------------------------------
// The exports of the preprocessing dialog

class FakeView : public PreprocessView {
public:
    // Backs the gate fields; at throws for a field outside 0..2.
    std::array<std::string, 3> fields;
    void SetLineItems(const std::vector<std::string>&, int) override {}
    void SetPointItems(const std::string&, const std::vector<std::string>&, int) override {}
    void SelectPointItem(int) override {}
    void SetGateListItems(const std::vector<std::string>&) override {}
    std::string GateFieldText(Field field) const override { return fields.at(field); }
    void SetGateFieldText(Field field, const std::string& text) override {
        fields.at(field) = text;
    }
    void SetUpperAxisText(const std::string&) override {}
    void SetGateActionsEnabled(bool) override {}
};

// The export dialogs: answer with the settings given (the data file as it was put in), or
// cancel when there are none.
class FakeSectionDialogs : public SectionDialogs {
public:
    std::optional<SectionSettings> answer;
    // Every question is recorded with the file names it carried, so a test can tell whether the
    // export dialog was reached.
    std::vector<std::string> asked; // "roof:<file>" or "advance:<file>|<boundary>"
    std::vector<std::string> shown; // pictures shown

    std::optional<SectionSettings> AskRoofFloor(const std::string& dataFile) override {
        asked.push_back("roof:" + dataFile);
        return Answer(dataFile);
    }
    std::optional<SectionSettings> AskAdvance(const std::string& dataFile,
                                              const std::string& boundaryFile) override {
        asked.push_back("advance:" + dataFile + "|" + boundaryFile);
        return Answer(dataFile);
    }
    void ShowImage(const std::string& path) override { shown.push_back(path); }

private:
    // With no answer the dialog cancels; otherwise the answer is copied and its sectionFile is set
    // to the file the presenter chose.
    std::optional<SectionSettings> Answer(const std::string& dataFile) const {
        if (!answer) {
            return std::nullopt;
        }
        SectionSettings s = *answer;
        s.sectionFile = dataFile;
        return s;
    }
};

// A simulated project (lines 1 and 2, points 3, 5, 7, 9, 11) in a folder with a blank and Chinese
// characters, the dialog on it, and a Surfer installation holding the fake Scripter, stored in
// the settings file of the program's folder.
class SectionExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The project folder name holds a blank and Chinese characters, so default names and the
        // script path are checked with them.
        projectFolder = dir / "测区 A";
        fs::create_directories(projectFolder);
        ASSERT_EQ(test::WriteTwoLineSurvey(projectFolder / "proj.prj"), "");
        ASSERT_EQ(doc.OpenProjectFile(projectFolder / "proj.prj"), JobResult::Done);

        // The Surfer folder name holds quotes, $HOME, backticks, a semicolon and Chinese
        // characters; ExpectedLog requires the Scripter path to arrive unchanged.
        surferFolder = dir / "Surfer \"12\" $HOME `id`; 软件";
        fs::create_directories(surferFolder / "Scripter");
        // The file named Surfer is the path stored in the settings, and the fake Scripter is
        // copied into the Scripter folder beside it.
        WriteBytes(surferFolder / "Surfer", {'s'});
        fs::copy_file(FAKE_SCRIPTER, surferFolder / "Scripter" / "Scripter");
        fs::create_directories(programFolder);
        // The settings in programFolder name the Surfer file; Open checks that the dialog takes
        // this path rather than the starting value of programSurferPath.
        ASSERT_TRUE(SaveSettings(programFolder, AppSettings{}, (surferFolder / "Surfer").string()));
        log = dir / "scripter.log";
        // Overwrites any earlier value; TearDown removes it so later tests do not log into this
        // folder.
        setenv("FAKE_SCRIPTER_LOG", log.c_str(), 1);
    }
    void TearDown() override { unsetenv("FAKE_SCRIPTER_LOG"); }

    void Open(GateSettings settings) {
        dialog = std::make_unique<PreprocessPresenter>(doc, ui, view, upper, lower, settings,
                                                       doc.sampleInterval);
        // SetSurfer comes before Start, and Start must leave no message and set surferPath to the
        // Surfer file from the settings.
        dialog->SetSurfer(programFolder, &programSurferPath);
        dialog->Start();
        ASSERT_TRUE(ui.messages.empty());
        ASSERT_EQ(dialog->surferPath, (surferFolder / "Surfer").string());
    }
    // Drags gate `gate` of the current point to `value` on the upper chart.
    void Drag(int gate, double value) {
        // The fake chart answers the given gate index and value for any pixel; the down, move and
        // up sequence, with manual edit on, is what makes the presenter change the value.
        dialog->SetManualEdit(true);
        upper.pointAtPixel = gate;
        upper.pixelValue = value;
        upper.listener->OnChartMouseDown(1, 100, 50);
        upper.listener->OnChartMouseMove(100, 60);
        upper.listener->OnChartMouseUp(1, 100, 60);
    }
    std::vector<int32_t> PointNumbers() const {
        std::vector<int32_t> numbers;
        for (const auto& p : dialog->currentLine()->points) {
            numbers.push_back(p->pointNumber);
        }
        return numbers;
    }
    fs::path Script() const { return projectFolder / "__tempScript.bas"; }
    std::vector<std::string> ScripterLog() const {
        std::vector<std::string> lines;
        const std::string text = FileText(log);
        // Splits on '\n'; a final line end adds no empty entry because the loop stops at the end
        // of the text.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    std::vector<std::string> ExpectedLog() const {
        // The lines expected in the log are the canonical path of the Scripter folder, "-x" and
        // the script path.
        return {fs::canonical(surferFolder / "Scripter").string(), "-x", Script().string()};
    }
    std::string GbkText(const std::string& utf8) const { return Utf8ToGbk(utf8); }

    TempDir dir;
    fs::path projectFolder, surferFolder, log;
    fs::path programFolder = dir / "program";
    std::string programSurferPath = "/before/Surfer";
    FakeUi ui;
    ProjectDocument doc{ui};
    FakeView view;
    RecordingChart upper, lower;
    FakeSectionDialogs dialogs;
    std::unique_ptr<PreprocessPresenter> dialog;
};

// 100 and 10000 appear in the default file names as the gate range, and count, 12, is the gate
// count given to the reference text.
const GateSettings kSettings{100, 10000, 12};

TEST_F(SectionExport, RoofFloorWritesTheEditedLineRunsScripterOnItsScript) {
    Open(kSettings);
    // Gate 3 of the first point is dragged to 2.5 times its value, so the file can match only if
    // the export uses the edited values.
    Drag(3, 2.5 * dialog->gateValues()[0][3]);
    ASSERT_NE(dialog->gateValues(), dialog->computedGateValues());
    const std::string file = (projectFolder / "out section.dat").string();
    // Each queued file answers one save-file request.
    ui.files.push_back(file);
    dialogs.answer = SectionSettings{};
    dialogs.answer->pointSpacing = 2.0;

    EXPECT_TRUE(dialog->ExportRoofFloor(dialogs));
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "保存数据");
    EXPECT_EQ(ui.fileRequests[0].initialName,
              (projectFolder / "proj_线0001_顶底板_100_10000.dat").string());
    EXPECT_EQ(ui.fileRequests[0].defaultExtension, "dat");
    EXPECT_EQ(ui.fileRequests[0].filter, "dat Files (*.dat);;All Files (*)");
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"roof:" + file});

    SectionSettings used = *dialogs.answer;
    // The reference is built from the edited gate values and the settings the fake dialog
    // returned, which carry the spacing of 2.
    EXPECT_EQ(FileText(file), RoofFloorText(PointNumbers(), dialog->gateValues(),
                                            dialog->gateTimes(), kSettings.count, used));
    // The script is the GBK form of RoofFloorScript for the chosen file.
    EXPECT_EQ(FileText(Script()), GbkText(RoofFloorScript(file)));
    EXPECT_EQ(ScripterLog(), ExpectedLog());
    EXPECT_TRUE(ui.messages.empty());
    // After the run, the caller's Surfer path holds the one found in the settings.
    EXPECT_EQ(programSurferPath, (surferFolder / "Surfer").string());

    // Closing the dialog takes the script away and leaves the section.
    dialog->Close();
    EXPECT_FALSE(fs::exists(Script()));
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(SectionExport, AFailedDrawingIsReportedWithItsReasonAndNoPictureIsShown) {
    Open(kSettings);
    const std::string file = (projectFolder / "roof.dat").string();
    // A picture left from an earlier run must be removed, so it cannot be shown as the result of
    // the failed drawing.
    WriteBytes(projectFolder / "roof.png", {'o', 'l', 'd'}); // from an earlier run
    ui.files.push_back(file);
    dialogs.answer = SectionSettings{};
    // FAKE_SCRIPTER_FAIL makes the fake fail with this text, which must reach the one message
    // shown; it is unset at once so that later exports succeed.
    setenv("FAKE_SCRIPTER_FAIL", "Scripter: 数据点都在一条直线上", 1);
    dialog->ExportRoofFloor(dialogs);
    unsetenv("FAKE_SCRIPTER_FAIL");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(fs::exists(projectFolder / "roof.png"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("数据点都在一条直线上"), std::string::npos);
}

TEST_F(SectionExport, AdvanceWritesTheFanOfTheLineShown) {
    Open(kSettings);
    // Index 1 selects the second line, number 2, as checked below.
    dialog->SelectLine(1);
    const std::string file = (projectFolder / "fan.dat").string();
    ui.files.push_back(file);
    dialogs.answer = SectionSettings{};
    dialogs.answer->angleSelected.fill(true);
    // With index 0 off, index 1 is the first selected, which gives a start angle of 165 and an end
    // of 0 in the script.
    dialogs.answer->angleSelected[0] = false; // the first point goes to 15 degrees

    EXPECT_TRUE(dialog->ExportAdvance(dialogs));
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "保存数据");
    EXPECT_EQ(ui.fileRequests[0].initialName,
              (projectFolder / "proj_线0002_超前探_100_10000.dat").string());
    // The boundary file offered is the chosen data file with ".bln" in place of ".dat".
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"advance:" + file + "|" +
                                                      (projectFolder / "fan.bln").string()});

    EXPECT_EQ(dialog->currentLine()->lineNumber, 2);
    EXPECT_EQ(FileText(file), AdvanceText(dialog->gateValues(), dialog->gateTimes(),
                                          kSettings.count, *dialogs.answer));
    EXPECT_EQ(FileText(Script()), GbkText(AdvanceScript(file, 165.0f, 0.0f)));
    EXPECT_EQ(ScripterLog(), ExpectedLog());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SectionExport, CancelInEitherDialogWritesAndRunsNothing) {
    Open(kSettings);
    const auto before = Snapshot(dir.path());
    for (bool advance : {false, true}) {
        // When atSaveFile is set, no file is queued, so the save-file request yields none and the
        // export dialog is never asked; otherwise a file is queued and the reset answer cancels
        // the export dialog.
        for (bool atSaveFile : {true, false}) {
            SCOPED_TRACE(std::string(advance ? "advance" : "roof/floor") +
                         (atSaveFile ? ", save-file dialog" : ", export dialog"));
            dialogs.asked.clear();
            dialogs.answer.reset();
            if (!atSaveFile) {
                ui.files.push_back((projectFolder / "x.dat").string());
            }
            EXPECT_FALSE(advance ? dialog->ExportAdvance(dialogs)
                                 : dialog->ExportRoofFloor(dialogs));
            EXPECT_EQ(dialogs.asked.size(), atSaveFile ? 0u : 1u);
            // Neither kind of cancel may add or change anything in the folder or show a message.
            EXPECT_EQ(Snapshot(dir.path()), before);
            EXPECT_TRUE(ui.messages.empty());
        }
    }
    EXPECT_EQ(programSurferPath, (surferFolder / "Surfer").string());
}

TEST_F(SectionExport, ARefusedSectionWritesAndRunsNothing) {
    Open(kSettings);
    const auto before = Snapshot(dir.path());
    // A fan without a direction.
    ui.files.push_back((projectFolder / "fan.dat").string());
    // Default settings select no direction, so the fan is refused before anything is written.
    dialogs.answer = SectionSettings{};
    EXPECT_FALSE(dialog->ExportAdvance(dialogs));
    // A gate dragged down to 0.
    Drag(2, 0.0);
    // The gate dragged to 0 makes the roof/floor section refused as well.
    ui.files.push_back((projectFolder / "roof.dat").string());
    EXPECT_FALSE(dialog->ExportRoofFloor(dialogs));

    EXPECT_EQ(Snapshot(dir.path()), before);
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages) {
        EXPECT_FALSE(m.text.empty());
        EXPECT_EQ(m.caption, "数据预处理");
        EXPECT_EQ(m.buttons, MessageButtons::Ok);
    }
}

TEST_F(SectionExport, ASectionFileThatCannotBeCreatedStillGetsItsScriptAndRun) {
    Open(kSettings);
    const std::string file = (projectFolder / "missing" / "roof.dat").string();
    ui.files.push_back(file);
    dialogs.answer = SectionSettings{};
    // The missing folder makes the section fail with its message, yet the script is still written
    // and Scripter is run on it.
    EXPECT_FALSE(dialog->ExportRoofFloor(dialogs));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "生成文件失败");
    EXPECT_EQ(ui.messages[0].caption, "数据预处理");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(FileText(Script()), GbkText(RoofFloorScript(file)));
    EXPECT_EQ(ScripterLog(), ExpectedLog());
}

TEST_F(SectionExport, TheDefaultNameCarriesTheGateEndAsTyped) {
    // The curves end at 18990 us; the export takes the fields as they stand.
    Open({100, 30000, 12});
    // nullopt cancels at the save-file request, so the name it offered is all that is checked.
    ui.files.push_back(std::nullopt);
    dialog->ExportRoofFloor(dialogs);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].initialName,
              (projectFolder / "proj_线0001_顶底板_100_30000.dat").string());
}

// A script that cannot be written is reported, and nothing is run: an older script left in its
// place would draw another section. Hand-edited gate values that cannot be kept are reported.
TEST_F(SectionExport, WhatCannotBeWrittenIsReportedAndNothingOlderIsUsed) {
    // A folder at the script's path makes writing the script fail; the absence of a log shows
    // Scripter was not started.
    fs::create_directories(Script()); // a folder in the script's place
    Open(kSettings);
    Drag(2, 2.0 * dialog->gateValues()[0][2]);
    ui.files.push_back((projectFolder / "roof.dat").string());
    dialogs.answer = SectionSettings{};
    EXPECT_FALSE(dialog->ExportRoofFloor(dialogs));
    ASSERT_EQ(ui.MessageTexts(), std::vector<std::string>{"生成脚本文件错误"});
    EXPECT_FALSE(fs::exists(log));

    // A folder at the gate cache's path makes saving the hand-edited values on Close fail, and the
    // message names that path.
    const fs::path cache = projectFolder / "proj" / "_L0001.ht";
    fs::create_directories(cache); // a folder in the gate cache's place
    dialog->Close();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "无法保存手工修改的时间道数据：\n" + cache.string());
    EXPECT_EQ(ui.messages[1].caption, "数据预处理");
}

// After Save As, everything the program writes for the project follows its new name: the gate
// cache, the temporary script, the default names of the section and raw exports.
TEST_F(SectionExport, AfterSaveAsEveryFileFollowsTheNewName) {
    const fs::path other = dir / "elsewhere";
    fs::create_directories(other);
    // The project is saved as copy.prj in another folder before the dialog opens.
    ASSERT_EQ(doc.SaveProjectAsFile(other / "copy.prj"), JobResult::Done);
    const auto oldFolder = Snapshot(projectFolder);

    Open(kSettings);
    Drag(2, 2.0 * dialog->gateValues()[0][2]);
    const std::string file = (other / "copy_线0001_顶底板_100_10000.dat").string();
    ui.files.push_back(file);
    dialogs.answer = SectionSettings{};
    EXPECT_TRUE(dialog->ExportRoofFloor(dialogs));
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].initialName, file);
    EXPECT_TRUE(fs::exists(other / "__tempScript.bas"));
    // Scripter was given the script beside the new project.
    EXPECT_EQ(ScripterLog().back(), (other / "__tempScript.bas").string());
    dialog->Close();
    // The gate cache goes to a folder named after the new project, and Close removes the new
    // script.
    EXPECT_TRUE(fs::exists(other / "copy" / "_L0001.ht"));
    EXPECT_FALSE(fs::exists(other / "__tempScript.bas"));

    struct : RawExportView {
        std::string FieldText(int) const override { return {}; }
        void SetFieldText(int, const std::string&) override {}
        void SetFileText(const std::string&) override {}
        void SetProgress(int) override {}
        void SetResultText(const std::string&) override {}
    } raw;
    // The raw export's default name is built from the document's new location.
    RawExportPresenter rawDialog(ui, raw, doc.store, 0, 5000, doc.Location());
    EXPECT_EQ(rawDialog.rawFile, (other / "copy_线0001_原始数据_0_5000.csv").string());

    // The old project folder must gain nothing.
    EXPECT_EQ(Snapshot(projectFolder), oldFolder); // nothing new beside the old project
}

} // namespace
} // namespace orvex
