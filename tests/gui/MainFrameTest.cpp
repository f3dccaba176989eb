// The main window with its real widgets, offscreen: a simulated project is opened through the
// file command, and what the tree, the status bar and the two charts show is checked as the
// user selects, switches and edits. File choosers and message boxes answer from a script.
#include "FakeUi.h"
#include "FaultyFileSystem.h"
#include "TempDir.h"
#include "charts/DecayCurveView.h"
#include "charts/ProfileView.h"
#include "charts/QwtChart.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/ProfileSettingsDialog.h"
#include "dialogs/RawExportDialog.h"
#include "dialogs/WaveWindowDialog.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "formats/RawCsvExport.h"
#include "physics/Sounding.h"
#include "signal/SignalProcessing.h"
#include "simulation/SurveySimulator.h"
#include "survey/PointCurve.h"
#include "survey/SurveyStore.h"
#include "widgets/MainWindow.h"
#include "widgets/ProjectTree.h"
#include "widgets/QtUiServices.h"
#include "widgets/UpDownField.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvex;
using namespace orvex::test;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string Label(const char* format, int number) {
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// 2 lines x 3 points x 2 measurements, records of 1200 samples from sample 100 at 10 us, current
// records of 800 samples with the turn-off at sample 300 (3000 us, already a multiple of 500).
SimulationOptions SmallSurvey() {
    SimulationOptions o;
    o.lineCount = 2;
    o.pointsPerLine = 3;
    o.measurements = 2;
    o.recordLength = 1200;
    return o;
}

void WriteSurvey(const fs::path& projectFile, const SimulationOptions& o) {
    SurveyStore store;
    SimulateSurvey(o, store);
    const std::string error = WriteSimulatedProject(projectFile, store, o);
    if (!error.empty()) {
        qFatal("cannot write the simulated project: %s", error.c_str());
    }
}

// Lines, points with their acquisition parameters, and each point's measurements with their
// sample counts, in store order. A point data file keeps no index: a reload numbers the
// measurements 1, 2, ... in record order, so only their number and order are compared.
std::string Outline(const SurveyStore& store) {
    std::ostringstream out;
    for (const auto& l : store.lines) {
        out << "L" << l->lineNumber << ":";
        for (const auto& p : l->points) {
            out << " P" << p->pointNumber << "(" << p->sampleInterval << "," << p->zeroIndex << ","
                << p->currentOffset << "," << p->currentLength << "," << p->recordLength << ")[";
            for (const auto& m : p->measurements) {
                out << " " << m->voltageCount << "/" << m->currentCount;
            }
            out << " ]";
        }
        out << "\n";
    }
    return out.str();
}

bool Near(double actual, double expected) {
    return std::fabs(actual - expected) <= 1e-5 * std::fabs(expected) + 1e-12;
}

// Runs `script` on the modal dialog or popup menu of type W as soon as it is shown. A window
// the script leaves open is closed, so that no test waits for a person; `closedByScript` tells
// whether the script closed it itself. Stop() gives up waiting.
struct ShownScript {
    bool ran = false;
    bool closedByScript = false;
    QPointer<QTimer> timer;
    void Stop() {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

template <class W> std::shared_ptr<ShownScript> WhenShown(std::function<void(W&)> script) {
    auto result = std::make_shared<ShownScript>();
    auto* timer = new QTimer(qApp);
    result->timer = timer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [tries, script, result] {
        ShownScript* state = result.get();
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown) {
            shown = QApplication::activePopupWidget();
        }
        auto* window = qobject_cast<W*>(shown);
        if (!window) {
            if (++*tries > 1000) {
                state->Stop();
            }
            return;
        }
        state->Stop();
        state->ran = true;
        script(*window);
        state->closedByScript = !window->isVisible();
        window->close();
    });
    timer->start();
    return result;
}

// Replaces the text of a dialog field as typed, key by key, and leaves the field.
void Type(UpDownField* field, const QString& text) {
    field->edit()->clear();
    QTest::keyClicks(field->edit(), text);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field->edit(), &leave);
}

struct Series {
    int count;
    double x0, y0, xLast, yLast;
};

struct Plot {
    std::string header;
    std::string leftTitle;
    bool normalised;
    std::vector<Series> series;
};

// The main window on a simulated project in a temporary folder, the settings file in another.
class Session {
public:
    explicit Session(const SimulationOptions& o = SmallSurvey()) {
        WriteSurvey(projectFile(), o);
        frame = std::make_unique<MainWindow>(doc, ui, programDir.path());
        frame->show();
    }
    fs::path projectFile() const { return projectDir / "survey.prj"; }

    void Open(const fs::path& file) {
        ui.files.push_back(file.string());
        frame->OnOpen();
        QCoreApplication::processEvents();
    }
    void Open() { Open(projectFile()); }

    ProjectTree& tree() const { return frame->tree(); }

    // The charts once every pending redraw has run.
    QwtChart& Decay() const {
        QCoreApplication::processEvents();
        return frame->decayView().chart();
    }
    QwtChart& Profile() const {
        QCoreApplication::processEvents();
        return frame->profileView().chart();
    }

    // The tree item of a line, a point of it, or a measurement of that point; null when absent.
    QTreeWidgetItem* Item(int line, int point = 0, int index = 0) const {
        QTreeWidgetItem* item = Child(tree().rootItem(), Label("线号%04d", line));
        if (item && point) {
            item = Child(item, Label("点号%04d", point));
        }
        if (item && index) {
            item = Child(item, Label("测量%04d", index));
        }
        return item;
    }
    void Select(QTreeWidgetItem* item) const {
        QVERIFY(item);
        tree().setCurrentItem(item);
        QCoreApplication::processEvents();
    }

    void ChooseCurveType(int item) const {
        QComboBox& box = frame->curveTypeBox();
        box.setCurrentIndex(item);
        emit box.activated(item);
    }

    QStringList Panes() const {
        QStringList texts;
        for (int i = 0; i < 4; ++i) {
            texts << frame->statusPane(i).text();
        }
        return texts;
    }

    QAction* MenuAction(const QString& text) const {
        for (QAction* a : frame->findChildren<QAction*>()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }

    TempDir programDir;
    TempDir projectDir;
    FakeUi ui;
    ProjectDocument doc{ui};
    std::unique_ptr<MainWindow> frame;

private:
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const std::string& text) {
        for (int i = 0; parent && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == Q(text)) {
                return parent->child(i);
            }
        }
        return nullptr;
    }
};

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i) {
        texts << item->child(i)->text(0);
    }
    return texts;
}

// Whether every line item, or every point item, is expanded (or collapsed).
bool LinesExpanded(const ProjectTree& tree, bool expanded) {
    const QTreeWidgetItem* root = tree.rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->isExpanded() != expanded) {
            return false;
        }
    }
    return root->childCount() > 0;
}

bool PointsExpanded(const ProjectTree& tree, bool expanded) {
    const QTreeWidgetItem* root = tree.rootItem();
    int points = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        for (int j = 0; j < root->child(i)->childCount(); ++j, ++points) {
            if (root->child(i)->child(j)->isExpanded() != expanded) {
                return false;
            }
        }
    }
    return points > 0;
}

