// The report's PDF as a reader sees it: its pages, and the texts on them.
#include "LineReportPdf.h"

#include "PdfText.h"
#include "TempDir.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace orvex {
namespace {

using test::PdfPages;
using test::PdfText;
using test::TableRows;
using test::TempDir;

// Keeps one ReportApplication alive from before the first test until after the last, so every
// image save and PDF write in these tests runs while it exists.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<ReportApplication>(); }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<ReportApplication> app_;
};
// Registering at namespace scope makes the environment known before any test runs; googletest owns
// it and deletes it, and the pointer is kept only so this runs.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Writes a solid-colour PNG of the given size into `dir` and returns its path; a failed save fails
// the test, but the path is still returned.
std::filesystem::path Png(const TempDir& dir, const char* name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    const auto file = dir / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// A line of `points` points, every second one with a model, on 12 gates.
LineReport Report(const TempDir& dir, int points) {
    // Worked through for p = 3: number 107, no model, misfit 0.53, doi 43.25, and 12 usable gates,
    // since 12 − 3 % 3 = 12; p = 1 gives number 103 and 11 usable gates.
    LineReport report;
    report.projectName = "slab";
    report.lineNumber = 7;
    report.date = "2026-12-13 04:12";
    report.relativeImage = Png(dir, "relative.png", 400, 300);
    report.invertedImage = Png(dir, "inverted.png", 300, 600);
    // Start, end and count, which the PDF must show as "起点 10 μs，终点 1500 μs，道数 12".
    report.gates = {10, 1500, 12};
    report.gateTimes = {10, 15, 24, 39, 61, 97, 153, 242, 382, 603, 951, 1499};
    report.sounding.loops.transmitterSide = 2.5;
    report.sounding.loops.receiverTurns = 30;
    report.sounding.space = Space::Half;
    report.sounding.rampMicroseconds = 40.0;
    report.inversion.layers = 12;
    report.inversion.lateral = 0.3;
    for (int p = 0; p < points; ++p) {
        ReportPoint point;
        point.number = 101 + 2 * p;
        point.inverted = p % 2 == 0;
        point.misfit = 0.5 + 0.01 * p;
        point.doi = 40.25 + p;
        point.usableGates = 12 - p % 3;
        for (int g = 0; g < 12; ++g) {
            const double t = report.gateTimes[static_cast<size_t>(g)];
            // The time, a value of 100/t, an error of 0.1/t, and a usable flag for the first
            // `usableGates` gates only; at t = 10 that is 10 and 0.01.
            point.gates.push_back({t, 100.0 / t, 0.1 / t, g < point.usableGates});
        }
        report.points.push_back(point);
    }
    return report;
}

TEST(LineReportPdf, ShowsTheHeadingTheSettingsAndOneRowPerPoint) {
    // PdfPages, PdfText and TableRows read the PDF through these tools, so without them nothing
    // here can be checked.
    if (!test::HavePoppler()) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    TempDir dir;
    const LineReport report = Report(dir, 5);
    const auto pdf = dir / "report.pdf";
    const Result written = WriteLineReportPdf(report, pdf);
    ASSERT_EQ(written.code, ResultCode::Done) << written.detail;
    EXPECT_EQ(PdfPages(pdf), 3);
    const std::string text = PdfText(pdf);
    for (const char* expected :
         {"测线7 报告", "slab", "2026-12-13 04:12", "相对电阻率断", "反演电阻率断", "衰减曲线",
          "起点 10 μs，终点 1500 μs，道数 12",
          "10, 15, 24, 39, 61, 97, 153, 242, 382, 603, 951, 1499", "2.5 m，4 匝", "1 m，30 匝",
          "半空间", "40 μs", "层数 12", "0.3"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    const auto rows = TableRows(text);
    ASSERT_EQ(rows.size(), 5u) << text;
    for (size_t p = 0; p < rows.size(); ++p) {
        const ReportPoint& point = report.points[p];
        EXPECT_EQ(rows[p][0], std::to_string(point.number));
        // Misfit with two decimals on the rows that have a model, p = 0, 2 and 4; the other rows
        // show a dash.
        EXPECT_EQ(rows[p][1], point.inverted ? (p == 0 ? "0.50" : p == 2 ? "0.52" : "0.54") : "—");
        // doi is 40.25 + p, expected with one decimal: p = 2 gives 42.25, shown as "42.2".
        EXPECT_EQ(rows[p][2], point.inverted ? std::to_string(40 + p) + ".2" : "—");
        EXPECT_EQ(rows[p][3], std::to_string(point.usableGates));
    }
}

TEST(LineReportPdf, ALongTableGoesOnToMorePages) {
    if (!test::HavePoppler()) {
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    }
    TempDir dir;
    const auto pdf = dir / "report.pdf";
    // 41 rows to a page.
    for (const auto& [points, pages] :
         {std::pair{0, 3}, std::pair{41, 3}, std::pair{42, 4}, std::pair{200, 7}}) {
        // Every round writes over the same file, so each count is read from a fresh PDF.
        ASSERT_EQ(WriteLineReportPdf(Report(dir, points), pdf).code, ResultCode::Done);
        EXPECT_EQ(PdfPages(pdf), pages) << points;
        const auto rows = TableRows(PdfText(pdf));
        ASSERT_EQ(rows.size(), static_cast<size_t>(points));
        for (int p = 0; p < points; ++p) {
            EXPECT_EQ(rows[static_cast<size_t>(p)][0], std::to_string(101 + 2 * p));
        }
    }
}

// An image that cannot be read leaves the file that was there as it was.
TEST(LineReportPdf, AnUnreadableImageWritesNothing) {
    // The PDF is first given other content, so the test can show that a failing write leaves it
    // exactly as it was.
    TempDir dir;
    LineReport report = Report(dir, 3);
    const auto pdf = dir / "report.pdf";
    test::WriteBytes(pdf, {'o', 'l', 'd'});
    test::WriteBytes(report.invertedImage, {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    const Result written = WriteLineReportPdf(report, pdf);
    EXPECT_EQ(written.code, ResultCode::Failed);
    EXPECT_NE(written.detail.find(report.invertedImage.string()), std::string::npos);
    EXPECT_EQ(test::ReadBytes(pdf), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Only relative.png, inverted.png and report.pdf are left in the folder: the failed write
    // leaves no other file beside them.
    EXPECT_EQ(test::Snapshot(dir.path()).size(), 3u);
}

} // namespace
} // namespace orvex
