// The Qwt chart draws a summarised curve to the pixel as it draws the same points given one by
// one: every series of long noisy decays, on linear and logarithmic axes, at several canvas
// sizes and time windows.
#include "charts/QwtChart.h"
#include "views/CurveSummary.h"

#include <QApplication>
#include <QImage>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <qwt_plot_canvas.h>
#include <random>
#include <vector>

using namespace orvex;

namespace {

// Decays of 10 000 samples with noise that, late, swings below zero, a zero and a value that
// is not a number here and there.
std::vector<std::vector<float>> Curves(int count, uint32_t seed) {
    // A fixed seed gives the same curves on every run, so the images compared come from identical
    // data.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<std::vector<float>> curves;
    for (int c = 0; c < count; ++c) {
        std::vector<float> v(10000);
        for (size_t i = 0; i < v.size(); ++i) {
            const float t = static_cast<float>(i) + 1.0f;
            // For curve 0 the first sample (t = 1) is 1e5 and the last (t = 10000) is 1e5 / 1e6 =
            // 0.1; each later curve is 5 % larger, and the noise has standard deviation 0.02.
            v[i] = 1e5f * (1.0f + 0.05f * static_cast<float>(c)) / (t * std::sqrt(t)) +
                   0.02f * noise(rng);
        }
        // Curve c has a zero at 100 + 37c and a NaN at 5000 + 11c: 100 and 5000 for curve 0, 951
        // and 5253 for curve 23.
        v[static_cast<size_t>(100 + 37 * c)] = 0.0f;
        v[static_cast<size_t>(5000 + 11 * c)] = std::numeric_limits<float>::quiet_NaN();
        curves.push_back(std::move(v));
    }
    return curves;
}

// A run of samples: the first index and how many.
struct Window {
    size_t from, count;
};

// Clears the chart and adds one series per summary, every third one from the second coloured red.
// Summarised series hand over the shared summary with the window; otherwise the window's X and Y
// values are copied into arrays. from + count must not pass the end of a curve; the windows used
// end at 10000 at most.
void Fill(QwtChart& chart, const std::vector<std::shared_ptr<const CurveSummary>>& summaries,
          Window w, bool summarised) {
    chart.RemoveAllSeries();
    for (size_t c = 0; c < summaries.size(); ++c) {
        const CurveSummary& s = *summaries[c];
        const int series = chart.AddLineSeries();
        if (c % 3 == 1) {
            chart.SetSeriesColour(series, kRed);
        }
        if (summarised) {
            chart.AddSummarisedPoints(series, summaries[c], w.from, w.count);
            continue;
        }
        std::vector<double> x, y;
        for (size_t i = w.from; i < w.from + w.count; ++i) {
            x.push_back(s.X(i));
            y.push_back(s.Y(i));
        }
        chart.AddPoints(series, std::move(x), std::move(y));
    }
}

// The canvas with the curves drawn once; with `again`, drawn once more from the same
// summaries, as a view redraws an unchanged selection.
QImage Draw(const std::vector<std::shared_ptr<const CurveSummary>>& summaries, Window w, bool log,
            QSize size, bool summarised, bool again = false) {
    // A new chart for each picture, so nothing carries over from an earlier one. It is shown,
    // redrawn and given its events before the canvas is grabbed.
    QwtChart chart;
    chart.resize(size);
    chart.SetHeader("decay");
    chart.SetAxisLogarithmic(ChartAxis::Bottom, log);
    chart.SetAxisLogarithmic(ChartAxis::Left, log);
    chart.SetAxisAutomatic(ChartAxis::Left);
    Fill(chart, summaries, w, summarised);
    chart.show();
    chart.RedrawIfChanged();
    QApplication::processEvents();
    // The second fill from the same summaries, with a new header, must still give the pixels of
    // the first picture drawn from arrays.
    if (again) {
        Fill(chart, summaries, w, summarised);
        chart.SetHeader("decay again");
        chart.RedrawIfChanged();
        QApplication::processEvents();
    }
    // Only the canvas is grabbed, so the header text takes no part in the comparison.
    return chart.canvas()->grab().toImage();
}

} // namespace

class ChartPictureTest : public QObject {
    Q_OBJECT
private slots:
    void summarisedCurvesDrawTheSamePixels();
    void theCurvesImageFollowsSizeAndAxes();
    void summarisedSeriesAnswerAsArraysDo();
};

