// Redraw of the two curve views, offscreen: the decay view at line level for a line of 200
// points with 10 000-sample curves, and the multi-channel view of that line with 48 gates.
//
// BM_DecayViewLineLevel is a redraw as the program does one after a change of selection that
// keeps the line: the view builds the chart's series from the store again and the chart
// repaints. BM_DecayViewLineLevelResize changes the canvas size at every redraw, so that every
// column of every curve is found again. Both report beside their time the time of the same
// curves drawn as full polylines through QPainter on an image of the canvas's size with the
// chart's own axes (baseline_ms, and x_faster = baseline / time); the aim is under 10 ms on both
// kinds of axes.
#include "charts/QwtChart.h"
#include "document/ProjectDocument.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"
#include "views/DecayCurvePresenter.h"
#include "views/ProfilePresenter.h"
#include "widgets/MainWindow.h"
#include "widgets/QtUiServices.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>
#include <unistd.h>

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

// The chart's curves drawn as full polylines through QPainter onto an image of its canvas, with
// its axes: the milliseconds of the best of a few draws.
double FullPolylinesMs(const orvex::QwtChart& chart) {
    const QwtScaleMap xMap = chart.canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = chart.canvasMap(QwtPlot::yLeft);
    const bool logX = chart.IsLogarithmic(orvex::ChartAxis::Bottom);
    const bool logY = chart.IsLogarithmic(orvex::ChartAxis::Left);
    QImage image(chart.canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    double best = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        QPolygonF run;
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            run.clear();
            for (int i = 0; i < chart.PointCount(s); ++i) {
                const double x = chart.PointX(s, i);
                const double y = chart.PointY(s, i);
                if ((logX && x <= 0) || (logY && y <= 0)) {
                    continue;
                }
                run << QPointF(xMap.transform(x), yMap.transform(y));
            }
            painter.drawPolyline(run);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    return best;
}

// Builds the chart's series and paints the chart once, as a repaint on screen does; with
// `resize`, at another canvas size each time.
template <class View> void Redraw(benchmark::State& state, View& view, bool resize = false) {
    orvex::QwtChart chart;
    chart.resize(1200, 550);
    chart.show();
    int step = 0;
    for (auto _ : state) {
        if (resize) {
            chart.resize(++step % 2 ? 1180 : 1200, 550);
            QApplication::processEvents();
        }
        view.Draw(chart);
        chart.RedrawIfChanged();
        const QPixmap picture = chart.canvas()->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["series"] = chart.SeriesCount();
    if (chart.SeriesCount() >= 100) {
        const double baseline = FullPolylinesMs(chart);
        state.counters["baseline_ms"] = baseline;
        // baseline seconds x iterations / seconds: how many times faster than the baseline.
        state.counters["x_faster"] =
            benchmark::Counter(baseline / 1e3, benchmark::Counter::kIsIterationInvariantRate);
    }
}

orvex::DecayCurvePresenter& LineView(bool logAxes) {
    static orvex::DecayCurvePresenter view;
    view.selection.line = Survey().lines.front().get();
    view.selection.level = orvex::SelectionLevel::Line;
    view.timeStart = 0;
    view.timeEnd = 100000;
    view.logAxes = logAxes;
    view.drawEnabled = true;
    return view;
}

void BM_DecayViewLineLevel(benchmark::State& state) {
    Redraw(state, LineView(state.range(0) != 0));
}
BENCHMARK(BM_DecayViewLineLevel)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecayViewLineLevelResize(benchmark::State& state) {
    Redraw(state, LineView(state.range(0) != 0), true);
}
BENCHMARK(BM_DecayViewLineLevelResize)
    ->ArgName("log")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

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

// Opening a project of 2 lines x 300 points (3 measurements of 2000 samples each) in the
// desktop program, its progress window and both views included, with the line level selected
// (BM_OpenInMainWindow), against the same load with no window at all, as orvex-cli reads it
// (BM_OpenInCore); vs_core is the first's time over the second's (the aim is at most 2).
struct OpenProject {
    OpenProject() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-open-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        orvex::SimulationOptions o;
        o.lineCount = 2;
        o.pointsPerLine = 300;
        orvex::SurveyStore s;
        orvex::SimulateSurvey(o, s);
        if (!orvex::WriteSimulatedProject(folder / "open.prj", s, o).empty()) {
            std::abort();
        }
    }
    ~OpenProject() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
};

OpenProject& Project600() {
    static OpenProject project;
    return project;
}

// Messages and the progress window of a job without a screen.
class SilentUi : public orvex::UiServices {
public:
    orvex::MessageAnswer ShowMessage(const std::string&, const std::string&,
                                     orvex::MessageButtons) override {
        return orvex::MessageAnswer::Ok;
    }
    std::optional<std::string> ChooseOpenFile(const orvex::FileRequest&) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const orvex::FileRequest&) override { return {}; }
    std::unique_ptr<orvex::ProgressWindow> CreateProgressWindow() override {
        return std::make_unique<orvex::SilentProgressWindow>();
    }
};

double g_coreOpenMs = 0;

void BM_OpenInCore(benchmark::State& state) {
    const std::filesystem::path file = Project600().folder / "open.prj";
    SilentUi ui;
    orvex::ProjectDocument doc(ui);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (doc.OpenProjectFile(file) != orvex::JobResult::Done) {
            state.SkipWithError("the project did not load");
        }
    }
    g_coreOpenMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenInCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenInMainWindow(benchmark::State& state) {
    const std::filesystem::path file = Project600().folder / "open.prj";
    const std::filesystem::path programFolder = Project600().folder / "program";
    std::filesystem::create_directories(programFolder);
    orvex::QtUiServices ui;
    orvex::ProjectDocument doc(ui);
    orvex::MainWindow window(doc, ui, programFolder);
    ui.SetParentWindow(&window);
    window.resize(1400, 900);
    window.show();
    QApplication::processEvents();
    if (doc.OpenProjectFile(file) != orvex::JobResult::Done) {
        state.SkipWithError("the project did not load");
        return;
    }
    doc.SelectLine(doc.store.lines.front()->lineNumber);
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (doc.OpenProjectFile(file) != orvex::JobResult::Done) {
            state.SkipWithError("the project did not load");
        }
        QApplication::processEvents(); // the views draw what was read
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        static_cast<double>(state.iterations());
    if (g_coreOpenMs > 0) {
        state.counters["core_ms"] = g_coreOpenMs;
        state.counters["vs_core"] = ms / g_coreOpenMs;
    }
}
BENCHMARK(BM_OpenInMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