void CheckPlot(const QwtChart& chart, const Plot& expected, bool logAxes) {
    QCOMPARE(Q(chart.Header()), Q(expected.header));
    QCOMPARE(Q(chart.AxisTitle(ChartAxis::Left)), Q(expected.leftTitle));
    QCOMPARE(Q(chart.AxisTitle(ChartAxis::Bottom)), QString("时间(us)"));
    const bool log = expected.normalised && logAxes;
    QCOMPARE(chart.IsLogarithmic(ChartAxis::Left), log);
    QCOMPARE(chart.IsLogarithmic(ChartAxis::Bottom), log);
    QCOMPARE(chart.SeriesCount(), static_cast<int>(expected.series.size()));
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const Series& e = expected.series[static_cast<size_t>(s)];
        const int n = chart.PointCount(s);
        QCOMPARE(n, e.count);
        const double actual[] = {chart.PointX(s, 0), chart.PointY(s, 0), chart.PointX(s, n - 1),
                                 chart.PointY(s, n - 1)};
        const double wanted[] = {e.x0, e.y0, e.xLast, e.yLast};
        for (int k = 0; k < 4; ++k) {
            QVERIFY2(Near(actual[k], wanted[k]),
                     qPrintable(QString("series %1 value %2: %3, expected %4")
                                    .arg(s)
                                    .arg(k)
                                    .arg(actual[k], 0, 'g', 9)
                                    .arg(wanted[k], 0, 'g', 9)));
        }
    }
}

// The default window of 100 to 10000 us covers samples 110 to 1099 of the 1200-sample records,
// drawn at 100 to 9990 us. Current sample j lies at 2500 + 10 j us.
constexpr int kFirst = 110;
constexpr int kLast = 1099;
constexpr int kWindowCount = 990;
const std::string kGap(8, ' ');

double Normalised(const Measurement& m, int i) {
    const double amplitude = m.currentAmplitude > 1e-4 ? m.currentAmplitude : 1.0;
    return std::fabs((m.voltage2[i] - m.voltage1[i]) / amplitude * 0.5) + 1e-6;
}

// What line 1, its point 2 or that point's measurement 2 must look like, by curve-type item.
Plot ExpectedPlot(const SurveyStore& store, SelectionLevel level, int item) {
    const SurveyPoint& p = *store.FindPoint(1, 2);
    const Measurement& a = *p.FindMeasurement(1);
    const Measurement& m = *p.FindMeasurement(2);
    const std::string where = level == SelectionLevel::Measurement ? "[线号0001 点号0002 测量0002]"
                              : level == SelectionLevel::Point ? "[线号0001 点号0002]"
                                                               : "[线号0001]";
    const Plot normalised{"归一化电压" + kGap + where, "归一化电压(uV/A)", true, {}};
    if (level == SelectionLevel::Line) {
        Plot plot = normalised;
        for (const auto& point : store.FindLine(1)->points) {
            const std::vector<float>& c = point->curve->values;
            plot.series.push_back({kWindowCount, 100, c[kFirst], 9990, c[kLast]});
        }
        return plot;
    }
    const bool single = level == SelectionLevel::Measurement;
    auto voltage = [&](const std::vector<float> Measurement::*record, int i) {
        if (single) {
            return double{(m.*record)[i]};
        }
        return double{((a.*record)[i] + (m.*record)[i]) / 2.0f + 0.5f};
    };
    auto current = [&](const std::vector<float> Measurement::*record, int j) {
        if (single) {
            return double{(m.*record)[j]};
        }
        return double{((a.*record)[j] + (m.*record)[j]) / 2.0f};
    };
    switch (item) {
    case 0: {
        Plot plot = normalised;
        if (single) {
            plot.series = {{kWindowCount, 100, Normalised(m, kFirst), 9990, Normalised(m, kLast)}};
        } else {
            const std::vector<float>& c = p.curve->values;
            plot.series = {{kWindowCount, 100, c[kFirst], 9990, c[kLast]}};
        }
        return plot;
    }
    case 1: {
        Plot plot{"电压" + kGap + where, "电压(uV)", false, {}};
        for (auto record : {&Measurement::voltage1, &Measurement::voltage2}) {
            plot.series.push_back(
                {kWindowCount, 100, voltage(record, kFirst), 9990, voltage(record, kLast)});
        }
        return plot;
    }
    default: {
        // A measurement shows currentLength (600) samples, a point currentCount (800).
        const int n = single ? 600 : 800;
        Plot plot{"电流" + kGap + where, "电流(A)", false, {}};
        for (auto record : {&Measurement::current1, &Measurement::current2}) {
            plot.series.push_back(
                {n, 2500, current(record, 0), 2500.0 + 10 * (n - 1), current(record, n - 1)});
        }
        return plot;
    }
    }
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void startsEmptyWithDefaultSettingsAndSavesThemOnExit();
    void treeListsTheProjectInLoadOrder();
    void statusPanesFollowTheSelectionLevel();
    void decayChartShowsEachCurveTypeAtEachLevel();
    void profileChartShowsOneSeriesPerGate();
    void resistivityCurvesCarryTheirGatesErrorBars();
    void f2CyclesTheCurveType();
    void foldButtonsFoldAndOpeningResetsThem();
    void waveWindowIsBoundedAndStored();
    void waveWindowCancelChangesNothing();
    void multiChannelDialogStoresItsValuesAndListsTheGates();
    void rightClickOffersToDeleteTheSelectedPointOrMeasurement();
    void deletingAMeasurementRecomputesTheCurveAndAsksOnClose();
    void saveAsWritesAProjectThatLoadsBackEqual();
    void cancelledLoadLeavesAnEmptyProjectAndAWorkingWindow();
    void saveAfterACancelledLoadKeepsTheProject();
    void chartsShowNothingOfAProjectNoLongerLoaded();
    void aLoadRepaintsTheViewsOnceAndStopsAtCancel();
    void rawExportNamesItsFileAfterTheChosenLine();
    void cancelledSaveLeavesEveryFileAsItWas();
    void aSaveThatFailsOnCloseKeepsTheWindowOpen();
    void settingsThatCannotBeSavedAreReported();
    void undoAndRedoPutTheTreeBackAndFollowTheSavedState();
    void toolbarButtonsShowTheirPromptWhileHoveredThenReady();
};

void MainFrameTest::startsEmptyWithDefaultSettingsAndSavesThemOnExit() {
    Session s;
    MainWindow& frame = *s.frame;
    QCOMPARE(frame.windowTitle(), QString("Norvalis"));
    QCOMPARE(frame.curveTypeBox().count(), 4);
    QCOMPARE(frame.curveTypeBox().itemText(0), QString("归一化电压"));
    QCOMPARE(frame.curveTypeBox().itemText(1), QString("电压"));
    QCOMPARE(frame.curveTypeBox().itemText(2), QString("电流"));
    QCOMPARE(frame.curveTypeBox().itemText(3), QString("视电阻率"));
    QCOMPARE(frame.curveTypeBox().currentIndex(), 0);
    QCOMPARE(frame.axisModeButton().text(), QString("普通坐标"));
    QCOMPARE(frame.lineFoldButton().text(), QString("收起线数据"));
    QCOMPARE(frame.pointFoldButton().text(), QString("收起点数据"));
    QCOMPARE(s.Panes(), QStringList({"线号 ", "点号", "测量", "数据长度 "}));

    const AppSettings& st = frame.settings();
    QCOMPARE(st.waveTimeStart, 100);
    QCOMPARE(st.waveTimeEnd, 10000);
    QCOMPARE(st.waveTimeLimit, 100000);
    QCOMPARE(st.gateStart, 1000);
    QCOMPARE(st.gateEnd, 10000);
    QCOMPARE(st.gateCount, 24);
    // Nothing is drawn before a project is opened.
    QCOMPARE(s.Decay().SeriesCount(), 0);
    QCOMPARE(s.Profile().SeriesCount(), 0);

    const auto about = WhenShown<AboutDialog>([](AboutDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), QString("关于 Norvalis"));
        bool version = false;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            version = version || label->text() == "Norvalis\nV 1.0.1.0";
        }
        QVERIFY(version);
        dialog.accept();
    });
    frame.OnAbout();
    QVERIFY(about->ran && about->closedByScript);

    // The settings file is written when the main window goes.
    QVERIFY(!fs::exists(s.programDir / "xinfo.inf"));
    s.frame.reset();
    QCOMPARE(fs::file_size(s.programDir / "xinfo.inf"), uintmax_t{45});
    QCOMPARE(LoadSettings(s.programDir.path()).gateCount, 24);
}

