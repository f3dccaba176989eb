// The section image stand-in against gdal_grid's linear interpolation, on the same data and the
// same grid in the same run.
//
// The data is a roof/floor section as the export writes it: 200 points 5 m apart, 24 gates each
// at depths growing from about 8 m to 150 m (a little different from point to point), values of
// a smooth field with some noise between 10 and 95: 4800 lines of "x y z". It is gridded at the
// default grid (100 nodes along the line, the same spacing downwards):
//   BM_ReadAndGrid     reading the file and kriging it (64 nearest points per node), in process
//   BM_Draw            drawing the grid as PNG and SVG, in process
//   BM_Scripter        the whole stand-in as the program runs it: "Scripter -x <script>", which
//                      reads, grids, writes the .grd and draws the .png and .svg
//   BM_GdalGridLinear  "gdal_grid -a linear" on the same values (as CSV) and the same nodes,
//                      writing a GeoTIFF; skipped with a message when gdal_grid is missing
// Both programs are started without a shell and timed from start to end (wall clock). There are
// no timing assertions: the numbers are for reading, from a Release build.
#include "SectionImage.h"
#include "formats/SectionData.h"
#include "gridding/KrigingGrid.h"
#include "gridding/SurferGrid.h"
#include "platform/Gbk.h"
#include "platform/Platform.h"
#include "surfer/SurferScripts.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::optional<fs::path> gdalGrid;
    std::vector<std::string> gdalArguments;
};

BenchData* g_data = nullptr;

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
            const double depth = 8.0 * std::pow(1.133, j) * (1 + 0.08 * std::sin(i / 9.0));
            const double z = 52.5 + 30 * std::sin(x / 120) * std::cos(depth / 40) +
                             8 * std::sin(x / 37 + depth / 25) + noise(random);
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
        if (orvex::RunAndWait(ORVEX_SCRIPTER, {"-x", g_data->script.string()}, g_data->folder) !=
            0) {
            state.SkipWithError("Scripter failed");
            break;
        }
    }
}
BENCHMARK(BM_Scripter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GdalGridLinear(benchmark::State& state) {
    if (!g_data->gdalGrid) {
        state.SkipWithError("gdal_grid not found (Debian package gdal-bin): no comparison");
        return;
    }
    for (auto _ : state) {
        if (orvex::RunAndWait(*g_data->gdalGrid, g_data->gdalArguments, g_data->folder) != 0) {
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
    std::fprintf(stderr, "section: %d points x %d gates, grid %d x %d nodes, gdal_grid: %s\n",
                 kPoints, kGates, data.grid.nx, data.grid.ny,
                 data.gdalGrid ? data.gdalGrid->c_str() : "not found");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(data.folder, ec);
    return 0;
}
