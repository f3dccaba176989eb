// The section renderer against two gridders a user could run instead, on the same data and the
// same grid in the same run: GMT's "gmt surface" (minimum curvature) and "gdal_grid -a linear".
//
// The data is a roof/floor section as the export writes it: 200 points 5 m apart, 24 gates each
// at depths growing from about 8 m to 610 m (a little different from point to point), values of
// a smooth field with some noise: 4800 lines of "x y z". It is gridded at the default grid (100
// nodes along the line, the same spacing downwards: 100 x 61 nodes):
//   BM_ReadAndGrid     reading the file and kriging it (64 nearest points per node), in process
//   BM_Draw            drawing the grid as PNG and SVG, in process
//   BM_Scripter        the whole renderer as the program runs it: "Scripter -x <script>", which
//                      reads, grids, writes the .grd and draws the .png and .svg
//   BM_GmtSurface      "gmt surface" on the same data file and the same nodes, writing a netCDF
//                      grid; skipped with a note when gmt is missing (Debian package gmt)
//   BM_GdalGridLinear  "gdal_grid -a linear" on the same values (as CSV) and the same nodes,
//                      writing a GeoTIFF; skipped with a note when gdal_grid is missing (gdal-bin)
// Every program is started without a shell and timed from start to end (wall clock); the last
// lines printed put the median whole-process times side by side. There are no timing
// assertions: the numbers are for reading, from a Release build.
#include "SectionImage.h"
#include "formats/SectionData.h"
#include "gridding/KrigingGrid.h"
#include "gridding/SurferGrid.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "surfer/SurferScripts.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 200;
constexpr int kGates = 24;

struct BenchData {
    fs::path folder, dataFile, script, csvLayer;
    orvex::ScripterScript parsed;
    orvex::Grid grid;
    std::vector<orvex::PlanePoint> hull;
    std::optional<fs::path> gdalGrid, gmt;
    std::vector<std::string> gdalArguments, gmtArguments;
};

BenchData* g_data = nullptr;

// Every whole-process run's wall-clock time, in milliseconds, by program.
std::map<std::string, std::vector<double>> g_runs;