void MainFrameTest::treeListsTheProjectInLoadOrder() {
    Session s;
    s.Open();
    QCOMPARE(Q(s.doc.Location().Name()), QString("survey"));
    const QTreeWidgetItem* root = s.tree().rootItem();
    QVERIFY(root);
    QCOMPARE(s.tree().topLevelItemCount(), 1);
    QCOMPARE(root->text(0), QString("survey"));
    QVERIFY(root->isExpanded());
    QCOMPARE(ChildTexts(root), QStringList({"线号0001", "线号0002"}));
    for (int line = 1; line <= 2; ++line) {
        QVERIFY(s.Item(line)->isExpanded());
        QCOMPARE(ChildTexts(s.Item(line)), QStringList({"点号0001", "点号0002", "点号0003"}));
        for (int point = 1; point <= 3; ++point) {
            QVERIFY(s.Item(line, point)->isExpanded());
            QCOMPARE(ChildTexts(s.Item(line, point)), QStringList({"测量0001", "测量0002"}));
        }
    }
    // Each kind of item has an icon of its own.
    const QTreeWidgetItem* items[] = {root, s.Item(1), s.Item(1, 1), s.Item(1, 1, 1)};
    QList<QImage> pictures;
    for (const QTreeWidgetItem* item : items) {
        QVERIFY(!item->icon(0).isNull());
        pictures << item->icon(0).pixmap(16, 16).toImage();
    }
    for (int i = 0; i < pictures.size(); ++i) {
        for (int j = i + 1; j < pictures.size(); ++j) {
            QVERIFY2(pictures[i] != pictures[j],
                     qPrintable(QString("icons %1 and %2").arg(i).arg(j)));
        }
    }

    // The tree keeps the order of the project file, not the order of the numbers.
    SimulationOptions reversed = SmallSurvey();
    reversed.lineCount = 1;
    reversed.firstLine = 7;
    reversed.firstPoint = 30;
    reversed.pointStep = -10;
    const fs::path other = s.projectDir / "reversed.prj";
    WriteSurvey(other, reversed);
    s.Open(other);
    QCOMPARE(s.tree().rootItem()->text(0), QString("reversed"));
    QCOMPARE(ChildTexts(s.tree().rootItem()), QStringList({"线号0007"}));
    QCOMPARE(ChildTexts(s.Item(7)), QStringList({"点号0030", "点号0020", "点号0010"}));
}

void MainFrameTest::statusPanesFollowTheSelectionLevel() {
    Session s;
    s.Open();
    // After the load the views show the last measurement read, and so does the status bar.
    QCOMPARE(s.Panes(), QStringList({"线号0002 ", "点号0003 ", "测量0002 ", "数据长度11000 us "}));
    // Each pane is 12 pixels wide per byte of its text as the instrument's code page holds it.
    const struct {
        QTreeWidgetItem* item;
        QStringList panes;
        std::vector<int> widths;
    } cases[] = {
        {s.Item(1, 2, 2),
         {"线号0001 ", "点号0002 ", "测量0002 ", "数据长度11000 us "},
         {108, 108, 108, 204}},
        {s.Item(2, 3),
         {"线号0002 ", "点号0003 ", "测量", "数据长度11000 us "},
         {108, 108, 48, 204}},
        {s.Item(1), {"线号0001 ", "点号", "测量", "数据长度11000 us "}, {108, 48, 48, 204}},
        // The project item changes nothing.
        {s.tree().rootItem(),
         {"线号0001 ", "点号", "测量", "数据长度11000 us "},
         {108, 48, 48, 204}},
    };
    for (const auto& c : cases) {
        s.Select(c.item);
        QCOMPARE(s.Panes(), c.panes);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.frame->statusPane(i).minimumWidth(), c.widths[static_cast<size_t>(i)]);
        }
    }

    // A line whose points were all deleted has no data length.
    for (int point = 1; point <= 3; ++point) {
        s.Select(s.Item(2, point));
        QVERIFY(s.tree().DeleteSelected());
    }
    QCOMPARE(s.doc.store.FindLine(2)->pointCount(), 0);
    s.Select(s.Item(1));
    s.Select(s.Item(2));
    QCOMPARE(s.Panes(), QStringList({"线号0002 ", "点号", "测量", "数据长度"}));

    // Another project: the panes show its line, not one of the project before.
    SimulationOptions other = SmallSurvey();
    other.lineCount = 1;
    other.firstLine = 7;
    other.recordLength = 1000;
    WriteSurvey(s.projectDir / "other.prj", other);
    s.Open(s.projectDir / "other.prj");
    QCOMPARE(s.Panes(), QStringList({"线号0007 ", "点号", "测量", "数据长度9000 us "}));
}

void MainFrameTest::decayChartShowsEachCurveTypeAtEachLevel() {
    Session s;
    s.Open();
    const struct {
        QTreeWidgetItem* item;
        SelectionLevel level;
    } levels[] = {
        {s.Item(1, 2, 2), SelectionLevel::Measurement},
        {s.Item(1, 2), SelectionLevel::Point},
        {s.Item(1), SelectionLevel::Line},
    };
    for (const bool logAxes : {false, true}) {
        if (logAxes) {
            QTest::mouseClick(&s.frame->axisModeButton(), Qt::LeftButton);
        }
        QCOMPARE(s.frame->axisModeButton().text(), QString(logAxes ? "对数坐标" : "普通坐标"));
        QCOMPARE(s.doc.decayView.logAxes, logAxes);
        for (const auto& l : levels) {
            s.Select(l.item);
            for (int item = 0; item < 3; ++item) {
                s.ChooseCurveType(item);
                const QwtChart& chart = s.Decay();
                const Plot expected = ExpectedPlot(s.doc.store, l.level, item);
                CheckPlot(chart, expected, logAxes);
                if (QTest::currentTestFailed()) {
                    qWarning("at level %d, curve type item %d, log axes %d",
                             static_cast<int>(l.level), item, logAxes);
                    return;
                }
            }
        }
    }
    // The axis button goes back to linear axes.
    QTest::mouseClick(&s.frame->axisModeButton(), Qt::LeftButton);
    QCOMPARE(s.frame->axisModeButton().text(), QString("普通坐标"));
    s.ChooseCurveType(0);
    QVERIFY(!s.Decay().IsLogarithmic(ChartAxis::Left));
    QVERIFY(!s.Decay().IsLogarithmic(ChartAxis::Bottom));
}

void MainFrameTest::profileChartShowsOneSeriesPerGate() {
    Session s;
    s.Open();
    // The last measurement read belongs to line 2.
    QCOMPARE(Q(s.Profile().Header()), QString("多测道曲线 [线0002]"));

    s.Select(s.Item(1, 3, 1));
    const QwtChart& chart = s.Profile();
    QCOMPARE(Q(chart.Header()), QString("多测道曲线 [线0001]"));
    QCOMPARE(Q(chart.AxisTitle(ChartAxis::Left)), QString("归一化电压(uV/A)\n"));
    QCOMPARE(Q(chart.AxisTitle(ChartAxis::Bottom)), QString("点号"));
    QVERIFY(chart.IsLogarithmic(ChartAxis::Left));
    QVERIFY(!chart.IsLogarithmic(ChartAxis::Bottom));
    // 24 gates from 1000 us: the first at sample 100 + 100, the last (9085 us) at 100 + 908.
    QCOMPARE(chart.SeriesCount(), 24);
    const SurveyLine& line = *s.doc.store.FindLine(1);
    for (const int gate : {0, 23}) {
        const int sample = gate == 0 ? 200 : 1008;
        QCOMPARE(chart.PointCount(gate), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(chart.PointX(gate, k), double(k + 1));
            QVERIFY(Near(chart.PointY(gate, k), line.points[k]->curve->values[sample]));
        }
    }
    // The curve type and the axis button belong to the decay view.
    s.ChooseCurveType(2);
    s.frame->OnAxisMode();
    QCOMPARE(s.Profile().SeriesCount(), 24);
    QVERIFY(s.Profile().IsLogarithmic(ChartAxis::Left));
}

