// How the program fits the Linux desktop, offscreen: Qt's own dialogs in Chinese, the window's
// state and the last projects remembered in the settings folder, a project dropped on the
// window, and every window whole on a small screen.
#include "FakeUi.h"
#include "TempDir.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/AdvanceExportDialog.h"
#include "dialogs/ImageViewer.h"
#include "dialogs/PreprocessDialog.h"
#include "dialogs/ProfileSettingsDialog.h"
#include "dialogs/RawExportDialog.h"
#include "dialogs/RoofFloorExportDialog.h"
#include "dialogs/WaveWindowDialog.h"
#include "document/ProjectDocument.h"
#include "simulation/SurveySimulator.h"
#include "widgets/MainWindow.h"
#include "widgets/QtTranslations.h"
#include "widgets/QtUiServices.h"
#include "widgets/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace fs = std::filesystem;
using namespace orvex;
using namespace orvex::test;

namespace {

void WriteSurvey(const fs::path& projectFile) {
    SimulationOptions o;
    o.lineCount = 1;
    o.pointsPerLine = 3;
    o.measurements = 1;
    o.recordLength = 1200;
    SurveyStore store;
    SimulateSurvey(o, store);
    if (!WriteSimulatedProject(projectFile, store, o).empty()) {
        qFatal("cannot write the simulated project");
    }
}

// The whole window, frame included, lies inside `area`.
bool Inside(const QWidget& w, const QRect& area) {
    return area.contains(w.frameGeometry());
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        // Nothing of a test reaches the real configuration folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((config_ / "xdg").string()));
        qputenv("HOME", QByteArray::fromStdString((config_ / "home").string()));
    }

    void qtTextsFollowTheProgramInTheSystemsScript() {
        struct Case {
            const char* system;
            QLocale::Script script;
        } cases[] = {
            {"zh_CN", QLocale::SimplifiedChineseScript},
            {"zh_SG", QLocale::SimplifiedChineseScript},
            {"zh_TW", QLocale::TraditionalChineseScript},
            {"zh_HK", QLocale::TraditionalChineseScript},
            {"en_US", QLocale::SimplifiedChineseScript}, // the program's own language
            {"C", QLocale::SimplifiedChineseScript},
            {"de_DE", QLocale::SimplifiedChineseScript},
        };
        for (const Case& c : cases) {
            const QLocale chosen = QtTextsLocale(QLocale(c.system));
            QCOMPARE(chosen.language(), QLocale::Chinese);
            QVERIFY2(chosen.script() == c.script, c.system);
        }
    }

