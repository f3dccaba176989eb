// The raw data CSV export of one line against a straightforward writer of the same bytes.
//
// The line is simulated once: 200 points, one measurement each, sampled every 10 us from 0 to
// 20 000 us. Both writers export it over 0 to 20 000 us, 20 001 rows of 200 values (about
// 60 MB), into a temporary folder:
//   BM_ExportRawData    the program's export (ExportRawData)
//   BM_FprintfPerField  one fprintf call per field, the way the table's layout reads
// Before anything is timed, the two files are compared once; the run stops with a message if
// they differ in a single byte. Both report bytes per second of the file written. There are no
// timing assertions: the numbers are for reading, from a Release build.
#include "formats/RawCsvExport.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kStart = 0;
constexpr int32_t kEnd = 20000;

struct BenchData {
    orvex::SurveyStore store;
    orvex::SurveyLine* line = nullptr;
    fs::path folder;
    int64_t fileBytes = 0;
};

BenchData* g_data = nullptr;

// "时间(us)" and "点号" in the Chinese code page.
constexpr const char* kTimeGbk = "\xCA\xB1\xBC\xE4(us)";
constexpr const char* kPointGbk = "\xB5\xE3\xBA\xC5";

// Each field formatted and handed to the C library as it comes.
bool WriteWithFprintf(int32_t start, int32_t end, const fs::path& file, orvex::SurveyLine& line) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        return false;
    }
    std::fprintf(out, "%8s,", kTimeGbk);
    for (const auto& p : line.points) {
        orvex::ComputePointCurve(*p);
        std::fprintf(out, "%s%04d(uV/A),", kPointGbk, p->pointNumber);
    }
    std::fprintf(out, "\r\n");
    for (int32_t t = start; t <= end; ++t) {
        std::fprintf(out, "%8d,", t);
        for (const auto& p : line.points) {
            const int32_t d = p->sampleInterval;
            if (!p->curve || d <= 0) {
                continue;
            }
            const std::vector<float>& v = p->curve->values;
            const int32_t n = static_cast<int32_t>(v.size());
            const int32_t z = p->zeroIndex;
            const int32_t q = t / d;
            const int32_t f = t % d;
            if (q >= n - z) {
                continue;
            }
            float x = v[static_cast<size_t>(z + q)];
            if (z + q + 1 < n) {
                x = x + static_cast<float>(f) *
                            ((v[static_cast<size_t>(z + q + 1)] - x) / static_cast<float>(d));
            }
            std::fprintf(out, "%14f,", static_cast<double>(x));
        }
        std::fprintf(out, "\r\n");
    }
    return std::fclose(out) == 0;
}

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stops the run loudly, leaving no temporary files behind.
[[noreturn]] void Fail(const BenchData& data, const std::string& what) {
    std::fprintf(stderr, "orvex_csv_bench: %s\n", what.c_str());
    if (!data.folder.empty()) {
        std::error_code ec;
        fs::remove_all(data.folder, ec);
    }
    std::abort();
}

void Prepare(BenchData& data) {
    orvex::SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 200;
    o.measurements = 1;
    o.sampleInterval = 10;
    o.zeroIndex = 100;
    o.recordLength = 2101; // time zero at sample 100, the last sample at 20 000 us
    o.seed = 7;
    orvex::SimulateSurvey(o, data.store);
    data.line = data.store.FindLine(1);
    for (const auto& p : data.line->points) {
        orvex::ComputePointCurve(*p);
    }

    std::string pattern = (fs::temp_directory_path() / "orvex-csv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        Fail(data, "cannot create a temporary folder");
    }
    data.folder = pattern;

    const fs::path fast = data.folder / "export.csv", plain = data.folder / "fprintf.csv";
    if (orvex::ExportRawData(kStart, kEnd, fast, data.line) != orvex::RawExportResult::Succeeded ||
        !WriteWithFprintf(kStart, kEnd, plain, *data.line)) {
        Fail(data, "cannot write the files in " + data.folder.string());
    }
    const std::vector<char> a = ReadAll(fast), b = ReadAll(plain);
    if (a != b) {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            ++at;
        }
        Fail(data, "the export and the fprintf writer differ at byte " + std::to_string(at) + " (" +
                       std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes)");
    }
    data.fileBytes = static_cast<int64_t>(a.size());
    std::printf("both writers give the same %lld bytes\n", static_cast<long long>(a.size()));
}

void BM_ExportRawData(benchmark::State& state) {
    const fs::path file = g_data->folder / "bench-export.csv";
    for (auto _ : state) {
        if (orvex::ExportRawData(kStart, kEnd, file, g_data->line) !=
            orvex::RawExportResult::Succeeded) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * g_data->fileBytes);
}
BENCHMARK(BM_ExportRawData)->Unit(benchmark::kMillisecond);

void BM_FprintfPerField(benchmark::State& state) {
    const fs::path file = g_data->folder / "bench-fprintf.csv";
    for (auto _ : state) {
        if (!WriteWithFprintf(kStart, kEnd, file, *g_data->line)) {
            state.SkipWithError("fprintf writer failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * g_data->fileBytes);
}
BENCHMARK(BM_FprintfPerField)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    BenchData data;
    Prepare(data);
    g_data = &data;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(data.folder, ec);
    return 0;
}