void MainFrameTest::resistivityCurvesCarryTheirGatesErrorBars() {
    Session s;
    s.Open();
    // The gates are the preprocessing's settings, taken on the line as it computes them.
    const GateSettings& gates = s.doc.decayView.resistivityGates;
    QCOMPARE(gates.start, s.doc.settings.gateStart);
    QCOMPARE(gates.end, s.doc.settings.gateEnd);
    QCOMPARE(gates.count, s.doc.settings.gateCount);
    s.doc.decayView.resistivityGates = {200, 8000, 12};
    s.ChooseCurveType(3);
    auto check = [&](int series, const Sounding& expected) {
        const QwtChart& chart = s.Decay();
        int k = 0;
        for (const SoundingGate& g : expected.gates) {
            if (g.flag != GateFlag::Ok) {
                continue;
            }
            QCOMPARE(chart.PointX(series, k), g.sampleTime);
            QCOMPARE(chart.PointY(series, k), g.allResistivity);
            QVERIFY(g.allResistivityLogError > 0);
            ++k;
        }
        QVERIFY(k >= 6);
        QCOMPARE(chart.PointCount(series), k);
        QCOMPARE(chart.ErrorBarCount(series), k);
    };
    for (QTreeWidgetItem* item : {s.Item(1, 2), s.Item(1, 2, 1)}) {
        s.Select(item);
        const QwtChart& chart = s.Decay();
        QCOMPARE(Q(chart.Header()), Q("视电阻率" + kGap + "[线号0001 点号0002]"));
        QCOMPARE(Q(chart.AxisTitle(ChartAxis::Left)), QString("视电阻率(Ω·m)"));
        QVERIFY(chart.IsLogarithmic(ChartAxis::Left));
        QVERIFY(chart.IsLogarithmic(ChartAxis::Bottom));
        QCOMPARE(chart.SeriesCount(), 1);
        Sounding expected;
        QCOMPARE(static_cast<int>(ComputePointSounding(*s.doc.store.FindLine(1),
                                                       *s.doc.store.FindPoint(1, 2), 10,
                                                       {200, 8000, 12}, {}, expected)),
                 static_cast<int>(SoundingProblem::None));
        check(0, expected);
    }
    s.Select(s.Item(2));
    QCOMPARE(Q(s.Decay().Header()), Q("视电阻率" + kGap + "[线号0002]"));
    std::vector<Sounding> line;
    QCOMPARE(static_cast<int>(
                 ComputeLineSoundings(*s.doc.store.FindLine(2), 10, {200, 8000, 12}, {}, line)),
             static_cast<int>(GateProblem::None));
    QCOMPARE(s.Decay().SeriesCount(), 3);
    for (int p = 0; p < 3; ++p) {
        check(p, line[static_cast<size_t>(p)]);
    }
    // The half-space reads the same values as less resistive rock.
    QCOMPARE(s.frame->spaceBox().count(), 2);
    QCOMPARE(s.frame->spaceBox().itemText(0), QString("全空间"));
    QCOMPARE(s.frame->spaceBox().itemText(1), QString("半空间"));
    QCOMPARE(s.frame->spaceBox().currentIndex(), 0);
    s.frame->spaceBox().setCurrentIndex(1);
    emit s.frame->spaceBox().activated(1);
    SoundingSettings half;
    half.space = Space::Half;
    QCOMPARE(static_cast<int>(
                 ComputeLineSoundings(*s.doc.store.FindLine(2), 10, {200, 8000, 12}, half, line)),
             static_cast<int>(GateProblem::None));
    for (int p = 0; p < 3; ++p) {
        check(p, line[static_cast<size_t>(p)]);
    }
    // The log axes stay with the curve type, whatever the axis button says.
    s.frame->OnAxisMode();
    s.frame->OnAxisMode();
    QVERIFY(s.Decay().IsLogarithmic(ChartAxis::Left));
    const QPixmap picture = s.frame->decayView().chart().grab();
    QVERIFY(!picture.isNull());
}

void MainFrameTest::f2CyclesTheCurveType() {
    Session s;
    s.Open();
    const std::string where = kGap + "[线号0002 点号0003 测量0002]";
    const struct {
        int item;
        std::string header;
    } presses[] = {{1, "电压" + where},
                   {2, "电流" + where},
                   {3, "视电阻率" + kGap + "[线号0002 点号0003]"},
                   {0, "归一化电压" + where}};
    QCOMPARE(Q(s.Decay().Header()), Q("归一化电压" + where));
    for (const auto& p : presses) {
        QTest::keyClick(s.frame.get(), Qt::Key_F2);
        QCOMPARE(s.frame->curveTypeBox().currentIndex(), p.item);
        QCOMPARE(Q(s.Decay().Header()), Q(p.header));
    }
}

void MainFrameTest::foldButtonsFoldAndOpeningResetsThem() {
    Session s;
    s.Open();
    QPushButton& lines = s.frame->lineFoldButton();
    QPushButton& points = s.frame->pointFoldButton();
    QVERIFY(LinesExpanded(s.tree(), true));
    QVERIFY(PointsExpanded(s.tree(), true));

    QTest::mouseClick(&lines, Qt::LeftButton);
    QCOMPARE(lines.text(), QString("展开线数据"));
    QVERIFY(LinesExpanded(s.tree(), false));
    QVERIFY(PointsExpanded(s.tree(), true));
    QTest::mouseClick(&lines, Qt::LeftButton);
    QCOMPARE(lines.text(), QString("收起线数据"));
    QVERIFY(LinesExpanded(s.tree(), true));

    QTest::mouseClick(&points, Qt::LeftButton);
    QCOMPARE(points.text(), QString("展开点数据"));
    QVERIFY(PointsExpanded(s.tree(), false));
    QVERIFY(LinesExpanded(s.tree(), true));
    QTest::mouseClick(&points, Qt::LeftButton);
    QCOMPARE(points.text(), QString("收起点数据"));
    QVERIFY(PointsExpanded(s.tree(), true));

    // Opening a project resets both fold buttons; the axis mode stays.
    QTest::mouseClick(&lines, Qt::LeftButton);
    QTest::mouseClick(&points, Qt::LeftButton);
    QTest::mouseClick(&s.frame->axisModeButton(), Qt::LeftButton);
    s.Open();
    QCOMPARE(lines.text(), QString("收起线数据"));
    QCOMPARE(points.text(), QString("收起点数据"));
    QVERIFY(LinesExpanded(s.tree(), true));
    QVERIFY(PointsExpanded(s.tree(), true));
    QCOMPARE(s.frame->axisModeButton().text(), QString("对数坐标"));
    QVERIFY(s.doc.decayView.logAxes);
    QVERIFY(s.Decay().IsLogarithmic(ChartAxis::Left));
    // The first press after the reset folds again.
    QTest::mouseClick(&lines, Qt::LeftButton);
    QCOMPARE(lines.text(), QString("展开线数据"));
    QVERIFY(LinesExpanded(s.tree(), false));
}