    // Under a Chinese locale the buttons of a (non-native) file chooser and of a message box
    // read in Chinese.
    void fileChooserButtonsAreChineseUnderAChineseLocale() {
        QVERIFY(InstallQtTranslations(*qApp, QLocale("zh_CN")));
        QFileDialog chooser(nullptr, "打开工程", QString::fromStdString(config_.path().string()));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        chooser.setFileMode(QFileDialog::ExistingFile);
        auto* buttons = chooser.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QString("打开(&O)"));
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), QString("保存(&S)"));
        QStringList labels;
        for (QLabel* label : chooser.findChildren<QLabel*>()) {
            labels << label->text();
        }
        QVERIFY2(labels.contains("查找范围："), qPrintable(labels.join('|')));

        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
        QVERIFY(!box.button(QMessageBox::Yes)->text().contains("Yes"));
    }

    // Size, position, splitters and the last projects come back in the next run; the recent
    // menu opens its projects.
    void windowStateAndRecentProjectsAreRemembered() {
        TempDir settings, projects;
        WriteSurvey(projects / "a.prj");
        WriteSurvey(projects / "b.prj");
        QList<int> outer, inner;
        {
            FakeUi ui;
            ProjectDocument doc(ui);
            MainWindow frame(doc, ui, settings.path());
            QVERIFY(!frame.restoredGeometry());
            QVERIFY(!frame.recentMenu().isEnabled());
            frame.setGeometry(30, 40, 700, 500);
            frame.show();
            auto splitters = frame.findChildren<QSplitter*>();
            QCOMPARE(splitters.size(), 2);
            splitters[0]->setSizes({100, 300});
            splitters[1]->setSizes({200, 450});
            outer = splitters[0]->sizes();
            inner = splitters[1]->sizes();
            frame.OpenProjectFile(projects / "a.prj");
            frame.OpenProjectFile(projects / "missing.prj"); // not listed
            ui.files.push_back((projects / "b.prj").string());
            frame.OnOpen();
            frame.OpenProjectFile(projects / "a.prj");
            QCOMPARE(frame.recentProjects(),
                     (std::vector<std::string>{(projects / "a.prj").string(),
                                               (projects / "b.prj").string()}));
        }
        QVERIFY(fs::exists(settings / "orvex.ini"));
        FakeUi ui;
        ProjectDocument doc(ui);
        MainWindow frame(doc, ui, settings.path());
        QVERIFY(frame.restoredGeometry());
        QCOMPARE(frame.geometry(), QRect(30, 40, 700, 500));
        frame.show();
        auto splitters = frame.findChildren<QSplitter*>();
        QCOMPARE(splitters[0]->sizes(), outer);
        QCOMPARE(splitters[1]->sizes(), inner);
        QMenu& recent = frame.recentMenu();
        QVERIFY(recent.isEnabled());
        QCOMPARE(recent.actions().size(), 2);
        QCOMPARE(recent.actions()[0]->text(),
                 "&1 " + QString::fromStdString((projects / "a.prj").string()));
        recent.actions()[1]->trigger();
        QCOMPARE(doc.Location().ProjectFile(), projects / "b.prj");
        QCOMPARE(doc.store.lineCount(), 1);
        QCOMPARE(frame.recentProjects().front(), (projects / "b.prj").string());
    }

    // A .prj dropped on the window opens; anything else is refused at the door.
    void aProjectDroppedOnTheWindowOpens() {
        TempDir settings, projects;
        WriteSurvey(projects / "dropped.prj");
        FakeUi ui;
        ProjectDocument doc(ui);
        MainWindow frame(doc, ui, settings.path());
        frame.show();
        QVERIFY(frame.acceptDrops());
        // A project with a change not saved: the drop offers to save it first.
        WriteSurvey(projects / "first.prj");
        frame.OpenProjectFile(projects / "first.prj");
        doc.DeletePoint(1, doc.store.lines[0]->points[0]->pointNumber);
        ui.answers.push_back(MessageAnswer::Cancel); // close it without saving
        struct Case {
            QList<QUrl> urls;
            bool accepted;
        } cases[] = {
            {{QUrl::fromLocalFile(QString::fromStdString((projects / "notes.txt").string()))},
             false},
            {{QUrl("https://example.org/x.prj")}, false},
            {{QUrl::fromLocalFile("/a.prj"), QUrl::fromLocalFile("/b.prj")}, false},
            {{QUrl::fromLocalFile(QString::fromStdString((projects / "dropped.prj").string()))},
             true},
        };
        for (const Case& c : cases) {
            QMimeData data;
            data.setUrls(c.urls);
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&frame, &enter);
            QCOMPARE(enter.isAccepted(), c.accepted);
            if (c.accepted) {
                QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(&frame, &drop);
            }
        }
        QCOMPARE(doc.Location().ProjectFile(), projects / "dropped.prj");
        QCOMPARE(doc.store.lineCount(), 1);
        QCOMPARE(frame.recentProjects().size(), size_t{2});
        QCOMPARE(ui.messages.size(), size_t{1});
        QCOMPARE(QString::fromStdString(ui.messages[0].text), QString("项目被修改，是否保存项目"));
    }

    void placementStaysInsideTheAvailableArea() {
        const QRect screen(0, 0, 800, 600);
        struct Case {
            QSize size;
            QRect over;
            QRect expected;
        } cases[] = {
            {{400, 300}, {}, {200, 150, 400, 300}},                   // centred on the screen
            {{400, 300}, {0, 0, 200, 100}, {0, 0, 400, 300}},         // parent in a corner
            {{400, 300}, {500, 400, 300, 200}, {400, 300, 400, 300}}, // the other corner
            {{1240, 790}, {0, 0, 800, 600}, {0, 0, 800, 600}},        // larger than the screen
            {{300, 200}, {100, 100, 400, 300}, {150, 150, 300, 200}}, // centred on its parent
        };
        for (const Case& c : cases) {
            QCOMPARE(PlaceWithin(c.size, c.over, screen), c.expected);
        }
        // A screen that does not start at the origin (a second monitor, a panel on the left).
        QCOMPARE(PlaceWithin({500, 500}, {}, QRect(1920, 40, 1024, 560)),
                 QRect(1920 + 262, 40 + 30, 500, 500));
    }

    // Every dialog and the picture viewer open whole on a small screen (the offscreen screen is
    // 800 x 600) and on a smaller area still.
    void everyDialogOpensWholeOnASmallScreen() {
        ScreenFit fit;
        qApp->installEventFilter(&fit);
        TempDir projects;
        WriteSurvey(projects / "s.prj");
        FakeUi ui;
        ProjectDocument doc(ui);
        QVERIFY(doc.OpenProjectFile(projects / "s.prj") == JobResult::Done);
        QImage big(3000, 2000, QImage::Format_RGB32);
        big.fill(Qt::blue);
        QVERIFY(big.save(QString::fromStdString((projects / "big.png").string())));
        QWidget main;
        main.setGeometry(0, 0, 800, 600);
        main.show();

        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.push_back(std::make_unique<PreprocessDialog>(doc, ui, GateSettings{1000, 10000, 24},
                                                             doc.sampleInterval, &main));
        dialogs.push_back(std::make_unique<RoofFloorExportDialog>(ui, "a.dat", &main));
        dialogs.push_back(std::make_unique<AdvanceExportDialog>(ui, "a.dat", "b.dat", &main));
        dialogs.push_back(
            std::make_unique<RawExportDialog>(ui, doc.store, 100, 10000, doc.Location(), &main));
        dialogs.push_back(std::make_unique<ProfileSettingsDialog>(ui, 1000, 10000, 24, &main));
        dialogs.push_back(std::make_unique<WaveWindowDialog>(ui, 100, 10000, &main));
        dialogs.push_back(std::make_unique<AboutDialog>(&main));
        dialogs.push_back(std::make_unique<ImageViewer>(
            QString::fromStdString((projects / "big.png").string()), &main));
        const QRect screen = main.screen()->availableGeometry();
        for (auto& dialog : dialogs) {
            dialog->show();
            QVERIFY2(Inside(*dialog, screen), dialog->metaObject()->className());
            dialog->hide();
            // A smaller area still: the window shrinks with it.
            const QRect small(10, 20, 640, 480);
            FitOnScreen(*dialog, small);
            const QRect got = dialog->frameGeometry();
            QVERIFY2(Inside(*dialog, small), qPrintable(QString("%1 %2,%3 %4x%5")
                                                            .arg(dialog->metaObject()->className())
                                                            .arg(got.x())
                                                            .arg(got.y())
                                                            .arg(got.width())
                                                            .arg(got.height())));
        }
        qApp->removeEventFilter(&fit);
        // On the small area the preprocessing dialog's controls scroll, all of them reachable.
        dialogs[0]->show();
        FitOnScreen(*dialogs[0], QRect(0, 0, 640, 480));
        QApplication::processEvents();
        auto* scroller = dialogs[0]->findChild<QScrollArea*>();
        QVERIFY(scroller);
        QVERIFY(scroller->verticalScrollBar()->maximum() > 0);
        QVERIFY(scroller->widget()->height() >= scroller->widget()->minimumSizeHint().height());
        if (auto* preprocess = dynamic_cast<PreprocessDialog*>(dialogs[0].get())) {
            preprocess->close(); // writes the line's gate cache, as when the user closes it
        }
    }

    // The viewer is resizable and its picture follows the window both ways.
    void theImageViewerScalesItsPicture() {
        TempDir dir;
        QImage picture(1200, 600, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = QString::fromStdString((dir / "p.png").string());
        QVERIFY(picture.save(path));
        ImageViewer viewer(path);
        viewer.resize(700, 400);
        viewer.show();
        QApplication::processEvents();
        auto* label = viewer.findChild<QLabel*>();
        QVERIFY(label);
        const QSize large = label->pixmap(Qt::ReturnByValue).size();
        viewer.resize(350, 250);
        QApplication::processEvents();
        QCOMPARE(viewer.size(), QSize(350, 250));
        const QSize small = label->pixmap(Qt::ReturnByValue).size();
        QVERIFY(small.width() < large.width());
        QVERIFY(small.width() <= label->width() && small.height() <= label->height());
        QCOMPARE(small.width(), 2 * small.height()); // the picture keeps its proportions
    }

    // The caption of a message box fits whole in its title bar, however short the text.
    void messageBoxCaptionsAreNotCut() {
        const QString caption = "一个相当长的消息框标题，比正文长得多的标题";
        QMessageBox box(QMessageBox::NoIcon, caption, "好", QMessageBox::NoButton);
        box.addButton("确定", QMessageBox::AcceptRole);
        KeepCaptionWhole(box);
        box.show();
        QApplication::processEvents();
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY(box.width() >= title.horizontalAdvance(caption) + 100);
    }

    // The load progress window opens centred on the main window and stays so when its text
    // grows.
    void theProgressWindowIsCentredOnTheMainWindow() {
        QWidget main;
        main.setGeometry(100, 50, 600, 500);
        main.show();
        QtUiServices ui;
        ui.SetParentWindow(&main);
        ScreenFit fit;
        qApp->installEventFilter(&fit);
        auto progress = ui.CreateProgressWindow();
        progress->SetTitle("正在读取");
        progress->SetLine(1, "读取工程");
        progress->Start();
        qApp->removeEventFilter(&fit);
        auto* dialog = main.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        const QPoint centre = main.geometry().center();
        QVERIFY((dialog->geometry().center() - centre).manhattanLength() <= 2);
        progress->SetLine(2, QString(40, QChar(0x7EBF)).toStdString());
        QVERIFY((dialog->geometry().center() - centre).manhattanLength() <= 4);
        // Wider than the screen: it stays whole on it.
        progress->SetLine(2, QString(90, QChar(0x7EBF)).toStdString());
        QVERIFY(Inside(*dialog, dialog->screen()->availableGeometry()));
    }

private:
    TempDir config_;
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
