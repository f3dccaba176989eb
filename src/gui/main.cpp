// orvex: the desktop program.
#include "CMainFrame.h"
#include "COrvexDoc.h"
#include "QtUiServices.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvex");
    // The settings file lives in the folder the program was started from.
    const std::filesystem::path programFolder = QDir::currentPath().toStdString();

    orvex::QtUiServices ui;
    orvex::COrvexDoc doc(ui);
    orvex::CMainFrame frame(doc, ui, programFolder);
    ui.SetParentWindow(&frame);
    frame.showMaximized();

    const QStringList args = QApplication::arguments();
    QTimer::singleShot(0, &frame, [&] {
        if (args.size() > 1) {
            doc.OpenProjectFile(args.at(1).toStdString());
        } else {
            doc.OpenProject();
        }
        frame.RefreshStatusPanes();
    });
    return QApplication::exec();
}