void MainFrameTest::waveWindowIsBoundedAndStored() {
    Session s;
    s.Open();
    s.Select(s.Item(1, 1, 1));
    // The measurement's normalised voltage: 1200 samples from sample 100 at 10 us.
    const struct {
        const char* start;
        const char* end;
        int32_t storedStart, storedEnd;
        int count;
        double x0, xLast;
    } cases[] = {
        {"3000", "2000", 2000, 2000, 0, 0, 0},
        {"-50", "400", 0, 400, 40, 0, 390},
        {"200", "150000", 200, 100000, 1080, 200, 10990},
        {"-7", "-3", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto script = WhenShown<WaveWindowDialog>([&c](WaveWindowDialog& dialog) {
            dialog.field(0)->edit()->setText(c.start);
            dialog.field(1)->edit()->setText(c.end);
            dialog.accept();
        });
        s.frame->OnWaveTime();
        QVERIFY(script->ran && script->closedByScript);
        const QByteArray where = QString("%1 to %2").arg(c.start, c.end).toUtf8();
        QVERIFY2(s.frame->settings().waveTimeStart == c.storedStart, where.constData());
        QCOMPARE(s.frame->settings().waveTimeEnd, c.storedEnd);
        QCOMPARE(s.doc.decayView.timeStart, c.storedStart);
        QCOMPARE(s.doc.decayView.timeEnd, c.storedEnd);
        QCOMPARE(s.doc.settings.waveTimeStart, c.storedStart);
        QCOMPARE(s.doc.settings.waveTimeEnd, c.storedEnd);
        const AppSettings onDisk = LoadSettings(s.programDir.path());
        QCOMPARE(onDisk.waveTimeStart, c.storedStart);
        QCOMPARE(onDisk.waveTimeEnd, c.storedEnd);
        QCOMPARE(fs::file_size(s.programDir / "xinfo.inf"), uintmax_t{45});

        const QwtChart& chart = s.Decay();
        QCOMPARE(chart.SeriesCount(), 1);
        QCOMPARE(chart.PointCount(0), c.count);
        if (c.count > 0) {
            QCOMPARE(chart.PointX(0, 0), c.x0);
            QCOMPARE(chart.PointX(0, c.count - 1), c.xLast);
        }
    }

    // The window dialog shows the stored window, and its arrows step it.
    const auto arrows = WhenShown<WaveWindowDialog>([](WaveWindowDialog& dialog) {
        QCOMPARE(dialog.field(0)->text(), QString("0"));
        QCOMPARE(dialog.field(1)->text(), QString("0"));
        dialog.field(1)->edit()->setText("500");
        QTest::keyClick(dialog.field(1)->edit(), Qt::Key_Up);
        QTest::keyClick(dialog.field(0)->edit(), Qt::Key_Down);
        QCOMPARE(dialog.field(1)->text(), QString("501"));
        QCOMPARE(dialog.field(0)->text(), QString("-1"));
        dialog.accept();
    });
    s.frame->OnWaveTime();
    QVERIFY(arrows->ran && arrows->closedByScript);
    QCOMPARE(s.frame->settings().waveTimeStart, 0);
    QCOMPARE(s.frame->settings().waveTimeEnd, 501);

    // A project opened afterwards is drawn in the changed window.
    s.Open();
    s.Select(s.Item(1, 1, 1));
    QCOMPARE(s.Decay().PointCount(0), 50);
    QCOMPARE(s.Decay().PointX(0, 49), 490.0);
}

void MainFrameTest::waveWindowCancelChangesNothing() {
    Session s;
    s.Open();
    const auto script = WhenShown<WaveWindowDialog>([](WaveWindowDialog& dialog) {
        dialog.field(0)->edit()->setText("300");
        dialog.field(1)->edit()->setText("600");
        dialog.reject();
    });
    s.frame->OnWaveTime();
    QVERIFY(script->ran && script->closedByScript);
    QCOMPARE(s.frame->settings().waveTimeStart, 100);
    QCOMPARE(s.frame->settings().waveTimeEnd, 10000);
    QCOMPARE(s.doc.decayView.timeStart, 100);
    QCOMPARE(s.doc.decayView.timeEnd, 10000);
    QVERIFY(!fs::exists(s.programDir / "xinfo.inf"));
    QCOMPARE(s.Decay().PointCount(0), kWindowCount);

    const auto multi = WhenShown<ProfileSettingsDialog>([](ProfileSettingsDialog& dialog) {
        Type(dialog.field(2), "5");
        dialog.reject();
    });
    s.frame->OnMultiSeg();
    QVERIFY(multi->ran && multi->closedByScript);
    QCOMPARE(s.frame->settings().gateCount, 24);
    QCOMPARE(s.doc.profileView.gateCount, 24);
    QVERIFY(!fs::exists(s.programDir / "xinfo.inf"));
}

void MainFrameTest::multiChannelDialogStoresItsValuesAndListsTheGates() {
    Session s;
    s.Open();
    QStringList shownAtStart, typed, stepped;
    const auto script = WhenShown<ProfileSettingsDialog>([&](ProfileSettingsDialog& dialog) {
        auto list = [&dialog] {
            QStringList texts;
            for (int i = 0; i < dialog.gateList()->topLevelItemCount(); ++i) {
                texts << dialog.gateList()->topLevelItem(i)->text(0);
            }
            return texts;
        };
        QCOMPARE(dialog.field(0)->text(), QString("1000"));
        QCOMPARE(dialog.field(1)->text(), QString("10000"));
        QCOMPARE(dialog.field(2)->text(), QString("24"));
        shownAtStart = list();
        Type(dialog.field(0), "10");
        Type(dialog.field(1), "1000");
        Type(dialog.field(2), "1"); // refused with a message
        Type(dialog.field(2), "10");
        typed = list();
        QTest::keyClick(dialog.field(2)->edit(), Qt::Key_Up);
        stepped = list();
        dialog.accept();
    });
    s.frame->OnMultiSeg();
    QVERIFY(script->ran && script->closedByScript);

    QCOMPARE(shownAtStart.size(), 24);
    QCOMPARE(shownAtStart.front(), QString("   1000 us"));
    QCOMPARE(typed.size(), 10);
    QCOMPARE(typed.mid(0, 4),
             QStringList({"     10 us", "     16 us", "     27 us", "     46 us"}));
    QCOMPARE(stepped.size(), 11);
    QCOMPARE(stepped.front(), QString("     10 us"));
    QCOMPARE(s.ui.messages.size(), size_t{1});
    QCOMPARE(Q(s.ui.messages[0].text), QString("时间段必须大于2"));
    QCOMPARE(Q(s.ui.messages[0].caption), QString("Orvex"));

    const AppSettings& st = s.frame->settings();
    QCOMPARE(st.gateStart, 10);
    QCOMPARE(st.gateEnd, 1000);
    QCOMPARE(st.gateCount, 11);
    QCOMPARE(s.doc.settings.gateStart, 10);
    QCOMPARE(s.doc.settings.gateEnd, 1000);
    QCOMPARE(s.doc.settings.gateCount, 11);
    const AppSettings onDisk = LoadSettings(s.programDir.path());
    QCOMPARE(onDisk.gateStart, 10);
    QCOMPARE(onDisk.gateEnd, 1000);
    QCOMPARE(onDisk.gateCount, 11);
    // The profile is drawn with the new gates at once.
    QCOMPARE(s.Profile().SeriesCount(), 11);
    QCOMPARE(s.Profile().PointCount(0), 3);
}

void MainFrameTest::rightClickOffersToDeleteTheSelectedPointOrMeasurement() {
    Session s;
    s.Open();
    QStringList offered;
    // Right-clicks `on` and lets `choose` answer the menu; false when no menu was shown.
    auto rightClick = [&s, &offered](QTreeWidgetItem* on, bool take) {
        const auto script = WhenShown<QMenu>([&offered, take](QMenu& menu) {
            offered.clear();
            for (const QAction* a : menu.actions()) {
                offered << a->text();
            }
            if (take) {
                menu.setActiveAction(menu.actions().value(0));
                QTest::keyClick(&menu, Qt::Key_Return);
            } else {
                menu.close();
            }
        });
        QWidget* viewport = s.tree().viewport();
        const QPoint pos = s.tree().visualItemRect(on).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        script->Stop();
        return script->ran;
    };

    // The project and the lines cannot be deleted.
    for (QTreeWidgetItem* selected : {s.tree().rootItem(), s.Item(1)}) {
        s.Select(selected);
        QVERIFY(!rightClick(s.Item(1, 1, 1), false));
    }
    // A point offers its deletion; dismissing the menu deletes nothing.
    s.Select(s.Item(1, 1));
    QVERIFY(rightClick(s.Item(1, 1), false));
    QCOMPARE(offered, QStringList({"删除该项(&D)"}));
    QVERIFY(s.Item(1, 1));
    QCOMPARE(s.doc.modified, 0);
    // The menu acts on the selected measurement wherever the click was.
    s.Select(s.Item(1, 1, 2));
    QVERIFY(rightClick(s.Item(2), true));
    QCOMPARE(offered, QStringList({"删除该项(&D)"}));
    QCOMPARE(ChildTexts(s.Item(1, 1)), QStringList({"测量0001"}));
    QCOMPARE(s.doc.store.FindPoint(1, 1)->measurementCount(), 1);
    QCOMPARE(s.doc.modified, 1);
    QVERIFY(s.tree().rootItem()->isExpanded());
}

void MainFrameTest::deletingAMeasurementRecomputesTheCurveAndAsksOnClose() {
    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
        Session s;
        s.Open();
        QCOMPARE(s.doc.modified, 0);
        s.Select(s.Item(1, 2));
        const double before = s.Decay().PointY(0, 0);
        const auto files = Snapshot(s.projectDir.path());

        s.Select(s.Item(1, 2, 1));
        QVERIFY(s.tree().DeleteSelected());
        QCOMPARE(s.doc.modified, 1);
        QCOMPARE(ChildTexts(s.Item(1, 2)), QStringList({"测量0002"}));
        QCOMPARE(s.doc.store.FindPoint(1, 2)->measurementCount(), 1);
        // The selection moved on, and the views and the status bar went with it.
        QTreeWidgetItem* current = s.tree().currentItem();
        QVERIFY(current);
        QCOMPARE(s.frame->statusPane(2).text().trimmed(),
                 current->text(0).startsWith("测量") ? current->text(0) : QString("测量"));
        s.Decay();

        // The point's curve now comes from its remaining measurement alone.
        SurveyPoint alone;
        const SurveyPoint& p = *s.doc.store.FindPoint(1, 2);
        alone.sampleInterval = p.sampleInterval;
        alone.zeroIndex = p.zeroIndex;
        alone.currentOffset = p.currentOffset;
        alone.currentLength = p.currentLength;
        alone.recordLength = p.recordLength;
        alone.measurements.push_back(std::make_unique<Measurement>(*p.FindMeasurement(2)));
        ComputePointCurve(alone);
        QVERIFY(alone.curve);
        s.Select(s.Item(1, 2));
        const QwtChart& chart = s.Decay();
        QCOMPARE(chart.SeriesCount(), 1);
        QVERIFY(Near(chart.PointY(0, 0), alone.curve->values[kFirst]));
        QVERIFY(Near(chart.PointY(0, kWindowCount - 1), alone.curve->values[kLast]));
        QVERIFY(!Near(chart.PointY(0, 0), before));
        QVERIFY(Snapshot(s.projectDir.path()) == files);

        s.ui.answers.push_back(answer);
        if (answer == MessageAnswer::Cancel) {
            QVERIFY(s.frame->close());
        } else {
            QAction* exit = s.MenuAction("退出(&X)");
            QVERIFY(exit);
            exit->trigger();
        }
        QVERIFY(!s.frame->isVisible());
        QCOMPARE(s.ui.messages.size(), size_t{1});
        QCOMPARE(Q(s.ui.messages[0].text), QString("项目被修改，是否保存项目"));
        QCOMPARE(Q(s.ui.messages[0].caption), QString("Norvalis"));
        QVERIFY(s.ui.messages[0].buttons == MessageButtons::OkCancel);
        if (answer == MessageAnswer::Cancel) {
            QVERIFY(Snapshot(s.projectDir.path()) == files);
            QCOMPARE(s.doc.modified, 1);
        } else {
            QVERIFY(Snapshot(s.projectDir.path()) != files);
            QCOMPARE(s.doc.modified, 0);
            FakeUi ui;
            ProjectDocument saved(ui);
            QVERIFY(saved.OpenProjectFile(s.projectFile()) == JobResult::Done);
            QCOMPARE(Q(Outline(saved.store)), Q(Outline(s.doc.store)));
            // The measurement kept is the one that was the second.
            const Measurement& kept = *s.doc.store.FindMeasurement(1, 2, 2);
            const Measurement& reloaded = *saved.store.FindMeasurement(1, 2, 1);
            QVERIFY(Near(reloaded.current1[400], kept.current1[400]));
        }
    }
}

