// The layered earth's response as an inversion uses it: 30 layers, 30 gates from 10 us to
// 8 ms, a 40 us ramp, with and without the derivatives by every parameter; one core.
#include "physics/LayeredResponse.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace orvex;

// Rock behind the loop and 29 layers ahead, from 1 m thick growing by 15 % each, of
// resistivities between 20 and 100 ohm-m.
LayeredEarth ThirtyLayers() {
    LayeredEarth earth;
    earth.resistivities.push_back(100.0);
    double z = 1.0, h = 1.0;
    for (int j = 0; j < 29; ++j) {
        earth.interfaces.push_back(z);
        earth.resistivities.push_back(20.0 + 80.0 * std::fabs(std::sin(j * 0.4)));
        h *= 1.15;
        z += h;
    }
    return earth;
}

std::vector<double> ThirtyGates() {
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        times.push_back(10.0 * std::pow(10.0, i / 10.0));
    }
    return times;
}

void Forward(benchmark::State& state) {
    const LayeredEarth earth = ThirtyLayers();
    const auto times = ThirtyGates();
    const bool derivatives = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ComputeLayeredResponse(earth, LoopGeometry{}, times, 40.0, derivatives));
    }
    state.SetLabel(derivatives ? "with derivatives (aim 10 ms)" : "response (aim 3 ms)");
}
BENCHMARK(Forward)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
