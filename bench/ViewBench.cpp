// Redraw of the two curve views, offscreen: the decay view at line level for a line of 200
// points with 10 000-sample curves, and the multi-channel view of that line with 48 gates.
#include "charts/QwtChart.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"
#include "views/DecayCurvePresenter.h"
#include "views/ProfilePresenter.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qwt_plot_canvas.h>

namespace {

orvex::SurveyStore& Survey() {
    static orvex::SurveyStore store = [] {
        orvex::SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 200;
        o.measurements = 1;
        o.recordLength = 10000;
        orvex::SurveyStore s;
        orvex::SimulateSurvey(o, s);
        return s;
    }();
    return store;
}

// Builds the chart's series and paints the chart once, as a repaint on screen does.
template <class View> void Redraw(benchmark::State& state, View& view) {
    orvex::QwtChart chart;
    chart.resize(1200, 550);
    chart.show();
    for (auto _ : state) {
        view.Draw(chart);
        chart.RedrawIfChanged();
        const QPixmap picture = chart.canvas()->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["series"] = chart.SeriesCount();
}

void BM_DecayViewLineLevel(benchmark::State& state) {
    orvex::DecayCurvePresenter view;
    view.selection.line = Survey().lines.front().get();
    view.selection.level = orvex::SelectionLevel::Line;
    view.timeStart = 0;
    view.timeEnd = 100000;
    view.logAxes = state.range(0) != 0;
    view.drawEnabled = true;
    Redraw(state, view);
}
BENCHMARK(BM_DecayViewLineLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The part of a redraw that builds the series from the store, without painting.
void BM_DecayViewLineLevelSeriesOnly(benchmark::State& state) {
    orvex::DecayCurvePresenter view;
    view.selection.line = Survey().lines.front().get();
    view.selection.level = orvex::SelectionLevel::Line;
    view.timeStart = 0;
    view.timeEnd = 100000;
    view.drawEnabled = true;
    orvex::QwtChart chart;
    for (auto _ : state) {
        view.Draw(chart);
    }
}
BENCHMARK(BM_DecayViewLineLevelSeriesOnly)->Unit(benchmark::kMillisecond);

void BM_ProfileView48Gates(benchmark::State& state) {
    orvex::ProfilePresenter view(Survey());
    view.gateStart = 100;
    view.gateEnd = 50000;
    view.gateCount = 48;
    view.drawEnabled = true;
    Redraw(state, view);
}
BENCHMARK(BM_ProfileView48Gates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
