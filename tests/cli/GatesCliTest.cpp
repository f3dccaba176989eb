// orvex-cli gates: the gate values of a line as the preprocessing dialog opens it, as CSV, from
// the real binary. Expected values come from the core library on the same simulated project;
// gate caches are laid out byte by byte.
#include "Bytes.h"
#include "CliRunner.h"
#include "FakeUi.h"
#include "TempDir.h"
#include "document/ProjectDocument.h"
#include "gates/TimeGates.h"
#include "services/Messages.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliRun;
using test::FakeUi;
using test::Snapshot;
using test::TempDir;
using test::WriteBytes;
using Values = std::vector<std::vector<float>>;

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Lines 1, 2 and 3 of points 1 to 4, two measurements each, 1200 samples from zero index 100
// at 10 us, so that the curves end at 10990 us. Point 3 of line 1 has no measurements and so no
// curve; no point of line 3 has one.
class CliGates : public ::testing::Test {
protected:
    static constexpr int32_t kCurveEnd = 10990;

    void SetUp() override {
        SimulationOptions o;
        o.lineCount = 3;
        o.pointsPerLine = 4;
        o.measurements = 2;
        o.recordLength = 1200;
        SurveyStore simulated;
        SimulateSurvey(o, simulated);
        simulated.lines[0]->points[2]->measurements.clear();
        for (auto& point : simulated.lines[2]->points) {
            point->measurements.clear();
        }
        ASSERT_EQ(WriteSimulatedProject(Project(), simulated, o), "");
    }

    fs::path Project() const { return dir / "proj.prj"; }
    fs::path Cache(int32_t line) const {
        char name[32];
        std::snprintf(name, sizeof name, "_L%04d.ht", line);
        return dir / "proj" / name;
    }

    CliRun Gates(int32_t line, int32_t start, int32_t end, int32_t count,
                 const std::vector<std::string>& more = {}) const {
        std::vector<std::string> words{
            "gates",   Project().string(),    "--line", std::to_string(line),
            "--start", std::to_string(start), "--end",  std::to_string(end),
            "--count", std::to_string(count)};
        words.insert(words.end(), more.begin(), more.end());
        return test::RunOrvexCli(words, dir.path());
    }

    // The gates of line 1 as the core computes them from the curves of its points.
    LineGates Computed(const GateSettings& wanted) const {
        FakeUi ui;
        ProjectDocument doc(ui);
        EXPECT_EQ(doc.OpenProjectFile(Project()), JobResult::Done);
        const SurveyLine* line = doc.store.FindLine(1);
        std::vector<std::vector<float>> curves;
        std::vector<int32_t> zeroIndices;
        for (const auto& p : line->points) {
            ComputePointCurve(*p);
            curves.push_back(p->measurements.empty() ? std::vector<float>{} : p->curve->values);
            zeroIndices.push_back(p->zeroIndex);
        }
        EXPECT_TRUE(curves[2].empty());
        LineGates gates;
        EXPECT_EQ(ComputeLineGates(curves, zeroIndices, doc.sampleInterval, wanted, gates),
                  GateProblem::None);
        return gates;
    }

    // The CSV of line 1 (points 1 to 4) for these times and values.
    static std::string Csv(const std::vector<int32_t>& times, const Values& values) {
        std::string csv = "point";
        for (size_t j = 0; j + 1 < times.size(); ++j) {
            csv += "," + std::to_string(times[j]);
        }
        csv += "\n";
        for (size_t p = 0; p < values.size(); ++p) {
            csv += std::to_string(p + 1);
            for (size_t j = 0; j + 1 < times.size(); ++j) {
                csv += "," + (values[p].empty() ? std::string() : Number(values[p][j]));
            }
            csv += "\n";
        }
        return csv;
    }

    // A gate cache laid out field by field: start, end, count, then every point's values.
    static Bytes CacheBytes(const GateSettings& s, const Values& values) {
        Bytes b;
        b.i32(s.start).i32(s.end).i32(s.count);
        for (const auto& point : values) {
            for (int32_t j = 0; j < s.count; ++j) {
                b.f32(point.empty() ? 0.0f : point[static_cast<size_t>(j)]);
            }
        }
        return b;
    }

    TempDir dir;
};

TEST_F(CliGates, PrintsTheComputedGateValuesOfEveryPoint) {
    const CliRun r = Gates(1, 100, 5000, 10);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const LineGates gates = Computed({100, 5000, 10});
    ASSERT_EQ(gates.times.size(), 11u);
    EXPECT_EQ(gates.times.front(), 100);
    EXPECT_EQ(r.out, Csv(gates.times, gates.values));
    // The point without a curve keeps its row, with every field empty.
    EXPECT_NE(r.out.find("\n3,,,,,,,,,,\n"), std::string::npos) << r.out;
}

TEST_F(CliGates, TheGateEndIsCutToTheCurves) {
    const CliRun beyond = Gates(1, 100, 50000, 12);
    ASSERT_EQ(beyond.status, 0) << beyond.err;
    const LineGates gates = Computed({100, kCurveEnd, 12});
    EXPECT_GE(gates.times[11], kCurveEnd - 1);
    EXPECT_LE(gates.times[11], kCurveEnd);
    EXPECT_EQ(beyond.out, Csv(gates.times, gates.values));
    // As typed at the curves' end.
    EXPECT_EQ(Gates(1, 100, kCurveEnd, 12).out, beyond.out);
}

