// "反演" in the preprocessing dialog as the user meets it, offscreen: the settings, a run that is
// cancelled, and a run that shows its points and each point's model.
#include "FakeUi.h"
#include "TempDir.h"
#include "charts/QwtChart.h"
#include "dialogs/InversionDialog.h"
#include "dialogs/InversionResultWindow.h"
#include "dialogs/PreprocessDialog.h"
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "physics/LayeredEarth.h"
#include "simulation/SurveySimulator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <fstream>
#include <functional>

using namespace orvex;

namespace {

// Runs `act` on the inversion's settings dialog once it is up; the dialog opens modally.
void WhenTheSettingsOpen(std::function<void(InversionDialog&)> act) {
    QTimer::singleShot(0, [act] {
        std::function<void()> look = [&look, act] {
            if (auto* d = qobject_cast<InversionDialog*>(QApplication::activeModalWidget())) {
                act(*d);
                return;
            }
            QTimer::singleShot(20, look);
        };
        look();
    });
}

// The files of the survey's folder, the program's settings left out.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.path().parent_path().filename() != "settings") {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

constexpr int kPoints = 3;
constexpr int kLayers = 12;

} // namespace

class InversionWidgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<test::FakeUi> ui_;
    std::unique_ptr<ProjectDocument> doc_;
    std::filesystem::path settings_;
    std::string surfer_; // the program's Surfer path

    std::unique_ptr<PreprocessDialog> OpenDialog() {
        // Twelve gates, where the simulated slab shows.
        auto dialog =
            std::make_unique<PreprocessDialog>(*doc_, *ui_, GateSettings{10, 1500, 12},
                                               doc_->sampleInterval, nullptr, settings_, &surfer_);
        dialog->show();
        return dialog;
    }

