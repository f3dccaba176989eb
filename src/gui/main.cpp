// orvex: the desktop program.
#include "document/ProjectDocument.h"
#include "formats/AppSettings.h"
#include "platform/BuildInfo.h"
#include "widgets/MainWindow.h"
#include "widgets/QtTranslations.h"
#include "widgets/QtUiServices.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before any window, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("orvex %s\n", orvex::kProgramVersion);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: orvex [PROJECT.prj]\n"
                    "The desktop program for transient electromagnetic surveys: opens "
                    "PROJECT.prj,\nor asks for a project when none is given.\n\n"
                    "Options:\n"
                    "  --help     print this text and exit\n"
                    "  --version  print the program's version and exit\n");
        return 0;
    }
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
        // For the package test: the installed program proves that it starts and loads the
        // project, ending 0 when the project has lines and 1 when it has none.
        if (std::getenv("ORVEX_QUIT_AFTER_LOAD")) {
            QApplication::exit(doc.store.lines.empty() ? 1 : 0);
        }
    });
    return QApplication::exec();
}
