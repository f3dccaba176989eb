// What a line's report is made of, and a report job that is cancelled or fails on the way.
#include "reports/LineReport.h"

#include "FakeUi.h"
#include "TempDir.h"
#include "gates/LineGates.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace orvex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Keeps what it was asked to lay out, with whether the images were there to read.
class RecordingWriter : public ReportWriter {
public:
    Result Write(const LineReport& report, const fs::path& file) override {
        reports.push_back(report);
        files.push_back(file);
        imagesThere =
            fs::is_regular_file(report.relativeImage) && fs::is_regular_file(report.invertedImage);
        imagesDiffer =
            test::ReadBytes(report.relativeImage) != test::ReadBytes(report.invertedImage);
        return answer;
    }
    std::vector<LineReport> reports;
    std::vector<fs::path> files;
    bool imagesThere = false;
    bool imagesDiffer = false;
    Result answer;
};

// The work folders the jobs left in the temporary folder (the renderer's Qt keeps its runtime
// folder there too).
std::set<fs::path> WorkFolders() {
    std::set<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
        if (e.path().filename().string().rfind("orvex-report-", 0) == 0) {
            found.insert(e.path());
        }
    }
    return found;
}

// Three points over a conductive bed, their gates as the preprocessing opens the line.
class LineReportJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 3;
        o.earth = LayeredEarth{{100.0, 5.0, 100.0}, {30.0, 45.0}};
        o.noise = 0.00002;
        SimulateSurvey(o, store);
        job.line = store.lines.front().get();
        job.sampleInterval = o.sampleInterval;
        job.projectName = "slab";
        OpenedLineGates gates;
        ASSERT_EQ(
            OpenLineGates(*job.line, o.sampleInterval, {10, 1500, 12}, dir.path(), false, gates),
            GateProblem::None);
        job.gates = gates.computed.settings;
        job.gateTimes = gates.computed.times;
        job.gateValues = gates.values;
        job.inversion = DefaultReportInversion();
        job.inversion.layers = 12;
        job.date = "2026-12-13 04:12";
        // A temporary folder of the test's own, where the jobs make theirs.
        if (const char* tmp = std::getenv("TMPDIR")) {
            oldTmp = tmp;
        }
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        before = WorkFolders();
        ASSERT_TRUE(before.empty());
    }
    void TearDown() override {
        if (oldTmp) {
            setenv("TMPDIR", oldTmp->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    Result Run(const std::string& surfer, const std::function<bool()>& cancelled = {}) {
        std::string kept;
        return RunLineReport(job, dir / "r.pdf", surfer, writer, ui, kept, cancelled);
    }
    TempDir dir;
    SurveyStore store;
    LineReportJob job;
    RecordingWriter writer;
    test::FakeUi ui;
    std::set<fs::path> before;
    std::optional<std::string> oldTmp;
};

TEST_F(LineReportJobTest, HoldsTheInversionOfTheGateValuesItIsGiven) {
    // A hand-edited value of the second point: the report shows and inverts it.
    job.gateValues[1][4] *= 1.5f;
    const Result made = Run(ORVEX_SURFER);
    ASSERT_EQ(made.code, ResultCode::Done) << made.detail;
    ASSERT_EQ(writer.reports.size(), 1u);
    EXPECT_TRUE(writer.imagesThere);
    EXPECT_TRUE(writer.imagesDiffer) << "the inverted section is drawn, not the relative one";
    EXPECT_EQ(writer.reports.front().invertedImage.filename(), "inverted.png");
    EXPECT_EQ(WorkFolders(), before) << "the sections' folder is removed";
    const LineReport& report = writer.reports.front();
    EXPECT_EQ(report.projectName, "slab");
    EXPECT_EQ(report.lineNumber, 1);
    EXPECT_EQ(report.date, "2026-12-13 04:12");
    EXPECT_EQ(report.gateTimes,
              std::vector<int32_t>(job.gateTimes.begin(), job.gateTimes.end() - 1));

    std::vector<Sounding> soundings;
    const LineInversion expected =
        InvertLineValues(*job.line, job.sampleInterval, job.gateTimes, job.gateValues, job.sounding,
                         job.inversion, soundings);
    ASSERT_EQ(report.points.size(), 3u);
    for (size_t p = 0; p < 3; ++p) {
        const ReportPoint& point = report.points[p];
        EXPECT_EQ(point.number, job.line->points[p]->pointNumber);
        EXPECT_TRUE(point.inverted);
        EXPECT_EQ(point.misfit, expected.inverted.points[p].misfit);
        EXPECT_EQ(point.doi, expected.inverted.points[p].doi);
        ASSERT_EQ(point.gates.size(), 12u);
        int usable = 0;
        for (size_t g = 0; g < 12; ++g) {
            EXPECT_EQ(point.gates[g].value, soundings[p].gates[g].value);
            EXPECT_EQ(point.gates[g].error, soundings[p].gates[g].standardError);
            usable += soundings[p].gates[g].flag == GateFlag::Ok ? 1 : 0;
        }
        EXPECT_EQ(point.usableGates, usable);
        EXPECT_GT(point.usableGates, 6);
    }
    // The edited value, not the one the gates would give.
    std::vector<Sounding> unedited;
    ASSERT_EQ(
        ComputeLineSoundings(*job.line, job.sampleInterval, job.gates, job.sounding, unedited),
        GateProblem::None);
    EXPECT_NEAR(report.points[1].gates[4].value / unedited[1].gates[4].value, 1.5, 0.05);
    EXPECT_EQ(report.points[0].gates[4].value, unedited[0].gates[4].value);
}

// However the job ends early, nothing is laid out and its folder is gone; a failure of the
// renderer was told by the renderer's run, and comes back without a detail of its own.
TEST_F(LineReportJobTest, StopsCleanlyWhenCancelledOrWhenARendererFails) {
    for (int check = 0; check < 6; ++check) {
        int asked = 0;
        const Result made = Run(ORVEX_SURFER, [&] { return asked++ == check; });
        EXPECT_EQ(made.code, ResultCode::Cancelled) << check;
        EXPECT_TRUE(writer.reports.empty()) << check;
    }

    const fs::path surfer = dir / "Surfer 软件";
    fs::create_directories(surfer / "Scripter");
    test::WriteBytes(surfer / "Surfer", {'s'});
    fs::copy_file(FAKE_SCRIPTER, surfer / "Scripter" / "Scripter");
    // It ran, and drew nothing the report could show.
    Result made = Run((surfer / "Surfer").string());
    EXPECT_EQ(made.code, ResultCode::Failed);
    EXPECT_EQ(made.detail.rfind("渲染程序没有生成断面图像：\n", 0), 0u) << made.detail;
    // It failed, and said why.
    setenv("FAKE_SCRIPTER_LOG", (dir / "scripter.log").c_str(), 1);
    setenv("FAKE_SCRIPTER_FAIL", "no licence", 1);
    made = Run((surfer / "Surfer").string());
    unsetenv("FAKE_SCRIPTER_FAIL");
    unsetenv("FAKE_SCRIPTER_LOG");
    EXPECT_EQ(made.code, ResultCode::Failed);
    EXPECT_EQ(made.detail, "");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("no licence"), std::string::npos);
    EXPECT_TRUE(writer.reports.empty());

    // What the writer answers is the job's answer.
    writer.answer = {ResultCode::Failed, "full disk"};
    made = Run(ORVEX_SURFER);
    EXPECT_EQ(made.code, ResultCode::Failed);
    EXPECT_EQ(made.detail, "full disk");
    EXPECT_EQ(WorkFolders(), before);
    EXPECT_FALSE(fs::exists(dir / "r.pdf"));
}

} // namespace
} // namespace orvex
