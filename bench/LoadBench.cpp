// Loading a project as the program does, against reading the same bytes from the page cache.
//
// The project is simulated once, in a child process, into a temporary folder: 2 lines x 100
// points x 4 measurements, 10 000 voltage and 800 current samples per record, with noise (about
// 69 MB of point data files). BM_PageCacheRead reads every point data file into a buffer (the
// files are in the page cache after the first pass); BM_LoadProject opens the project with
// ProjectDocument. Both report bytes per second over the point data files. BM_LoadProject also
// reports:
//   vs_page_cache     its speed as a fraction of the page-cache read (the aim is >= 0.5)
//   store/samples     bytes held by the store's sample vectors / bytes of the samples
//   peak_rss_MB       the growth of the peak resident set during one load (VmHWM after a reset
//                     of the high-water mark, Linux), or the process's ru_maxrss elsewhere
//   peak_rss/samples  that growth / bytes of the samples (the aim is <= 1.3)
// There are no timing assertions: the numbers are for reading, from a Release build. Built with
// the sanitizers the load is many times slower, and the resident set includes their shadow
// memory and the quarantine of freed buffers (ASAN_OPTIONS=quarantine_size_mb=0 leaves out the
// latter).
#include "ConsoleUi.h"
#include "document/ProjectDocument.h"
#include "formats/PointFile.h"
#include "services/UiServices.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using orvex::JobResult;
using orvex::ProjectDocument;

struct BenchProject {
    fs::path folder;  // temporary, removed at exit
    fs::path project; // the .prj file
    std::vector<fs::path> pointFiles;
    int64_t fileBytes = 0;   // all point data files
    int64_t sampleBytes = 0; // 4 bytes per current and voltage sample
    size_t largestFile = 0;
};

BenchProject* g_project = nullptr;

// Simulates the survey and writes it as a project; runs in a child process (below).
int SimulateInto(const fs::path& project) {
    orvex::SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 100;
    o.measurements = 4;
    o.recordLength = 10000;
    o.noise = 0.02;
    o.seed = 2024;
    orvex::SurveyStore store;
    orvex::SimulateSurvey(o, store);
    const std::string error = orvex::WriteSimulatedProject(project, store, o);
    if (!error.empty()) {
        std::fprintf(stderr, "simulate: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int32_t I32At(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    }
    return static_cast<int32_t>(v);
}

// The samples a point data file holds: 4 bytes per current and voltage sample of its records.
int64_t SampleBytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int64_t samples = 0;
    size_t at = 0;
    while (at + 13 <= b.size()) {
        const int64_t cc = I32At(b, at), vc = I32At(b, at + 4), cb = I32At(b, at + 9);
        if (at + 17 + 2 * cb > b.size()) {
            break;
        }
        const int64_t vb = I32At(b, at + 13 + 2 * cb);
        samples += 2 * cc + 2 * vc;
        at += 17 + 2 * cb + 2 * vb;
    }
    return 4 * samples;
}

const BenchProject& Project() {
    if (g_project) {
        return *g_project;
    }
    auto p = std::make_unique<BenchProject>();
    std::string pattern = (fs::temp_directory_path() / "orvex-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    p->folder = pattern;
    p->project = p->folder / "bench.prj";

    // The simulation runs in a child process, so that the memory it takes and frees does not
    // hide what a load takes in this one.
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        _exit(SimulateInto(p->project));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the simulation failed\n");
        fs::remove_all(p->folder);
        std::exit(1);
    }
    for (const auto& entry : fs::directory_iterator(p->folder / "bench")) {
        p->pointFiles.push_back(entry.path());
    }
    std::sort(p->pointFiles.begin(), p->pointFiles.end());
    for (const auto& file : p->pointFiles) {
        const auto size = fs::file_size(file);
        p->fileBytes += static_cast<int64_t>(size);
        p->largestFile = std::max<size_t>(p->largestFile, size);
        p->sampleBytes += SampleBytesOf(file);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "simulated %zu point files, %.1f MB, in %.1f s\n", p->pointFiles.size(),
                 p->fileBytes / 1e6, seconds);
    g_project = p.release();
    return *g_project;
}

// Reads every point data file into `buffer`; returns the bytes read.
int64_t ReadAllFiles(const BenchProject& p, std::vector<char>& buffer) {
    int64_t total = 0;
    for (const auto& file : p.pointFiles) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            continue;
        }
        total += static_cast<int64_t>(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    return total;
}

// Page-cache read speed in bytes per second: the best of a few passes.
double PageCacheRate() {
    static double rate = 0;
    if (rate == 0) {
        const BenchProject& p = Project();
        std::vector<char> buffer(p.largestFile);
        ReadAllFiles(p, buffer); // brings the files into the page cache
        double best = 1e30;
        for (int pass = 0; pass < 5; ++pass) {
            const auto start = std::chrono::steady_clock::now();
            ReadAllFiles(p, buffer);
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        rate = static_cast<double>(p.fileBytes) / best;
    }
    return rate;
}

void BM_PageCacheRead(benchmark::State& state) {
    const BenchProject& p = Project();
    std::vector<char> buffer(p.largestFile);
    ReadAllFiles(p, buffer);
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes += ReadAllFiles(p, buffer);
    }
    state.SetBytesProcessed(bytes);
    state.counters["files"] = static_cast<double>(p.pointFiles.size());
}

// Resident-set numbers of this process, kB, from /proc/self/status; 0 when not available.
int64_t StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atoll(line.c_str() + key.size());
        }
    }
    return 0;
}