void ChartPictureTest::summarisedCurvesDrawTheSamePixels() {
    std::vector<std::shared_ptr<const CurveSummary>> summaries;
    for (auto& v : Curves(24, 3)) {
        summaries.push_back(std::make_shared<CurveSummary>(std::move(v), 10, 10));
    }
    // Window {110, 990} holds the zeros of curves 1 to 23 (137 to 951) but not curve 0's at 100,
    // and {4000, 3001} holds every NaN (5000 to 5253). Two axis kinds, four windows and three
    // sizes make 24 cases of three pictures each.
    const Window windows[] = {{0, 10000}, {20, 9980}, {110, 990}, {4000, 3001}};
    const QSize sizes[] = {{1200, 550}, {640, 300}, {333, 777}};
    for (const bool log : {false, true}) {
        for (const Window w : windows) {
            for (const QSize size : sizes) {
                const QImage arrays = Draw(summaries, w, log, size, false);
                const QImage summarised = Draw(summaries, w, log, size, true);
                const QImage redrawn = Draw(summaries, w, log, size, true, true);
                QVERIFY2(!arrays.isNull() && arrays == summarised && arrays == redrawn,
                         qPrintable(QString("log %1, window %2+%3, %4 x %5")
                                        .arg(log)
                                        .arg(w.from)
                                        .arg(w.count)
                                        .arg(size.width())
                                        .arg(size.height())));
            }
        }
    }
}

// Point lookups, picks and edits see the same points; an edit turns the series into arrays.
// The image of the curves follows a resize and a change of axes.
void ChartPictureTest::theCurvesImageFollowsSizeAndAxes() {
    std::vector<std::shared_ptr<const CurveSummary>> summaries;
    for (auto& v : Curves(6, 4)) {
        summaries.push_back(std::make_shared<CurveSummary>(std::move(v), 10, 10));
    }
    QwtChart chart;
    chart.resize(900, 500);
    chart.SetHeader("decay");
    Fill(chart, summaries, {0, 10000}, true);
    chart.show();
    chart.RedrawIfChanged();
    // The resize comes after the first redraw, so the curves must be redrawn for 700 x 420.
    chart.resize(700, 420);
    QApplication::processEvents();
    chart.SetAxisLogarithmic(ChartAxis::Left, true);
    chart.SetAxisLogarithmic(ChartAxis::Bottom, true);
    chart.RedrawIfChanged();
    QApplication::processEvents();
    // The reference is drawn from arrays, with both axes logarithmic, at the chart's present size.
    QCOMPARE(chart.canvas()->grab().toImage(),
             Draw(summaries, {0, 10000}, true, chart.size(), false));
}

void ChartPictureTest::summarisedSeriesAnswerAsArraysDo() {
    // Chart a gets copies of samples 200 to 259, and chart b gets the summary with window 200 +
    // 60. Both count their points from 0 within the window.
    auto summary = std::make_shared<CurveSummary>(Curves(1, 9).front(), 10, 10);
    QwtChart a;
    QwtChart b;
    for (QwtChart* chart : {&a, &b}) {
        chart->resize(500, 400);
        chart->SetAxisLogarithmic(ChartAxis::Left, true);
        chart->AddLineSeries();
    }
    std::vector<double> x, y;
    for (size_t i = 200; i < 260; ++i) {
        x.push_back(summary->X(i));
        y.push_back(summary->Y(i));
    }
    a.AddPoints(0, x, y);
    b.AddSummarisedPoints(0, summary, 200, 60);
    for (QwtChart* chart : {&a, &b}) {
        chart->show();
        chart->RedrawIfChanged();
    }
    QCOMPARE(b.PointCount(0), 60);
    // Checks points 0, 7, ..., 56; the pixel for each is taken from a's canvas maps and looked up
    // in both charts.
    for (int i = 0; i < 60; i += 7) {
        QCOMPARE(b.PointX(0, i), a.PointX(0, i));
        QCOMPARE(b.PointY(0, i), a.PointY(0, i));
        const QPoint at(static_cast<int>(a.canvasMap(QwtPlot::xBottom).transform(a.PointX(0, i))),
                        static_cast<int>(a.canvasMap(QwtPlot::yLeft).transform(a.PointY(0, i))));
        QCOMPARE(b.PointAtPixel(0, at.x(), at.y()), a.PointAtPixel(0, at.x(), at.y()));
    }
    // Index 60 is one past the window.
    QVERIFY_EXCEPTION_THROWN(b.PointY(0, 60), std::out_of_range);
    // The edit changes only point 5; its neighbour still matches a, and the count stays 60.
    b.SetPointY(0, 5, 123.0);
    QCOMPARE(b.PointY(0, 5), 123.0);
    QCOMPARE(b.PointY(0, 6), a.PointY(0, 6));
    QCOMPARE(b.PointCount(0), 60);
}

QTEST_MAIN(ChartPictureTest)
#include "ChartPictureTest.moc"