private slots:
    // A small survey of a conductive slab in whole space: three points, so that an inversion in
    // the sanitizer build takes seconds.
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        SimulationOptions o;
        o.lineCount = 1;
        o.pointsPerLine = kPoints;
        o.measurements = 2;
        o.earth = LayeredEarth{{100.0, 5.0, 100.0}, {30.0, 45.0}};
        o.noise = 2e-5;
        SurveyStore store;
        SimulateSurvey(o, store);
        QVERIFY(WriteSimulatedProject(*dir_ / "slab.prj", store, o).empty());
        settings_ = *dir_ / "settings";
        std::filesystem::create_directories(settings_);
        QVERIFY(SaveSettings(settings_, AppSettings{}, ORVEX_SURFER));
        ui_ = std::make_unique<test::FakeUi>();
        doc_ = std::make_unique<ProjectDocument>(*ui_);
        QCOMPARE(doc_->OpenProjectFile(*dir_ / "slab.prj"), JobResult::Done);
    }

    // The button asks where the section goes, then opens the settings with their defaults; a
    // refused field keeps it open; Cancel ends it with nothing run or written.
    void theButtonOpensTheSettingsAndCancelRunsNothing() {
        auto dialog = OpenDialog();
        QCOMPARE(dialog->invertButton().text(), QString("反演"));
        const auto before = FilesIn(dir_->path());
        const size_t windows = ui_->progress.size(); // the project's load had one
        ui_->files.push_back((*dir_ / "inverted.dat").string());
        bool seen = false;
        WhenTheSettingsOpen([&](InversionDialog& d) {
            seen = true;
            QCOMPARE(d.spaceCombo().currentText(), QString("全空间"));
            QCOMPARE(d.layersEdit().text(), QString("25"));
            QCOMPARE(d.lateralEdit().text(), QString("0.3"));
            QVERIFY(!d.singleCheck().isChecked());
            QVERIFY(d.automaticColoursCheck().isChecked());
            QVERIFY(!d.colourMinEdit().isEnabled());
            // The relative section's depth coefficient has no say in an inversion.
            for (const QLabel* label : d.findChildren<QLabel*>()) {
                QVERIFY(label->text() != "深度系数");
            }
            d.automaticColoursCheck().setChecked(false);
            d.colourMinEdit().setText("100");
            d.colourMaxEdit().setText("10");
            d.accept();
            QVERIFY(d.isVisible());
            d.reject();
        });
        dialog->invertButton().click();
        QVERIFY(seen);
        QCOMPARE(ui_->fileRequests.size(), size_t{1});
        QVERIFY(ui_->fileRequests[0].initialName.find("slab_线0001_反演_10_1500.dat") !=
                std::string::npos);
        QCOMPARE(ui_->MessageTexts(), std::vector<std::string>{"色标下限必须小于上限"});
        QCOMPARE(ui_->progress.size(), windows);
        QVERIFY(dialog->findChildren<InversionResultWindow*>().isEmpty());
        QCOMPARE(FilesIn(dir_->path()), before);
        QVERIFY(dialog->isEnabled());
    }

    // Cancel in the progress window at its first look: no result, no file, no message, and the
    // dialog works on.
    void aCancelledRunShowsNothingAndWritesNothing() {
        auto dialog = OpenDialog();
        const auto before = FilesIn(dir_->path());
        const size_t windows = ui_->progress.size();
        ui_->files.push_back((*dir_ / "inverted.dat").string());
        ui_->cancelAtCheck = ui_->cancelChecks;
        WhenTheSettingsOpen([](InversionDialog& d) {
            d.layersEdit().setText(QString::number(kLayers));
            d.accept();
        });
        dialog->invertButton().click();
        QCOMPARE(ui_->progress.size(), windows + 1);
        QVERIFY(ui_->progress.back().started);
        QVERIFY(ui_->messages.empty());
        QVERIFY(dialog->findChildren<InversionResultWindow*>().isEmpty());
        QCOMPARE(FilesIn(dir_->path()), before);
        QVERIFY(dialog->isEnabled());
    }

    // A whole run: one row per point with its misfit and depth of investigation, the model of
    // the first point as a staircase of the chosen layers, another point's on a click; the
    // choices are offered again the next time.
    void aRunShowsEveryPointAndTheModelOfTheOneSelected() {
        auto dialog = OpenDialog();
        ui_->files.push_back((*dir_ / "inverted.dat").string());
        WhenTheSettingsOpen([](InversionDialog& d) {
            d.layersEdit().setText(QString::number(kLayers));
            d.lateralEdit().setText("0.5");
            d.accept();
        });
        dialog->invertButton().click();
        QVERIFY2(ui_->messages.empty(), ui_->messages.empty() ? "" : ui_->messages[0].text.c_str());
        QVERIFY(!ui_->progress.empty() && ui_->progress.back().started);
        QCOMPARE(ui_->progress.back().positions.back(), 100);
        const auto windows = dialog->findChildren<InversionResultWindow*>();
        QCOMPARE(windows.size(), 1);
        InversionResultWindow& result = *windows[0];
        QVERIFY(result.isVisible());
        // The section, its depth of investigation and what the renderer made of them, side by
        // side; the window shows the picture.
        for (const char* made :
             {"inverted.dat", "inverted_doi.bln", "inverted.grd", "inverted.png", "inverted.svg"}) {
            QVERIFY2(std::filesystem::exists(*dir_ / made), made);
        }
        QVERIFY(result.pictureLoaded());
        // "导出报告" inverts with the same choices.
        QCOMPARE(dialog->inversionSettings().layers, kLayers);
        QCOMPARE(dialog->inversionSettings().lateral, 0.5);
        QTableWidget& table = result.pointTable();
        QCOMPARE(table.rowCount(), kPoints);
        for (int r = 0; r < kPoints; ++r) {
            QCOMPARE(table.item(r, 0)->text(), QString::number(r + 1));
            QVERIFY(table.item(r, 1)->text().toDouble() > 0.0);
            QVERIFY(table.item(r, 2)->text().toDouble() > 0.0);
        }
        QwtChart& chart = result.modelChart();
        QCOMPARE(chart.Header(), std::string("反演模型 [线号0001 点号0001]"));
        QCOMPARE(chart.PointCount(kModelSeries), 2 * kLayers);
        QVERIFY(chart.PointCount(kObservedSeries) > 0);
        QCOMPARE(chart.ErrorBarCount(kObservedSeries), chart.PointCount(kObservedSeries));
        QCOMPARE(chart.PointCount(kDoiSeries), 2);
        QVERIFY(chart.IsLogarithmic(ChartAxis::Left) && chart.IsLogarithmic(ChartAxis::Bottom));
        // The conductive slab shows as the model's lowest step, between 20 and 50 m.
        int lowest = 0;
        for (int i = 0; i < chart.PointCount(kModelSeries); ++i) {
            lowest =
                chart.PointY(kModelSeries, i) < chart.PointY(kModelSeries, lowest) ? i : lowest;
        }
        QVERIFY(chart.PointX(kModelSeries, lowest) > 20.0);
        QVERIFY(chart.PointX(kModelSeries, lowest) < 50.0);

        const QRect row = table.visualItemRect(table.item(2, 0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(chart.Header(), std::string("反演模型 [线号0001 点号0003]"));
        QVERIFY(!chart.grab().isNull());
        // Chosen from the program, the point is the table's row too.
        result.SelectPoint(1);
        QCOMPARE(chart.Header(), std::string("反演模型 [线号0001 点号0002]"));
        QCOMPARE(table.currentRow(), 1);

        WhenTheSettingsOpen([](InversionDialog& d) {
            QCOMPARE(d.layersEdit().text(), QString::number(kLayers));
            QCOMPARE(d.lateralEdit().text(), QString("0.5"));
            d.reject();
        });
        ui_->files.push_back((*dir_ / "inverted.dat").string());
        dialog->invertButton().click();
        // A preprocessing dialog opened later reports with the choices kept.
        const auto later = OpenDialog();
        QCOMPARE(later->inversionSettings().layers, kLayers);
        QCOMPARE(later->inversionSettings().lateral, 0.5);
    }

    // The section in the advance fan: a single direction is refused while the dialog is open,
    // two make the fan, drawn as the line's section is.
    void aFanRunDrawsTheFanOfTheDirectionsChecked() {
        auto dialog = OpenDialog();
        ui_->files.push_back((*dir_ / "fan.dat").string());
        bool refused = false;
        WhenTheSettingsOpen([&](InversionDialog& d) {
            QVERIFY(!d.direction(6).isEnabled());
            d.sectionCombo().setCurrentIndex(1);
            QVERIFY(d.direction(6).isEnabled());
            d.layersEdit().setText(QString::number(kLayers));
            for (int k = 0; k < 13; ++k) {
                d.direction(k).setChecked(k == 6);
            }
            d.accept();
            refused = d.isVisible();
            d.direction(7).setChecked(true);
            d.accept();
        });
        dialog->invertButton().click();
        QVERIFY(refused);
        QCOMPARE(
            ui_->MessageTexts(),
            std::vector<std::string>{"超前探断面至少需要两个方向上的测点才能成图，请再选择方向"});
        const auto windows = dialog->findChildren<InversionResultWindow*>();
        QCOMPARE(windows.size(), 1);
        for (const char* made : {"fan.dat", "fan_doi.bln", "fan.png"}) {
            QVERIFY2(std::filesystem::exists(*dir_ / made), made);
        }
        QVERIFY(windows[0]->pictureLoaded());
        // Two directions: the first two points, on the rays at 90 and 105 degrees.
        std::ifstream rows(*dir_ / "fan.dat");
        int count = 0;
        for (double x, y, z; rows >> x >> y >> z; ++count) {
            QVERIFY(y > 0.0 && z > 0.0);
        }
        QCOMPARE(count, 2 * kLayers);
    }
};

QTEST_MAIN(InversionWidgetTest)
#include "InversionWidgetTest.moc"