TEST_F(CliGates, CacheIsTakenOnlyWhenAskedForAndItsSettingsMatch) {
    // Settings whose end is cut to 10990 us: the dialog keeps the cache under the cut end.
    const LineGates gates = Computed({200, kCurveEnd, 6});
    const std::string computed = Csv(gates.times, gates.values);
    Values edited(4);
    for (size_t p : {0u, 1u, 3u}) {
        for (int j = 0; j < 6; ++j) {
            edited[p].push_back(1000.0f + 10.0f * static_cast<float>(p) + 0.125f * j);
        }
    }
    const std::string fromCache = Csv(gates.times, edited);
    ASSERT_NE(fromCache, computed);

    struct Case {
        const char* what;
        GateSettings file;
        Values values;
        bool cache;
        const std::string& expected;
    };
    Values fewer = edited;
    fewer.pop_back();
    // The point without a curve is stored as zeros and still printed empty.
    const std::vector<Case> cases = {
        {"matching, --cache", {200, kCurveEnd, 6}, edited, true, fromCache},
        {"matching, no --cache", {200, kCurveEnd, 6}, edited, false, computed},
        {"the end as typed, not as cut", {200, 20000, 6}, edited, true, computed},
        {"another start", {201, kCurveEnd, 6}, edited, true, computed},
        {"another count", {200, kCurveEnd, 5}, edited, true, computed},
        {"values for fewer points", {200, kCurveEnd, 6}, fewer, true, computed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Cache(1), CacheBytes(c.file, c.values).data);
        const auto before = Snapshot(dir.path());
        const CliRun r =
            Gates(1, 200, 20000, 6,
                  c.cache ? std::vector<std::string>{"--cache"} : std::vector<std::string>{});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(Snapshot(dir.path()), before); // the cache is read, never written
    }
    // Another line's cache is not this line's.
    fs::remove(Cache(1));
    WriteBytes(Cache(2), CacheBytes({200, kCurveEnd, 6}, edited).data);
    EXPECT_EQ(Gates(1, 200, 20000, 6, {"--cache"}).out, computed);
}

TEST_F(CliGates, ExitStatusesFollowWhatWentWrong) {
    const std::string prj = Project().string();
    auto gates = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"gates", prj});
        return words;
    };
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message; // part of standard error
    };
    const std::vector<Case> cases = {
        {{"gates"}, 2, "PROJECT.prj is required"},
        {gates({"--start", "100", "--end", "5000", "--count", "10"}), 2, "--line is required"},
        {gates({"--line", "1", "--end", "5000", "--count", "10"}), 2, "--start is required"},
        {gates({"--line", "1", "--start", "100", "--count", "10"}), 2, "--end is required"},
        {gates({"--line", "1", "--start", "100", "--end", "5000"}), 2, "--count is required"},
        {gates({"--line", "1", "--start", "100", "--end", "5000", "--count", "10", "extra"}), 2,
         "unexpected argument 'extra'"},
        {gates({"--line", "1", "--start", "100", "--end", "5000", "--count", "10", "-o", "x"}), 2,
         "unknown option -o"},
        {gates({"--all-lines", "--start", "100", "--end", "5000", "--count", "10"}), 2,
         "unknown option --all-lines"},
        {gates({"--line", "1", "--start", "100", "--end", "5000", "--count"}), 2,
         "--count: 1 required INT missing"},
        {{"gates", (dir / "missing.prj").string(), "--line", "1", "--start", "100", "--end", "5000",
          "--count", "10"},
         1,
         "cannot read project"},
        {gates({"--line", "9", "--start", "100", "--end", "5000", "--count", "10"}), 1,
         "no line 9"},
        {gates({"--line", "one", "--start", "100", "--end", "5000", "--count", "10"}), 1,
         "--line: not an integer"},
        {gates({"--line", "1", "--start", "0", "--end", "5000", "--count", "10"}), 1,
         text::kGateStartNotPositive},
        {gates({"--line", "1", "--start", "5000", "--end", "100", "--count", "10"}), 1,
         text::kGateStartNotBelowEnd},
        // The start lies past the end of the curves.
        {gates({"--line", "1", "--start", "11000", "--end", "20000", "--count", "10"}), 1,
         text::kGateStartNotBelowEnd},
        {gates({"--line", "1", "--start", "100", "--end", "5000", "--count", "1"}), 1,
         text::kGateCountTooSmall},
        {gates({"--line", "1", "--start", "100", "--end", "5000", "--count", "1001"}), 1,
         text::kGateCountTooSmall},
        {gates({"--line", "3", "--start", "100", "--end", "5000", "--count", "10"}), 1,
         "line 3: the line has no curves to take gates from"},
    };
    const auto before = Snapshot(dir.path());
    for (const Case& c : cases) {
        std::string described;
        for (const auto& w : c.words) {
            described += " '" + w + "'";
        }
        const CliRun r = test::RunOrvexCli(c.words, dir.path());
        EXPECT_EQ(r.status, c.status) << described << "\n" << r.err;
        EXPECT_EQ(r.out, "") << described;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << described << "\n" << r.err;
        EXPECT_EQ(Snapshot(dir.path()), before) << described;
    }
}

} // namespace
} // namespace orvex