void MainFrameTest::saveAsWritesAProjectThatLoadsBackEqual() {
    Session s;
    s.Open();
    s.Select(s.Item(2, 3, 2));
    QVERIFY(s.tree().DeleteSelected());
    s.Select(s.Item(1, 1));
    QVERIFY(s.tree().DeleteSelected());
    const auto original = Snapshot(s.projectDir.path());

    TempDir target;
    s.ui.files.push_back((target / "copy.prj").string());
    s.frame->OnSaveAs();
    QCOMPARE(Q(s.ui.fileRequests.back().title), QString("保存项目"));
    QCOMPARE(Q(s.ui.fileRequests.back().initialName),
             Q((s.projectDir.path() / "工程0001").string()));

    QCOMPARE(s.tree().rootItem()->text(0), QString("copy"));
    QCOMPARE(Q(s.doc.Location().Name()), QString("copy"));
    QCOMPARE(s.doc.modified, 0);
    QVERIFY(fs::exists(target / "copy.prj"));
    QVERIFY(fs::is_directory(target / "copy"));
    QVERIFY(Snapshot(s.projectDir.path()) == original);

    FakeUi ui;
    ProjectDocument copy(ui);
    QVERIFY(copy.OpenProjectFile(target / "copy.prj") == JobResult::Done);
    QVERIFY(ui.messages.empty());
    QCOMPARE(Q(Outline(copy.store)), Q(Outline(s.doc.store)));
    QCOMPARE(copy.store.lineCount(), 2);
    QCOMPARE(copy.store.FindLine(1)->pointCount(), 2);
    QCOMPARE(copy.store.FindPoint(2, 3)->measurementCount(), 1);
    const Measurement& a = *s.doc.store.FindMeasurement(1, 3, 2);
    const Measurement& b = *copy.store.FindMeasurement(1, 3, 2);
    QVERIFY(Near(b.current1[400], a.current1[400]));
    QVERIFY(Near(b.voltage1[kFirst] - b.voltage2[kFirst], a.voltage1[kFirst] - a.voltage2[kFirst]));
}

void MainFrameTest::cancelledLoadLeavesAnEmptyProjectAndAWorkingWindow() {
    Session s;
    // Stop before the first point of line 2 is read.
    s.ui.cancelAtCheck = s.ui.cancelChecks + 3;
    s.Open();
    QVERIFY(s.doc.store.lines.empty());
    QVERIFY(s.tree().rootItem());
    QCOMPARE(s.tree().rootItem()->text(0), QString("survey"));
    QCOMPARE(s.tree().rootItem()->childCount(), 0);
    QVERIFY(s.doc.decayView.selection.line == nullptr);
    QVERIFY(s.doc.profileView.selection.line == nullptr);
    QVERIFY(s.ui.messages.empty());

    // The window goes on working on the empty project.
    QVERIFY(s.frame->isVisible());
    QTest::keyClick(s.frame.get(), Qt::Key_F2);
    QCOMPARE(s.frame->curveTypeBox().currentIndex(), 1);
    QTest::mouseClick(&s.frame->lineFoldButton(), Qt::LeftButton);
    QTest::mouseClick(&s.frame->axisModeButton(), Qt::LeftButton);
    s.Select(s.tree().rootItem());
    s.Decay();
    s.Profile();
    QCOMPARE(s.doc.modified, 0);

    s.Open();
    QCOMPARE(s.doc.store.lineCount(), 2);
    QCOMPARE(ChildTexts(s.tree().rootItem()), QStringList({"线号0001", "线号0002"}));
    QCOMPARE(ChildTexts(s.Item(2, 3)), QStringList({"测量0001", "测量0002"}));
    QCOMPARE(Q(s.Decay().Header()), Q("电压" + kGap + "[线号0002 点号0003 测量0002]"));
}

