// Apparent resistivity of a whole line: 200 points of three stacks, 30 gates each, late-time
// and all-time resistivity with the measured ramp, and the stacking statistics of every gate.
#include "physics/Sounding.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <benchmark/benchmark.h>

namespace {

orvex::SurveyStore& Line() {
    static orvex::SurveyStore store = [] {
        orvex::SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 200;
        orvex::SurveyStore s;
        orvex::SimulateSurvey(o, s);
        return s;
    }();
    return store;
}

void BM_LineSoundings(benchmark::State& state) {
    const orvex::SurveyLine& line = *Line().lines.front();
    orvex::SoundingSettings settings;
    settings.space = state.range(0) ? orvex::Space::Half : orvex::Space::Whole;
    std::vector<orvex::Sounding> soundings;
    for (auto _ : state) {
        const orvex::GateProblem problem =
            orvex::ComputeLineSoundings(line, 10, {100, 10000, 30}, settings, soundings);
        benchmark::DoNotOptimize(problem);
        benchmark::DoNotOptimize(soundings.data());
    }
    size_t gates = 0;
    for (const auto& s : soundings) {
        gates += s.gates.size();
    }
    state.counters["gates"] = static_cast<double>(gates);
}
BENCHMARK(BM_LineSoundings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
