// One drag step in the preprocessing dialog, offscreen: the real dialog (its presenter and its
// two Qwt charts) on a line of 200 points with 48 gates. A step is the mouse pressed on a gate
// marker and moved, both charts rebuilt by the presenter and repainted, as the event loop does
// before the next frame.
#include "charts/QwtChart.h"
#include "dialogs/PreprocessDialog.h"
#include "document/ProjectDocument.h"
#include "simulation/SurveySimulator.h"
#include "survey/SurveyStore.h"
#include "widgets/QtUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <qwt_plot_canvas.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kGate = 20; // the gate dragged, in the middle of the 48

// Counts the paints of the canvases it watches.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A simulated project of one line of 200 points (10 000 samples each) in a folder of its own,
// opened, and the dialog on it with 48 gates from 100 us to 50 000 us, shown and in manual mode.
struct Fixture {
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-drag-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        orvex::SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = 200;
        o.measurements = 1;
        o.recordLength = 10000;
        orvex::SurveyStore simulated;
        orvex::SimulateSurvey(o, simulated);
        if (!orvex::WriteSimulatedProject(folder / "drag.prj", simulated, o).empty() ||
            doc.OpenProjectFile(folder / "drag.prj") != orvex::JobResult::Done) {
            std::abort();
        }
        dialog = std::make_unique<orvex::PreprocessDialog>(
            doc, ui, orvex::GateSettings{100, 50000, 48}, doc.sampleInterval);
        dialog->resize(1240, 790);
        dialog->show();
        QApplication::processEvents();
        dialog->manualCheck().setChecked(true);
        for (orvex::QwtChart* chart : {&dialog->upperChart(), &dialog->lowerChart()}) {
            chart->canvas()->installEventFilter(&counter);
        }
    }
    ~Fixture() {
        dialog.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    orvex::QtUiServices ui;
    orvex::ProjectDocument doc{ui};
    std::unique_ptr<orvex::PreprocessDialog> dialog;
    PaintCounter counter;
};

Fixture* fixture = nullptr;

// Where the point `index` of `series` is drawn on the chart's canvas.
QPoint Pixel(const orvex::QwtChart& chart, int series, int index) {
    return QPoint(
        static_cast<int>(chart.canvasMap(QwtPlot::xBottom).transform(chart.PointX(series, index))),
        static_cast<int>(chart.canvasMap(QwtPlot::yLeft).transform(chart.PointY(series, index))));
}

void Mouse(QWidget* canvas, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// Presses on the marker of gate kGate of the first point (upper chart, lower:0) or on that
// point's place on the lower chart's curve of that gate (lower:1: the first curve drawn there is
// taken, which may be a neighbour's), moves the mouse 10 pixels up or down in turn and releases
// it. With paint:1 the pending repaints of both charts are done, as the event loop does before
// the next frame; with paint:0 they are left pending: the presenter, the series and the axes only.
void BM_PreprocessDragStep(benchmark::State& state) {
    orvex::PreprocessDialog& dialog = *fixture->dialog;
    const bool upper = state.range(0) == 0;
    const bool paint = state.range(1) != 0;
    orvex::QwtChart& chart = upper ? dialog.upperChart() : dialog.lowerChart();
    const long paintsBefore = fixture->counter.paints;
    long missed = 0;
    int step = 0;
    for (auto _ : state) {
        const QPoint at =
            upper ? Pixel(chart, 1, kGate) - QPoint(2, 0) : Pixel(chart, kGate, 0) - QPoint(1, 0);
        const std::vector<float> before = dialog.logic().gateValues()[0];
        Mouse(chart.canvas(), QEvent::MouseButtonPress, at);
        const QPoint to = at + QPoint(0, ++step % 2 ? -10 : 10);
        Mouse(chart.canvas(), QEvent::MouseMove, to);
        Mouse(chart.canvas(), QEvent::MouseButtonRelease, to);
        if (paint) {
            QApplication::processEvents();
        }
        missed += dialog.logic().gateValues()[0] == before;
    }
    QApplication::processEvents();
    if (missed > 0) {
        state.SkipWithError("a press missed the gate marker");
    }
    state.counters["paints/step"] = benchmark::Counter(
        static_cast<double>(fixture->counter.paints - paintsBefore) / state.iterations());
    state.counters["series"] = dialog.lowerChart().SeriesCount();
    state.counters["points"] = dialog.lowerChart().PointCount(0);
}
BENCHMARK(BM_PreprocessDragStep)
    ->ArgNames({"lower", "paint"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// One drag taken back and made again with the dialog's 撤销 and 重做 buttons: the gate values
// of the point put back, both charts rebuilt and, with paint:1, repainted.
void BM_PreprocessUndoRedo(benchmark::State& state) {
    orvex::PreprocessDialog& dialog = *fixture->dialog;
    const bool paint = state.range(0) != 0;
    orvex::QwtChart& chart = dialog.upperChart();
    const QPoint at = Pixel(chart, 1, kGate) - QPoint(2, 0);
    Mouse(chart.canvas(), QEvent::MouseButtonPress, at);
    Mouse(chart.canvas(), QEvent::MouseMove, at + QPoint(0, -10));
    Mouse(chart.canvas(), QEvent::MouseButtonRelease, at + QPoint(0, -10));
    const std::vector<float> after = dialog.logic().gateValues()[0];
    long missed = 0;
    for (auto _ : state) {
        dialog.undoButton().click();
        missed += dialog.logic().gateValues()[0] == after;
        if (paint) {
            QApplication::processEvents();
        }
        dialog.redoButton().click();
        missed += dialog.logic().gateValues()[0] != after;
        if (paint) {
            QApplication::processEvents();
        }
    }
    if (missed > 0) {
        state.SkipWithError("an undo or a redo did not change the values");
    }
}
BENCHMARK(BM_PreprocessUndoRedo)->ArgName("paint")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The repaint alone, with nothing changed: both charts (range 0), the upper (1) or the lower (2).
void BM_PreprocessRepaint(benchmark::State& state) {
    orvex::PreprocessDialog& dialog = *fixture->dialog;
    const bool upper = state.range(0) != 2;
    const bool lower = state.range(0) != 1;
    for (auto _ : state) {
        if (upper) {
            dialog.upperChart().replot();
        }
        if (lower) {
            dialog.lowerChart().replot();
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PreprocessRepaint)
    ->ArgName("chart")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture = new Fixture;
    benchmark::RunSpecifiedBenchmarks();
    delete fixture;
    return 0;
}
