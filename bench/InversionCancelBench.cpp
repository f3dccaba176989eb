// How long the desktop program's inversion of a line takes to stop after Cancel: from the
// progress window's first "cancelled" answer to the run's return, with nothing to show.
#include "gates/LineGates.h"
#include "physics/LayeredEarth.h"
#include "presenters/InversionPresenter.h"
#include "services/UiServices.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

namespace {

using namespace orvex;
using Clock = std::chrono::steady_clock;

// A progress window whose user presses Cancel `after` its start.
class CancellingWindow : public SilentProgressWindow {
public:
    CancellingWindow(Clock::duration after, Clock::time_point& pressed)
        : after_(after), pressed_(pressed) {}
    void Start() override { started_ = Clock::now(); }
    bool HasUserCancelled() override {
        if (Clock::now() - started_ < after_) {
            return false;
        }
        if (!answered_) {
            pressed_ = Clock::now();
            answered_ = true;
        }
        return true;
    }

private:
    Clock::duration after_;
    Clock::time_point& pressed_;
    Clock::time_point started_;
    bool answered_ = false;
};

class CancellingUi : public UiServices {
public:
    explicit CancellingUi(Clock::duration after) : after_(after) {}
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    std::optional<std::string> ChooseOpenFile(const FileRequest&) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const FileRequest&) override { return {}; }
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override {
        return std::make_unique<CancellingWindow>(after_, pressed);
    }
    Clock::time_point pressed;

private:
    Clock::duration after_;
};

// A line of `points` points over a conductive slab, 24 gates, inverted on 25 layers tied to
// their neighbours; Cancel one second into the run.
void CancelledLine(benchmark::State& state) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = static_cast<int>(state.range(0));
    o.measurements = 2;
    o.earth = LayeredEarth{{100.0, 5.0, 100.0}, {30.0, 45.0}};
    o.noise = 2e-5;
    SurveyStore store;
    SimulateSurvey(o, store);
    SurveyLine& line = *store.lines[0];
    const LineCurves curves = CollectLineCurves(line);
    LineGates gates;
    if (ComputeLineGates(curves.curves, curves.zeroIndices, o.sampleInterval, {10, 1500, 24},
                         gates) != GateProblem::None) {
        throw std::runtime_error("no gates");
    }
    InversionJob job;
    job.line = &line;
    job.gateTimes = gates.times;
    job.gateValues = gates.values;
    job.sampleInterval = o.sampleInterval;
    job.settings.lateral = 0.3;
    for (auto _ : state) {
        CancellingUi ui(std::chrono::seconds(1));
        const InversionOutcome outcome = RunLineInversion(job, ui);
        const auto stopped = Clock::now();
        if (outcome.code != ResultCode::Cancelled) {
            throw std::runtime_error("the run was not cancelled");
        }
        state.SetIterationTime(std::chrono::duration<double>(stopped - ui.pressed).count());
    }
    state.SetLabel(std::to_string(o.pointsPerLine) + " points tied, Cancel after 1 s");
}
BENCHMARK(CancelledLine)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