// Runs a program as the benchmark's iteration and keeps its time; false when it failed.
bool TimedRun(const std::string& name, const fs::path& program,
              const std::vector<std::string>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    const int status = orvex::RunAndWait(program, arguments, g_data->folder);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    g_runs[name].push_back(took.count());
    return status == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::optional<fs::path> OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

bool Prepare(BenchData& d) {
    std::string pattern = (fs::temp_directory_path() / "orvex-scripter-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return false;
    }
    d.folder = pattern;
    d.dataFile = d.folder / "bench_线0001_顶底板_100_10000.dat";
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    std::string dat, csv = "x,y,z\n";
    for (int i = 0; i < kPoints; ++i) {
        const double x = 5.0 * (i + 1);
        for (int j = 0; j < kGates; ++j) {
            const double depth = 8.0 * std::pow(1.2035, j) * (1 + 0.08 * std::sin(i / 9.0));
            const double z = 52.5 + 30 * std::sin(x / 120) * std::cos(depth / 90) +
                             8 * std::sin(x / 37 + depth / 50) + noise(random);
            char line[96];
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f\r\n", x, -depth, z);
            dat += line;
            std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f\n", x, -depth, z);
            csv += line;
        }
    }
    WriteText(d.dataFile, dat);
    d.script = d.folder / "__tempScript.bas";
    WriteText(d.script, orvex::Utf8ToGbk(orvex::RoofFloorScript(d.dataFile.string())));
    d.parsed = *orvex::ReadScripterScript(d.script).script;

    const orvex::SectionDataRead data = orvex::ReadSectionData(d.dataFile);
    const orvex::GridResult r = orvex::KrigingGrid(data.points);
    if (!r.grid) {
        return false;
    }
    d.grid = *r.grid;
    d.hull = orvex::ConvexHull(orvex::MergeCoincident(data.points));

    // gdal_grid places its values at the centres of the cells between the limits it is given:
    // half a node spacing beyond the data on every side puts them on our nodes.
    WriteText(d.folder / "section.csv", csv);
    WriteText(d.folder / "section.vrt",
              "<OGRVRTDataSource><OGRVRTLayer name=\"section\">"
              "<SrcDataSource>" +
                  (d.folder / "section.csv").string() +
                  "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                  "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                  "</OGRVRTLayer></OGRVRTDataSource>\n");
    const orvex::Grid& g = d.grid;
    d.gdalGrid = OnPath("gdal_grid");
    d.gdalArguments = {"-q",
                       "-a",
                       "linear",
                       "-zfield",
                       "z",
                       "-txe",
                       Number(g.xlo - g.Dx() / 2),
                       Number(g.xhi + g.Dx() / 2),
                       "-tye",
                       Number(g.ylo - g.Dy() / 2),
                       Number(g.yhi + g.Dy() / 2),
                       "-outsize",
                       std::to_string(g.nx),
                       std::to_string(g.ny),
                       "-ot",
                       "Float64",
                       "-of",
                       "GTiff",
                       "-l",
                       "section",
                       (d.folder / "section.vrt").string(),
                       (d.folder / "gdal.tif").string()};
    // gmt surface on the section data file itself, gridline-registered on our nodes.
    d.gmt = OnPath("gmt");
    d.gmtArguments = {"surface",
                      d.dataFile.string(),
                      "-R" + Number(g.xlo) + "/" + Number(g.xhi) + "/" + Number(g.ylo) + "/" +
                          Number(g.yhi),
                      "-I" + Number(g.Dx()) + "/" + Number(g.Dy()),
                      "-G" + (d.folder / "gmt.nc").string(),
                      "-V0"};
    return true;
}

void BM_ReadAndGrid(benchmark::State& state) {
    for (auto _ : state) {
        const orvex::SectionDataRead data = orvex::ReadSectionData(g_data->dataFile);
        const orvex::GridResult r = orvex::KrigingGrid(data.points);
        benchmark::DoNotOptimize(r.grid->z.data());
    }
    state.counters["points"] = kPoints * kGates;
    state.counters["nodes"] = g_data->grid.nx * g_data->grid.ny;
}
BENCHMARK(BM_ReadAndGrid)->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        if (!orvex::DrawSectionImage(g_data->grid, g_data->hull, g_data->parsed,
                                     g_data->folder / "draw.png", g_data->folder / "draw.svg",
                                     error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

void BM_Scripter(benchmark::State& state) {
    for (auto _ : state) {
        if (!TimedRun("Scripter", ORVEX_SCRIPTER, {"-x", g_data->script.string()})) {
            state.SkipWithError("Scripter failed");
            break;
        }
    }
}
BENCHMARK(BM_Scripter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GmtSurface(benchmark::State& state) {
    if (!g_data->gmt) {
        state.SkipWithError("gmt not found (Debian package gmt): no comparison");
        return;
    }
    for (auto _ : state) {
        if (!TimedRun("gmt surface", *g_data->gmt, g_data->gmtArguments)) {
            state.SkipWithError("gmt surface failed");
            break;
        }
    }
}
BENCHMARK(BM_GmtSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdalGridLinear(benchmark::State& state) {
    if (!g_data->gdalGrid) {
        state.SkipWithError("gdal_grid not found (Debian package gdal-bin): no comparison");
        return;
    }
    for (auto _ : state) {
        if (!TimedRun("gdal_grid", *g_data->gdalGrid, g_data->gdalArguments)) {
            state.SkipWithError("gdal_grid failed");
            break;
        }
    }
}
BENCHMARK(BM_GdalGridLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    BenchData data;
    if (!Prepare(data)) {
        std::fprintf(stderr, "cannot prepare the section data\n");
        return 1;
    }
    g_data = &data;
    std::fprintf(
        stderr, "section: %d points x %d gates, grid %d x %d nodes, gmt: %s, gdal_grid: %s\n",
        kPoints, kGates, data.grid.nx, data.grid.ny, data.gmt ? data.gmt->c_str() : "not found",
        data.gdalGrid ? data.gdalGrid->c_str() : "not found");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The whole processes side by side: the renderer's time against each peer's.
    if (g_runs.count("Scripter")) {
        const double ours = Median(g_runs["Scripter"]);
        std::printf("whole process (median wall clock): Scripter %.1f ms\n", ours);
        for (const char* peer : {"gmt surface", "gdal_grid"}) {
            if (g_runs.count(peer)) {
                const double theirs = Median(g_runs[peer]);
                std::printf("  %-12s %.1f ms: Scripter takes %.2f x its time\n", peer, theirs,
                            ours / theirs);
            } else {
                std::printf("  %-12s not run (not installed or not selected)\n", peer);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data.folder, ec);
    return 0;
}