// A load that was cancelled read only part of the project: saving what is in memory must not
// put an empty project in place of the one on disk.
void MainFrameTest::saveAfterACancelledLoadKeepsTheProject() {
    Session s;
    const auto files = Snapshot(s.projectDir.path());
    s.ui.cancelAtCheck = s.ui.cancelChecks + 3;
    s.Open();
    QVERIFY(s.doc.store.lines.empty());
    s.frame->OnSave();
    QVERIFY(Snapshot(s.projectDir.path()) == files);
    s.Open();
    QCOMPARE(s.doc.store.lineCount(), 2);
}

// What is not loaded is not shown: neither the curves a cancelled load had read, nor those of
// the project before one that could not be read.
void MainFrameTest::chartsShowNothingOfAProjectNoLongerLoaded() {
    Session s;
    auto expectEmpty = [&s] {
        for (QwtChart* chart : {&s.Decay(), &s.Profile()}) {
            QCOMPARE(chart->SeriesCount(), 0);
            QCOMPARE(Q(chart->Header()), QString());
            QCOMPARE(Q(chart->AxisTitle(ChartAxis::Left)), QString());
            QVERIFY(!chart->RedrawPending());
        }
    };
    // The progress window lets the event loop run; the views draw nothing until the load ends.
    int drawnDuringLoad = 0;
    s.ui.onProgress = [&s, &drawnDuringLoad] {
        QCoreApplication::processEvents();
        drawnDuringLoad = std::max(drawnDuringLoad, s.frame->decayView().chart().SeriesCount());
    };
    s.ui.cancelAtCheck = s.ui.cancelChecks + 3;
    s.Open();
    QCOMPARE(drawnDuringLoad, 0);
    QVERIFY(s.doc.store.lines.empty());
    expectEmpty();
    if (QTest::currentTestFailed()) {
        return;
    }

    s.ui.onProgress = nullptr;
    s.Open();
    QCOMPARE(s.Profile().SeriesCount(), 24);
    const fs::path notAProject = s.projectDir / "other.prj";
    WriteBytes(notAProject, {'V', 'R', 'L', 0});
    s.Open(notAProject);
    QCOMPARE(s.ui.MessageTexts(), std::vector<std::string>{"工程文件类型错误"});
    QVERIFY(s.doc.store.lines.empty());
    expectEmpty();
}

// The desktop program's own progress window over a load of many points: the charts are drawn
// once when the load ends, not once per point read, and a press on Cancel stops the load before
// another point is read.
void MainFrameTest::aLoadRepaintsTheViewsOnceAndStopsAtCancel() {
    // Messages and file choosers from a script, the progress window the real one.
    struct RealProgressUi : FakeUi {
        QtUiServices qt;
        std::unique_ptr<ProgressWindow> CreateProgressWindow() override {
            return qt.CreateProgressWindow();
        }
    };
    // Counts the records read and the paints of the watched canvases.
    struct Watcher : QObject, DocumentObserver {
        int records = 0;
        int paints = 0;
        std::function<void()> onRecord;
        void MeasurementRecorded(int32_t, int32_t, int32_t, Measurement*) override {
            ++records;
            if (onRecord) {
                onRecord();
            }
        }
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    SimulationOptions o = SmallSurvey();
    o.pointsPerLine = 200;
    o.measurements = 1;
    TempDir programDir;
    TempDir projectDir;
    WriteSurvey(projectDir / "survey.prj", o);
    RealProgressUi ui;
    ProjectDocument doc{ui};
    MainWindow frame(doc, ui, programDir.path());
    frame.show();
    QCoreApplication::processEvents();
    Watcher watcher;
    doc.AddObserver(&watcher);
    QwtChart* charts[] = {&frame.decayView().chart(), &frame.profileView().chart()};
    for (QwtChart* chart : charts) {
        chart->canvas()->installEventFilter(&watcher);
    }
    auto open = [&] {
        watcher.records = 0;
        watcher.paints = 0;
        ui.files.push_back((projectDir / "survey.prj").string());
        frame.OnOpen();
        QCoreApplication::processEvents();
    };

    // A whole load: each chart is emptied when the load starts and drawn when it ends.
    open();
    QCOMPARE(watcher.records, 400);
    QCOMPARE(charts[1]->SeriesCount(), 24);
    QVERIFY2(watcher.paints <= 4, qPrintable(QString::number(watcher.paints)));

    // Cancel is pressed when the 100th record has been read, as a person would, through the
    // event loop.
    int readAtCancel = -1;
    watcher.onRecord = [&] {
        if (watcher.records != 100) {
            return;
        }
        QTimer::singleShot(0, &watcher, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                button->click();
            }
            readAtCancel = watcher.records;
        });
    };
    open();
    QVERIFY(readAtCancel >= 100);
    QCOMPARE(watcher.records, readAtCancel);
    QVERIFY(doc.store.lines.empty());
    QVERIFY(ui.messages.empty());
    for (QwtChart* chart : charts) {
        QCOMPARE(chart->SeriesCount(), 0);
    }
    QVERIFY2(watcher.paints <= 4, qPrintable(QString::number(watcher.paints)));
    doc.RemoveObserver(&watcher);
}

// The raw export's default file name follows the line and the range chosen, so that an export
// of line 2 never lands in the file named for line 1; a name the user typed stays. The progress
// bar and the result text are cleared once they no longer tell of what is chosen.
void MainFrameTest::rawExportNamesItsFileAfterTheChosenLine() {
    Session s;
    s.Open();
    auto named = [&s](int line) {
        return s.projectDir / (line == 1 ? "survey_线0001_原始数据_100_200.csv"
                                         : "survey_线0002_原始数据_100_200.csv");
    };
    const fs::path mine = s.projectDir / "mine.csv";
    const auto script = WhenShown<RawExportDialog>([&](RawExportDialog& dialog) {
        QPushButton* run = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            run = b->text() == "导出" ? b : run;
        }
        QVERIFY(run);
        QCOMPARE(dialog.fileEdit().text(),
                 Q((s.projectDir / "survey_线0001_原始数据_100_10000.csv").string()));
        Type(&dialog.field(1), "200");
        QCOMPARE(dialog.fileEdit().text(), Q(named(1).string()));
        run->click();
        QCOMPARE(dialog.progressBar().value(), 100);
        QCOMPARE(dialog.resultText().text(), QString("导出成功"));

        dialog.lineCombo().setCurrentIndex(1);
        QCOMPARE(dialog.fileEdit().text(), Q(named(2).string()));
        QCOMPARE(dialog.progressBar().value(), 0);
        QCOMPARE(dialog.resultText().text(), QString());
        run->click();
        QCOMPARE(dialog.progressBar().value(), 100);

        // A name of the user's own is kept when the line changes.
        dialog.fileEdit().selectAll();
        QTest::keyClicks(&dialog.fileEdit(), Q(mine.string()));
        QCOMPARE(dialog.progressBar().value(), 0);
        dialog.lineCombo().setCurrentIndex(0);
        QCOMPARE(dialog.fileEdit().text(), Q(mine.string()));
        run->click();
        QCOMPARE(dialog.resultText().text(), QString("导出成功"));
        dialog.reject();
    });
    s.frame->OnRawDataExport();
    QVERIFY(script->ran && script->closedByScript);

    // Each file holds the line its name says.
    TempDir expected;
    for (const auto& [line, file] : {std::pair{1, named(1)}, {2, named(2)}, {1, mine}}) {
        const fs::path wanted = expected / "line.csv";
        QCOMPARE(ExportRawData(100, 200, wanted, s.doc.store.FindLine(line)),
                 RawExportResult::Succeeded);
        QVERIFY2(ReadBytes(file) == ReadBytes(wanted), file.string().c_str());
    }
}