// Resets the peak resident set to the present one (Linux 4.0 on); false where it cannot.
bool ResetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

int64_t StoreSampleBytes(const orvex::SurveyStore& store) {
    int64_t bytes = 0;
    for (const auto& line : store.lines) {
        for (const auto& point : line->points) {
            for (const auto& m : point->measurements) {
                bytes += static_cast<int64_t>(sizeof(float) *
                                              (m->current1.capacity() + m->current2.capacity() +
                                               m->voltage1.capacity() + m->voltage2.capacity()));
            }
            if (point->curve) {
                bytes += static_cast<int64_t>(sizeof(float) * point->curve->values.capacity());
            }
        }
    }
    return bytes;
}

void BM_LoadProject(benchmark::State& state) {
    const BenchProject& p = Project();
    const double pageCacheRate = PageCacheRate();

    // One load measured for memory before the timed ones.
    double peakMb = 0;
    {
        orvex::ConsoleUi ui; // reports on the terminal, never cancels
        ProjectDocument doc(ui);
        if (ResetPeakRss() && StatusKb("VmHWM") > 0) {
            const int64_t before = StatusKb("VmRSS");
            benchmark::DoNotOptimize(doc.OpenProjectFile(p.project));
            peakMb = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
        } else {
            benchmark::DoNotOptimize(doc.OpenProjectFile(p.project));
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        }
        state.counters["store/samples"] =
            static_cast<double>(StoreSampleBytes(doc.store)) / static_cast<double>(p.sampleBytes);
    }

    orvex::ConsoleUi ui; // reports on the terminal, never cancels
    ProjectDocument doc(ui);
    int64_t bytes = 0;
    bool allLoaded = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        allLoaded = doc.OpenProjectFile(p.project) == JobResult::Done && allLoaded;
        bytes += p.fileBytes;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(bytes);

    int64_t measurements = 0;
    for (const auto& line : doc.store.lines) {
        for (const auto& point : line->points) {
            measurements += point->measurementCount();
        }
    }
    if (!allLoaded || ui.MessageCount() != 0 || measurements != 800) {
        state.SkipWithError("the project did not load whole");
    }
    const double loadRate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
    state.counters["vs_page_cache"] = loadRate / pageCacheRate;
    state.counters["page_cache_MB/s"] = pageCacheRate / 1e6;
    state.counters["peak_rss_MB"] = peakMb;
    state.counters["peak_rss/samples"] =
        peakMb * 1024.0 * 1024.0 / static_cast<double>(p.sampleBytes);
    state.counters["sample_MB"] = static_cast<double>(p.sampleBytes) / 1e6;
}

BENCHMARK(BM_PageCacheRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_project) {
        std::error_code ec;
        fs::remove_all(g_project->folder, ec);
        delete g_project;
    }
    return 0;
}
