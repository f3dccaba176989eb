// orvex: the desktop program.
#include "document/ProjectDocument.h"
#include "widgets/MainWindow.h"
#include "widgets/QtUiServices.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    // A project named by nothing is a mistyped command line, not a project to open.
    if (argc > 1 && argv[1][0] == '\0') {
        std::fprintf(stderr, "orvex: 项目文件名为空\nusage: orvex [PROJECT.prj]\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvex");
    // The settings file lives in the folder the program was started from.
    const std::filesystem::path programFolder = QDir::currentPath().toStdString();

    orvex::QtUiServices ui;
    orvex::ProjectDocument doc(ui);
    orvex::MainWindow frame(doc, ui, programFolder);
    ui.SetParentWindow(&frame);
    frame.showMaximized();

    const QStringList args = QApplication::arguments();
    QTimer::singleShot(0, &frame, [&] {
        // The document tells the user what went wrong; the program goes on either way.
        if (args.size() > 1) {
            static_cast<void>(doc.OpenProjectFile(args.at(1).toStdString()));
        } else {
            static_cast<void>(doc.OpenProject());
        }
        frame.RefreshStatusPanes();
    });
    return QApplication::exec();
}