void MainFrameTest::cancelledSaveLeavesEveryFileAsItWas() {
    Session s;
    s.Open();
    s.Select(s.Item(1, 3, 1));
    QVERIFY(s.tree().DeleteSelected());
    const auto files = Snapshot(s.projectDir.path());
    s.ui.cancelAtCheck = s.ui.cancelChecks + 4;
    s.frame->OnSave();
    QVERIFY(Snapshot(s.projectDir.path()) == files);
    QCOMPARE(s.doc.modified, 1);

    // Save As cancelled the same way leaves no project behind and keeps the name.
    TempDir target;
    s.ui.files.push_back((target / "copy.prj").string());
    s.ui.cancelAtCheck = s.ui.cancelChecks + 1;
    s.frame->OnSaveAs();
    QVERIFY(!fs::exists(target / "copy.prj"));
    QCOMPARE(s.tree().rootItem()->text(0), QString("survey"));
    QCOMPARE(s.doc.modified, 1);
    QVERIFY(Snapshot(s.projectDir.path()) == files);
}

// Closing asks to save; when the save the user asked for fails, the window stays open with the
// changes, instead of closing on them.
void MainFrameTest::aSaveThatFailsOnCloseKeepsTheWindowOpen() {
    Session s;
    s.Open();
    s.Select(s.Item(1, 3, 1));
    QVERIFY(s.tree().DeleteSelected());
    const auto files = Snapshot(s.projectDir.path());
    test::FaultyFileSystem failing(0, test::FaultyFileSystem::Mode::FailFromThenOn);
    s.doc.SetFileSystem(failing);
    s.ui.answers.push_back(MessageAnswer::Ok);
    QVERIFY(!s.frame->close());
    QVERIFY(s.frame->isVisible());
    QCOMPARE(s.doc.modified, 1);
    QCOMPARE(s.ui.messages.size(), size_t{2});
    QVERIFY(s.ui.messages[1].text.rfind("无法写入文件，项目未保存", 0) == 0);
    QVERIFY(Snapshot(s.projectDir.path()) == files);

    s.doc.SetFileSystem(FileSystem::Real());
    s.ui.answers.push_back(MessageAnswer::Ok);
    QVERIFY(s.frame->close());
    QCOMPARE(s.doc.modified, 0);
}

// A settings file that cannot be written is reported when a dialog changes the settings; the
// program goes on with them.
void MainFrameTest::settingsThatCannotBeSavedAreReported() {
    Session s;
    fs::create_directories(s.programDir / "xinfo.inf"); // a folder in the file's place
    const auto script = WhenShown<WaveWindowDialog>([](WaveWindowDialog& dialog) {
        dialog.field(0)->edit()->setText("300");
        dialog.field(1)->edit()->setText("4000");
        dialog.accept();
    });
    s.frame->OnWaveTime();
    QVERIFY(script->ran);
    QCOMPARE(s.frame->settings().waveTimeStart, 300);
    QCOMPARE(s.ui.messages.size(), size_t{1});
    QCOMPARE(Q(s.ui.messages[0].text),
             Q("无法保存设置文件：\n" + (s.programDir / "xinfo.inf").string()));
    QCOMPARE(Q(s.ui.messages[0].caption), QString("Orvex"));
}

// Ctrl+Z and Ctrl+Y (the 文件 menu and the toolbar) take deletions back in the tree, each item
// in its place, and the actions are enabled only when there is something to undo or redo.
void MainFrameTest::undoAndRedoPutTheTreeBackAndFollowTheSavedState() {
    Session s;
    QAction& undo = s.frame->undoAction();
    QAction& redo = s.frame->redoAction();
    QCOMPARE(undo.text(), QString("撤销(&U)"));
    QCOMPARE(redo.text(), QString("重做(&R)"));
    QVERIFY(!undo.isEnabled());
    s.Open();
    const QStringList points = ChildTexts(s.Item(1));
    const QStringList measurements = ChildTexts(s.Item(1, 3));
    const std::string outline = Outline(s.doc.store);
    s.Select(s.Item(1, 2));
    QVERIFY(s.tree().DeleteSelected());
    s.Select(s.Item(1, 3, 1));
    QVERIFY(s.tree().DeleteSelected());
    const std::string deleted = Outline(s.doc.store);
    QVERIFY(undo.isEnabled());
    QVERIFY(!redo.isEnabled());

    s.frame->activateWindow();
    QApplication::setActiveWindow(s.frame.get());
    QTest::keyClick(s.frame.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ChildTexts(s.Item(1, 3)), measurements);
    undo.trigger();
    QCOMPARE(ChildTexts(s.Item(1)), points);
    QCOMPARE(ChildTexts(s.Item(1, 2)), QStringList({"测量0001", "测量0002"}));
    QCOMPARE(Outline(s.doc.store), outline);
    QCOMPARE(s.doc.modified, 0);
    QVERIFY(!undo.isEnabled());
    QVERIFY(redo.isEnabled());
    // The views draw the point put back.
    s.Select(s.Item(1, 2, 1));
    QCOMPARE(s.frame->statusPane(1).text().trimmed(), QString("点号0002"));
    QVERIFY(s.Decay().SeriesCount() > 0);

    QTest::keyClick(s.frame.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!s.Item(1, 2));
    redo.trigger();
    QCOMPARE(Outline(s.doc.store), deleted);
    QCOMPARE(ChildTexts(s.Item(1, 3)), QStringList({"测量0002"}));
    QVERIFY(!redo.isEnabled());

    // Saved here: closing asks nothing; one undo away it asks.
    s.frame->OnSave();
    QCOMPARE(s.doc.modified, 0);
    undo.trigger();
    QCOMPARE(s.doc.modified, 1);
    s.ui.messages.clear();
    s.ui.answers.push_back(MessageAnswer::Cancel);
    QVERIFY(s.frame->close());
    QCOMPARE(s.ui.messages.size(), size_t{1});
    redo.trigger();
    s.frame->show();
    s.ui.messages.clear();
    QVERIFY(s.frame->close());
    QVERIFY(s.ui.messages.empty());
}

// The mouse on a toolbar button shows the button's prompt in the status bar; when it leaves,
// "就绪" comes back. Menu items do the same.
void MainFrameTest::toolbarButtonsShowTheirPromptWhileHoveredThenReady() {
    Session s;
    QStatusBar* bar = s.frame->statusBar();
    QCOMPARE(bar->currentMessage(), QString("就绪"));
    auto* toolbar = s.frame->findChild<QToolBar*>("mainToolBar");
    QVERIFY(toolbar);
    QStringList prompts;
    for (QAction* a : toolbar->actions()) {
        QWidget* button = toolbar->widgetForAction(a);
        if (a->isSeparator() || !button) {
            continue;
        }
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        const QString shown = bar->currentMessage();
        QVERIFY2(!shown.isEmpty() && shown != "就绪", qPrintable(a->text()));
        prompts << shown;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(bar->currentMessage(), QString("就绪"));
    }
    // Open, save, undo, redo, the two settings, the curve type (its label and box), the space of
    // the apparent resistivity, the three toggles and About.
    QCOMPARE(prompts.size(), 13);
    QVERIFY(prompts.contains("打开现有工程"));
    QVERIFY(prompts.contains("设置多测道参数"));
    QVERIFY(prompts.contains("显示程序信息、版本号和版权"));

    s.frame->undoAction().showStatusText(s.frame.get());
    QCOMPARE(bar->currentMessage(), QString("撤销上一步操作"));
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(s.frame.get(), &gone);
    QCOMPARE(bar->currentMessage(), QString("就绪"));
}

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
