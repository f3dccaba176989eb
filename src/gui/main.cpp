// orvex: the desktop program.
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "widgets/MainWindow.h"
#include "widgets/QtTranslations.h"
#include "widgets/QtUiServices.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // A project named by nothing is a mistyped command line, not a project to open.
    if (argc > 1 && argv[1][0] == '\0') {
        std::fprintf(stderr, "orvex: 项目文件名为空\nusage: orvex [PROJECT.prj]\n");
        return 1;
    }
    // Sharp text and icons on high-density screens; both must come before the application.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvex");
    // File choosers and message boxes speak the program's language.
    orvex::InstallQtTranslations(app, QLocale::system());
    // Every dialog opens whole on the screen it belongs to.
    orvex::ScreenFit fit;
    app.installEventFilter(&fit);
    // The settings live in the user's configuration folder; one left in the folder the program
    // was started from, where they used to be kept, is taken over once.
    const std::filesystem::path settingsFolder = orvex::ChooseSettingsFolder(
        orvex::UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
        QDir::currentPath().toStdString());

    orvex::QtUiServices ui;
    orvex::ProjectDocument doc(ui);
    orvex::MainWindow frame(doc, ui, settingsFolder);
    ui.SetParentWindow(&frame);
    if (frame.restoredGeometry()) {
        frame.show();
    } else {
        frame.showMaximized();
    }

    const QStringList args = QApplication::arguments();
    QTimer::singleShot(0, &frame, [&] {
        // The document tells the user what went wrong; the program goes on either way.
        if (args.size() > 1) {
            frame.OpenProjectFile(args.at(1).toStdString());
        } else {
            frame.OnOpen();
        }
    });
    return QApplication::exec();
}
