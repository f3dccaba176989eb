// The inversion as a user waits for it: one point of 25 layers and 30 gates to convergence,
// and a line of 200 points tied to their neighbours in one system, on both cores.
#include "inversion/SoundingInversion.h"
#include "physics/LayeredResponse.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

namespace {

using namespace orvex;

// 30 gates from 10 us to 8 ms after a 40 us ramp, with 2 % noise and its standard errors.
InversionData Sounding(const LayeredEarth& earth, unsigned seed) {
    InversionData s;
    for (int i = 0; i < 30; ++i) {
        s.times.push_back(10.0 * std::pow(800.0, i / 29.0));
    }
    s.rampMicroseconds = 40.0;
    s.values =
        ComputeLayeredResponse(earth, LoopGeometry{}, s.times, s.rampMicroseconds, false).values;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss;
    for (double& v : s.values) {
        s.errors.push_back(0.02 * v);
        v += s.errors.back() * gauss(rng);
    }
    return s;
}

// A 5 ohm-m bed in 100 ohm-m rock whose top rises from 40 m to 20 m along the line.
LayeredEarth BedUnderPoint(int point, int points) {
    const double top = 40.0 - 20.0 * point / std::max(1, points - 1);
    return LayeredEarth{{100.0, 5.0, 100.0}, {top, top + 15.0}};
}

// A line of soundings over the rising bed, each with its own noise.
std::vector<InversionData> LineOver(int points) {
    std::vector<InversionData> data;
    for (int p = 0; p < points; ++p) {
        data.push_back(Sounding(BedUnderPoint(p, points), static_cast<unsigned>(p + 1)));
    }
    return data;
}

// Neighbours tied as the command line and the desktop tie them by default.
InversionSettings Tied() {
    InversionSettings settings;
    settings.lateral = 0.3;
    return settings;
}

void OnePoint(benchmark::State& state) {
    const std::vector<InversionData> data{Sounding(BedUnderPoint(0, 1), 1)};
    InversionSettings settings;
    int iterations = 0;
    for (auto _ : state) {
        const InvertedLine line = InvertSoundings(data, settings);
        iterations = line.points[0].iterations;
        benchmark::DoNotOptimize(line);
    }
    state.SetLabel("25 layers, 30 gates, " + std::to_string(iterations) +
                   " iterations (aim 0.3 s)");
}
BENCHMARK(OnePoint)->Unit(benchmark::kMillisecond)->UseRealTime();

void TiedLine(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::vector<InversionData> data = LineOver(points);
    const InversionSettings settings = Tied();
    double misfit = 0.0;
    for (auto _ : state) {
        const InvertedLine line = InvertSoundings(data, settings);
        misfit = 0.0;
        for (const InvertedPoint& p : line.points) {
            misfit += p.misfit / points;
        }
        benchmark::DoNotOptimize(line);
    }
    char label[96];
    std::snprintf(label, sizeof label, "%d points tied, mean misfit %.2f (aim 60 s for 200)",
                  points, misfit);
    state.SetLabel(label);
}
BENCHMARK(TiedLine)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// How long a tied line of 200 points takes to stop once cancel is asked, at moments spread
// over its first iterations.
void CancelTiedLine(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int points = 200;
    const std::vector<InversionData> data = LineOver(points);
    const InversionSettings settings = Tied();
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto at = start + std::chrono::milliseconds(state.range(0));
        const InvertedLine line =
            InvertSoundings(data, settings, [&] { return Clock::now() >= at; });
        worst = std::max(worst, std::chrono::duration<double>(Clock::now() - at).count());
        benchmark::DoNotOptimize(line);
    }
    state.counters["stop_s"] = worst;
    state.SetLabel("seconds from cancel to return (aim a fraction of a second)");
}
BENCHMARK(CancelTiedLine)
    ->Arg(100)
    ->Arg(700)
    ->Arg(1500)
    ->Arg(2300)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
