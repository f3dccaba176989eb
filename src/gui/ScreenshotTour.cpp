// orvex-screenshots PROJECT.prj OUTDIR [LAYERED.prj]: opens the project in the real main window
// and saves pictures of it at the selections a user looks at first; with a layered survey, the
// result window of its line's inversion too.
#include "charts/DecayCurveView.h"
#include "charts/ProfileView.h"
#include "dialogs/AdvanceExportDialog.h"
#include "dialogs/InversionResultWindow.h"
#include "dialogs/PreprocessDialog.h"
#include "dialogs/RoofFloorExportDialog.h"
#include "widgets/MainWindow.h"
#include "widgets/ProjectTree.h"
#include "widgets/QtUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <cstdio>

namespace {

void Settle(orvex::MainWindow& frame) {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    frame.decayView().RedrawNow();
    frame.profileView().RedrawNow();
    QApplication::processEvents();
}

bool Save(orvex::MainWindow& frame, const QDir& out, const char* name) {
    Settle(frame);
    const QString path = out.filePath(name);
    if (!frame.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The file chooser answers with a file in a folder of its own; the rest is the program's.
class TourUi : public orvex::QtUiServices {
public:
    explicit TourUi(std::string file) : file_(std::move(file)) {}
    std::optional<std::string> ChooseSaveFile(const orvex::FileRequest&) override { return file_; }

private:
    std::string file_;
};

// "反演" as the user runs it from the preprocessing dialog: whole space, the default layers and
// ties, the line's points 10 m apart; its result window with the middle point chosen.
class TourInversion : public orvex::SectionDialogs {
public:
    explicit TourInversion(const QDir& out) : out_(out) {}
    std::optional<orvex::SectionSettings> AskRoofFloor(const std::string&) override { return {}; }
    std::optional<orvex::SectionSettings> AskAdvance(const std::string&,
                                                     const std::string&) override {
        return {};
    }
    std::optional<orvex::InversionRequest> AskInversion(const std::string& file) override {
        orvex::InversionRequest request;
        request.section.sectionFile = file;
        request.section.pointSpacing = 10.0;
        return request;
    }
    void ShowInversion(std::shared_ptr<const orvex::InversionOutcome> outcome,
                       const std::string& image) override {
        orvex::InversionResultWindow window(std::move(outcome), QString::fromStdString(image));
        window.resize(1100, 1100);
        window.show();
        window.SelectPoint(window.pointTable().rowCount() / 2);
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        const QString path = out_.filePath("inversion-result.png");
        saved = window.grab().save(path);
        std::printf("%s\n", qPrintable(path));
    }
    bool saved = false;

private:
    QDir out_;
};

bool InversionPicture(const char* project, const QDir& out) {
    const QTemporaryDir files;
    TourUi ui((files.path() + "/layered_反演.dat").toStdString());
    orvex::ProjectDocument doc(ui);
    if (doc.OpenProjectFile(project) != orvex::JobResult::Done || doc.store.lines.empty()) {
        std::fprintf(stderr, "cannot open %s\n", project);
        return false;
    }
    std::string surfer;
    orvex::PreprocessDialog preprocess(doc, ui, {10, 1500, 15}, doc.sampleInterval, nullptr,
                                       QDir::tempPath().toStdString(), &surfer);
    TourInversion tour(out);
    return preprocess.logic().Invert(tour) && tour.saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: orvex-screenshots PROJECT.prj OUTDIR [LAYERED.prj]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    orvex::QtUiServices ui;
    orvex::ProjectDocument doc(ui);
    // Default settings and window state every time, left nowhere.
    const QTemporaryDir settings;
    orvex::MainWindow frame(doc, ui, settings.path().toStdString());
    ui.SetParentWindow(&frame);
    frame.resize(1280, 820);
    frame.show();
    if (doc.OpenProjectFile(argv[1]) != orvex::JobResult::Done || doc.store.lines.empty()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QTreeWidgetItem* line = frame.tree().rootItem()->child(0);
    QTreeWidgetItem* point = line->child(line->childCount() / 2);
    QTreeWidgetItem* measurement = point->child(0);

    bool ok = true;
    frame.tree().setCurrentItem(point);
    frame.OnAxisMode(); // logarithmic axes
    ok = Save(frame, out, "point-normalised-log.png") && ok;
    frame.OnAxisMode();
    frame.tree().setCurrentItem(measurement);
    frame.curveTypeBox().setCurrentIndex(1);
    frame.OnCurveType(1);
    ok = Save(frame, out, "measurement-voltage.png") && ok;
    frame.curveTypeBox().setCurrentIndex(2);
    frame.OnCurveType(2);
    ok = Save(frame, out, "measurement-current.png") && ok;
    // The point's all-time apparent resistivity with its error bars: the demo survey is a
    // half-space whose records hold the step response, so it is read as one without a ramp.
    frame.spaceBox().setCurrentIndex(1);
    frame.OnSpace(1);
    doc.decayView.sounding.rampMicroseconds = 0.0;
    frame.tree().setCurrentItem(point);
    frame.curveTypeBox().setCurrentIndex(3);
    frame.OnCurveType(3);
    Settle(frame);
    const QString resistivityPath = out.filePath("point-resistivity.png");
    ok = frame.decayView().grab().save(resistivityPath) && ok;
    std::printf("%s\n", qPrintable(resistivityPath));
    frame.curveTypeBox().setCurrentIndex(0);
    frame.OnCurveType(0);
    frame.OnAxisMode();
    frame.tree().setCurrentItem(line);
    ok = Save(frame, out, "line-normalised-log.png") && ok;

    const orvex::AppSettings& s = frame.settings();
    std::string surfer; // the section renderer next to the program is found as Surfer
    orvex::PreprocessDialog preprocess(doc, ui, {s.gateStart, s.gateEnd, s.gateCount},
                                       doc.sampleInterval, &frame, QDir::tempPath().toStdString(),
                                       &surfer);
    preprocess.show();
    preprocess.pointTree().setCurrentItem(preprocess.pointTree().topLevelItem(0)->child(14));
    preprocess.logic().ToggleUpperAxes();
    preprocess.upperChart().RedrawIfChanged();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const QString path = out.filePath("preprocess.png");
    ok = preprocess.grab().save(path) && ok;
    std::printf("%s\n", qPrintable(path));
    preprocess.close();

    orvex::AdvanceExportDialog fan(ui, "/data/demo_线0001_超前探_1000_10000.dat",
                                   "/data/demo_线0001_超前探_1000_10000.bln", &frame);
    fan.show();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const QString fanPath = out.filePath("advance-dialog.png");
    ok = fan.grab().save(fanPath) && ok;
    std::printf("%s\n", qPrintable(fanPath));
    if (argc == 4) {
        ok = InversionPicture(argv[3], out) && ok;
    }
    return ok ? 0 : 1;
}
