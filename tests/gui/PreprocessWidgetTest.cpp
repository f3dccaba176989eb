// The preprocessing dialog as the user meets it, offscreen.
#include "FakeUi.h"
#include "TempDir.h"
#include "charts/QwtChart.h"
#include "dialogs/AdvanceExportDialog.h"
#include "dialogs/ImageViewer.h"
#include "dialogs/PreprocessDialog.h"
#include "dialogs/RoofFloorExportDialog.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "gates/TimeGates.h"
#include "simulation/SurveySimulator.h"
#include "widgets/UpDownField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

using namespace orvex;

namespace {

// Where the point `index` of `series` is drawn on the chart's canvas.
QPoint Pixel(const QwtChart& chart, int series, int index) {
    return QPoint(
        static_cast<int>(chart.canvasMap(QwtPlot::xBottom).transform(chart.PointX(series, index))),
        static_cast<int>(chart.canvasMap(QwtPlot::yLeft).transform(chart.PointY(series, index))));
}

// The value the Qwt curve of `series` holds for its point `index`: what the chart draws.
double DrawnY(const QwtChart& chart, int series, int index) {
    const QwtPlotItemList curves = chart.itemList(QwtPlotItem::Rtti_PlotCurve);
    return static_cast<const QwtPlotCurve*>(curves.at(series))->sample(index).y();
}

void MoveWithLeftButton(QWidget* canvas, QPoint to) {
    QMouseEvent move(QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
}

} // namespace

class PreprocessWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<test::FakeUi> ui_;
    std::unique_ptr<ProjectDocument> doc_;

private slots:
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        SimulationOptions o;
        o.lineCount = 2;
        o.pointsPerLine = 4;
        o.measurements = 2;
        o.recordLength = 1200;
        SurveyStore store;
        SimulateSurvey(o, store);
        QVERIFY(WriteSimulatedProject(*dir_ / "survey.prj", store, o).empty());
        ui_ = std::make_unique<test::FakeUi>();
        doc_ = std::make_unique<ProjectDocument>(*ui_);
        QCOMPARE(doc_->OpenProjectFile(*dir_ / "survey.prj"), JobResult::Done);
    }

    void opensOnTheFirstLineWithItsGates() {
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 24}, doc_->sampleInterval);
        QCOMPARE(dialog.lineCombo().count(), 2);
        QCOMPARE(dialog.lineCombo().currentText(), QString("线号0001"));
        QCOMPARE(dialog.pointTree().topLevelItem(0)->text(0), QString("线号0001"));
        QCOMPARE(dialog.pointTree().topLevelItem(0)->childCount(), 4);
        QCOMPARE(dialog.gateList().topLevelItemCount(), 24);
        QCOMPARE(dialog.gateList().topLevelItem(0)->text(0), QString("   1000 us"));
        QCOMPARE(dialog.axisButton().text(), QString("普通坐标"));
        QCOMPARE(dialog.upperChart().SeriesCount(), 2);
        QCOMPARE(dialog.upperChart().PointCount(1), 24);
        // Every gate marker has its error bar; the curve has none.
        QCOMPARE(dialog.upperChart().ErrorBarCount(1), 24);
        QCOMPARE(dialog.upperChart().ErrorBarCount(0), 0);
        QVERIFY(!dialog.upperChart().IsLogarithmic(ChartAxis::Left));
        QCOMPARE(dialog.lowerChart().SeriesCount(), 24);
        QVERIFY(dialog.lowerChart().IsLogarithmic(ChartAxis::Left));
        QCOMPARE(dialog.lowerChart().Header(), std::string("多测道曲线 [线0001]"));
        // On logarithmic axes the bars are drawn too, those reaching below zero cut short.
        dialog.logic().ToggleUpperAxes();
        dialog.upperChart().RedrawIfChanged();
        QCOMPARE(dialog.upperChart().ErrorBarCount(1), 24);
        QVERIFY(!dialog.upperChart().grab().isNull());
    }

    void enterAndEscapeKeepItOpenAndTheCacheFollowsTheLine() {
        auto dialog = std::make_unique<PreprocessDialog>(*doc_, *ui_, GateSettings{1000, 10000, 24},
                                                         doc_->sampleInterval);
        dialog->show();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());

        dialog->lineCombo().setCurrentIndex(1);
        QCOMPARE(dialog->lowerChart().Header(), std::string("多测道曲线 [线0002]"));
        const auto data = doc_->Location().DataFolder();
        QVERIFY(std::filesystem::exists(GateCachePath(data, 1)));
        QVERIFY(!std::filesystem::exists(GateCachePath(data, 2)));
        dialog->close();
        QVERIFY(std::filesystem::exists(GateCachePath(data, 2)));
        QCOMPARE(doc_->modified, 0);
    }

    void draggingARedMarkerMovesThatGateValueOnly() {
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 24}, doc_->sampleInterval);
        dialog.resize(1200, 800);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.manualCheck().setChecked(true);
        QwtChart& chart = dialog.upperChart();
        chart.replot();
        const std::vector<std::vector<float>> before = dialog.logic().gateValues();
        const std::vector<float> curve = doc_->store.lines[0]->points[0]->curve->values;

        const int gate = 5;
        const QPoint at(
            static_cast<int>(chart.canvasMap(QwtPlot::xBottom).transform(chart.PointX(1, gate))) -
                2,
            static_cast<int>(chart.canvasMap(QwtPlot::yLeft).transform(chart.PointY(1, gate))));
        const QPoint to(at.x(), at.y() - 40);
        QWidget* canvas = chart.canvas();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent move(QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);

        const std::vector<std::vector<float>> after = dialog.logic().gateValues();
        QVERIFY(after[0][gate] > before[0][gate]);
        for (size_t j = 0; j < after[0].size(); ++j) {
            if (j != gate) {
                QCOMPARE(after[0][j], before[0][j]);
            }
        }
        QVERIFY(after[1] == before[1]);
        QVERIFY(doc_->store.lines[0]->points[0]->curve->values == curve);
        QCOMPARE(doc_->modified, 0);

        // Restore, after its confirmation, brings the computed value back.
        ui_->answers.push_back(MessageAnswer::Ok);
        dialog.restoreCurrentButton().click();
        QCOMPARE(ui_->messages.back().text, std::string("恢复当前点的原始数据"));
        QCOMPARE(ui_->messages.back().caption, std::string("数据预处理"));
        QVERIFY(dialog.logic().gateValues()[0] == dialog.logic().computedGateValues()[0]);

        // The drag and the restore are two steps: Ctrl+Z and the buttons take them back and make
        // them again, the charts with them.
        QVERIFY(dialog.undoButton().isEnabled());
        QVERIFY(!dialog.redoButton().isEnabled());
        QApplication::setActiveWindow(&dialog);
        QTest::keyClick(&dialog, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(dialog.logic().gateValues() == after);
        QCOMPARE(chart.PointY(1, gate), static_cast<double>(after[0][gate]));
        dialog.undoButton().click();
        QVERIFY(dialog.logic().gateValues() == before);
        QVERIFY(!dialog.undoButton().isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Y, Qt::ControlModifier);
        dialog.redoButton().click();
        QVERIFY(dialog.logic().gateValues()[0] == dialog.logic().computedGateValues()[0]);
        QVERIFY(!dialog.redoButton().isEnabled());
        QCOMPARE(doc_->modified, 0);
    }

    // Each step of a drag shows on both charts at once, without waiting for the mouse to pass
    // over the other chart.
    void aDragOnOneChartShowsOnTheOtherAtOnce() {
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 24}, doc_->sampleInterval);
        dialog.resize(1200, 800);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.manualCheck().setChecked(true);
        QwtChart& upper = dialog.upperChart();
        QwtChart& lower = dialog.lowerChart();
        upper.replot();
        lower.replot();

        // A red marker of the upper chart: the lower chart's curve of that gate follows.
        const int gate = 5;
        const QPoint marker = Pixel(upper, 1, gate) - QPoint(2, 0);
        const float before = dialog.logic().gateValues()[0][gate];
        QTest::mousePress(upper.canvas(), Qt::LeftButton, Qt::NoModifier, marker);
        MoveWithLeftButton(upper.canvas(), marker - QPoint(0, 40));
        const float dragged = dialog.logic().gateValues()[0][gate];
        QVERIFY(dragged > before);
        QCOMPARE(DrawnY(lower, gate, 0), double{dragged});
        QVERIFY(!lower.RedrawPending());
        QTest::mouseRelease(upper.canvas(), Qt::LeftButton, Qt::NoModifier, marker);

        // A point of the lower chart: pressing it makes its point current on the upper chart as
        // in the tree, and dragging it moves that point's red marker.
        const int position = 2;
        const QPoint point = Pixel(lower, 0, position) - QPoint(1, 0);
        QTest::mousePress(lower.canvas(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(dialog.pointTree().currentItem()->text(0), QString("点号0003"));
        QCOMPARE(upper.Header(), std::string("归一化电压曲线 [点号0003]"));
        QCOMPARE(DrawnY(upper, 1, 0), double{dialog.logic().gateValues()[position][0]});
        QVERIFY(!upper.RedrawPending());
        const float pressed = dialog.logic().gateValues()[position][0];
        MoveWithLeftButton(lower.canvas(), point - QPoint(0, 20));
        const float moved = dialog.logic().gateValues()[position][0];
        QVERIFY(moved > pressed);
        QCOMPARE(DrawnY(upper, 1, 0), double{moved});
        QVERIFY(!upper.RedrawPending());
        QTest::mouseRelease(lower.canvas(), Qt::LeftButton, Qt::NoModifier, point);
    }

    void aTypedCountRebuildsTheListAndABadOneIsRefused() {
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 24}, doc_->sampleInterval);
        QLineEdit* count = dialog.gateField(PreprocessView::GateCount).edit();
        count->selectAll();
        QTest::keyClicks(count, "12");
        QTest::keyClick(count, Qt::Key_Return);
        QCOMPARE(dialog.gateList().topLevelItemCount(), 12);
        count->selectAll();
        QTest::keyClicks(count, "1");
        QTest::keyClick(count, Qt::Key_Return);
        QCOMPARE(ui_->messages.back().text, std::string("时间段必须大于2"));
        QCOMPARE(dialog.gateList().topLevelItemCount(), 12);
        QCOMPARE(dialog.logic().gateSettings().count, 12);
    }

    // Typing into a gate field asks nothing; the field is checked when the user commits it: Enter,
    // leaving the field, or the arrows of the count. Each commit is checked once.
    void aGateFieldIsCheckedWhenCommittedNotAtEachKey() {
        PreprocessDialog dialog(*doc_, *ui_, {200, 10000, 24}, doc_->sampleInterval);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit* end = dialog.gateField(PreprocessView::GateEnd).edit();
        QLineEdit* count = dialog.gateField(PreprocessView::GateCount).edit();
        auto typeInto = [](QLineEdit* field, const char* keys) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, keys);
            QCOMPARE(field->text(), QString(keys));
        };

        // 8, 80 and 800 lie below the start: only the whole 8000 is taken, on Enter.
        typeInto(end, "8000");
        QVERIFY(ui_->messages.empty());
        QCOMPARE(dialog.logic().gateSettings().end, 10000);
        QTest::keyClick(end, Qt::Key_Return);
        QVERIFY(ui_->messages.empty());
        QCOMPARE(dialog.logic().gateSettings().end, 8000);

        // An end below the start, committed by leaving the field: the refusal as ever, once.
        typeInto(end, "150");
        QVERIFY(ui_->messages.empty());
        count->setFocus();
        QVERIFY(!end->hasFocus());
        QCOMPARE(ui_->MessageTexts(),
                 std::vector<std::string>{"时间道起点必须小于终点（终点不超过最短曲线的末端）"});
        QCOMPARE(ui_->messages[0].caption, std::string("数据预处理"));
        end->setFocus();
        QTest::keyClick(end, Qt::Key_Return);
        QCOMPARE(ui_->messages.size(), size_t{1});
        QCOMPARE(dialog.logic().gateSettings().end, 8000);

        // A count typed and stepped with the arrow key: "1" on the way asks nothing.
        typeInto(end, "8000");
        typeInto(count, "15");
        QTest::keyClick(count, Qt::Key_Up);
        QCOMPARE(ui_->messages.size(), size_t{1});
        QCOMPARE(count->text(), QString("16"));
        QCOMPARE(dialog.logic().gateSettings().count, 16);
        QCOMPARE(dialog.gateList().topLevelItemCount(), 16);

        // The arrow buttons take no focus: a start still being typed is committed before the step.
        typeInto(dialog.gateField(PreprocessView::GateStart).edit(), "300");
        for (QToolButton* arrow :
             dialog.gateField(PreprocessView::GateCount).findChildren<QToolButton*>()) {
            if (arrow->arrowType() == Qt::UpArrow) {
                arrow->click();
            }
        }
        QCOMPARE(dialog.logic().gateSettings().start, 300);
        QCOMPARE(dialog.logic().gateSettings().count, 17);
        QCOMPARE(dialog.gateList().topLevelItem(0)->text(0), QString("    300 us"));
        QCOMPARE(ui_->messages.size(), size_t{1});
    }

    // An advance export without a direction is refused while its dialog is open: the user
    // picks a direction and keeps everything typed.
    void anAdvanceWithoutADirectionIsRefusedWhileItsDialogIsOpen() {
        AdvanceExportDialog dialog(*ui_, "/data/fan.dat", "/data/fan.bln");
        dialog.show();
        QLineEdit* receiverTurns = nullptr;
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) {
            receiverTurns = e->text() == "40" ? e : receiverTurns;
        }
        QPushButton* ok = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            ok = b->text() == "OK" ? b : ok;
        }
        QVERIFY(receiverTurns && ok);
        receiverTurns->selectAll();
        QTest::keyClicks(receiverTurns, "7");
        for (int k = 0; k < 13; ++k) {
            dialog.direction(k).setChecked(false);
        }
        ok->click();
        QCOMPARE(ui_->MessageTexts(), std::vector<std::string>{"请至少选择一个方向"});
        QCOMPARE(ui_->messages[0].caption, std::string("数据预处理"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(receiverTurns->text(), QString("7"));

        // One ray spans no area to draw: refused the same way.
        dialog.direction(6).setChecked(true);
        ok->click();
        QCOMPARE(ui_->messages.size(), size_t{2});
        QCOMPARE(ui_->messages[1].text,
                 std::string("超前探断面至少需要两个方向上的测点才能成图，请再选择方向"));
        QVERIFY(dialog.isVisible());

        dialog.direction(7).setChecked(true);
        ok->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ui_->messages.size(), size_t{2});
        QCOMPARE(dialog.settings().receiverTurns, 7);
        QCOMPARE(dialog.settings().sectionFile, std::string("/data/fan.dat"));
        for (int k = 0; k < 13; ++k) {
            QCOMPARE(dialog.settings().angleSelected[static_cast<size_t>(k)], k == 6 || k == 7);
        }
    }

    // Pressing the two export buttons on a simulated survey, through the real export dialogs and
    // the section renderer that stands in for Surfer, leaves the section, its grid and its
    // pictures beside each other, and shows the picture.
    void bothExportsDrawTheirSections() {
        const auto settings = *dir_ / "settings";
        std::filesystem::create_directories(settings);
        QVERIFY(SaveSettings(settings, AppSettings{}, ORVEX_SURFER));
        std::string surferPath;
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 24}, doc_->sampleInterval, nullptr,
                                settings, &surferPath);
        dialog.show();
        QCOMPARE(dialog.surferPathEdit().text().toStdString(), std::string(ORVEX_SURFER));
        QVERIFY(ui_->messages.empty());

        struct Case {
            QPushButton* button;
            const char* file;
        };
        for (const Case c : {Case{&dialog.roofFloorButton(), "roof floor.dat"},
                             Case{&dialog.advanceButton(), "fan.dat"}}) {
            const auto section = *dir_ / c.file;
            ui_->files.push_back(section.string());
            // The export dialog opens modally: accept it with its defaults once it is up.
            QTimer::singleShot(0, [] {
                std::function<void()> accept = [&accept] {
                    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                        if (qobject_cast<RoofFloorExportDialog*>(d) ||
                            qobject_cast<AdvanceExportDialog*>(d)) {
                            d->accept();
                            return;
                        }
                    }
                    QTimer::singleShot(20, accept);
                };
                accept();
            });
            c.button->click();
            for (const char* extension : {".dat", ".grd", ".png", ".svg"}) {
                QVERIFY2(std::filesystem::exists(
                             std::filesystem::path(section).replace_extension(extension)),
                         extension);
            }
            const auto viewers = dialog.findChildren<ImageViewer*>();
            QVERIFY(!viewers.isEmpty());
            QCOMPARE(viewers.last()->windowTitle(),
                     QString::fromStdString(
                         std::filesystem::path(section).replace_extension(".png").string()));
            QVERIFY(viewers.last()->loaded());
        }
        QCOMPARE(surferPath, std::string(ORVEX_SURFER));
        dialog.close();
        QVERIFY(!std::filesystem::exists(doc_->Location().DataFolder().parent_path() /
                                         "__tempScript.bas"));
    }

    // "导出报告" asks for the PDF, runs the sections, the inversion and the renderer under a
    // progress window, and names the file it wrote; cancelled in the progress window or in the
    // file chooser, it leaves no file and says nothing.
    void theReportIsWrittenWholeOrNotAtAll() {
        const auto settings = *dir_ / "settings";
        std::filesystem::create_directories(settings);
        QVERIFY(SaveSettings(settings, AppSettings{}, ORVEX_SURFER));
        std::string surferPath;
        PreprocessDialog dialog(*doc_, *ui_, {1000, 10000, 12}, doc_->sampleInterval, nullptr,
                                settings, &surferPath);
        InversionSettings small = dialog.inversionSettings();
        QCOMPARE(small.layers, 25);
        QCOMPARE(small.lateral, 0.3);
        small.layers = 12;
        dialog.SetInversionSettings(small);
        dialog.show();
        const auto pdf = *dir_ / "report.pdf";

        const size_t windows = ui_->progress.size();
        ui_->files.push_back(std::nullopt);
        dialog.reportButton().click();
        QCOMPARE(ui_->fileRequests.back().defaultExtension, std::string("pdf"));
        QVERIFY(ui_->fileRequests.back().initialName.find("survey_线0001_报告_1000_10000.pdf") !=
                std::string::npos);
        QCOMPARE(ui_->progress.size(), windows);

        for (int check : {0, 1, 3}) {
            ui_->files.push_back(pdf.string());
            ui_->cancelChecks = 0;
            ui_->cancelAtCheck = check;
            dialog.reportButton().click();
            QVERIFY(!std::filesystem::exists(pdf));
            QVERIFY(ui_->messages.empty());
        }

        ui_->files.push_back(pdf.string());
        ui_->cancelAtCheck = -1;
        dialog.reportButton().click();
        QCOMPARE(ui_->MessageTexts(), std::vector<std::string>{"报告已导出：\n" + pdf.string()});
        const std::vector<uint8_t> bytes = test::ReadBytes(pdf);
        QVERIFY(bytes.size() > 1000);
        QCOMPARE(std::string(bytes.begin(), bytes.begin() + 5), std::string("%PDF-"));
        const test::ProgressLog& log = ui_->progress.back();
        QVERIFY(log.started);
        QCOMPARE(log.positions.back(), 100);
        QVERIFY(std::is_sorted(log.positions.begin(), log.positions.end()));
        // Nothing of the sections is left beside the project.
        QVERIFY(!std::filesystem::exists(*dir_ / "__tempScript.bas"));
    }
};

QTEST_MAIN(PreprocessWidgetTest)
#include "PreprocessWidgetTest.moc"
