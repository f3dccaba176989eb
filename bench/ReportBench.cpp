// Laying out the PDF report of a line of 200 points x 30 gates: two section images, the decay
// chart of every point with its error bars, and the table over five pages.
#include "LineReportPdf.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace orvex;

// Section images of the renderer's usual size, in a folder of their own.
struct Images {
    // Makes a new folder through mkdtemp, which replaces the trailing XXXXXX of the pattern in
    // place, then writes one 1600 x 1100 PNG into it whose hue is (x + y) % 300, so the colour
    // changes along each diagonal.
    Images() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-XXXXXX");
        folder = mkdtemp(pattern.data());
        QImage image(1600, 1100, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, QColor::fromHsv((x + y) % 300, 200, 220).rgb());
            }
        }
        image.save(QString::fromStdString((folder / "section.png").string()), "PNG");
    }
    // Deletes the folder together with the image, so it has to outlive every report that refers to
    // it.
    ~Images() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

LineReport Report(const Images& images) {
    LineReport report;
    report.projectName = "bench";
    report.lineNumber = 1;
    report.date = "2026-12-13 04:12";
    // Both section images are the same file.
    report.relativeImage = report.invertedImage = images.folder / "section.png";
    report.gates = {10, 2000, 30};
    // The gate times grow geometrically from 10 (g = 0) to 10 * 200 = 2000 (g = 29) and are
    // truncated to int, which matches the gates {10, 2000, 30}.
    for (int g = 0; g < 30; ++g) {
        report.gateTimes.push_back(static_cast<int32_t>(10 * std::pow(200.0, g / 29.0)));
    }
    for (int p = 0; p < 200; ++p) {
        ReportPoint point;
        point.number = p + 1;
        point.inverted = true;
        point.misfit = 0.9 + 0.001 * p;
        point.doi = 150.0 + p % 17;
        point.usableGates = 28;
        for (int32_t t : report.gateTimes) {
            // The values decay as t^-1.5, scaled by 1 + 0.002p for each point, with an error of 5
            // %. For example, p = 0 and t = 10 give v ≈ 0.0316 and an error ≈ 0.0016.
            const double v = (1.0 + 0.002 * p) * std::pow(t, -1.5);
            point.gates.push_back({static_cast<double>(t), v, 0.05 * v, true});
        }
        report.points.push_back(point);
    }
    return report;
}

// The data and images are built once, outside the timed loop. Each iteration renders into a fresh
// buffer, and the first failure skips the benchmark. pdf_bytes reports the size of the last
// render.
void BM_ReportPdf200Points(benchmark::State& state) {
    const ReportApplication qt;
    const Images images;
    const LineReport report = Report(images);
    size_t bytes = 0;
    for (auto _ : state) {
        QByteArray pdf;
        std::string error;
        if (!LineReportPdfBytes(report, pdf, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = static_cast<size_t>(pdf.size());
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportPdf200Points)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
