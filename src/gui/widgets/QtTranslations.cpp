/*
 * Picks a Chinese locale for Qt's own dialog texts and loads Qt's translation files for it into
 * the application.
 */
#include "widgets/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvex {

QLocale QtTextsLocale(const QLocale& system) {
    if (system.language() == QLocale::Chinese &&
        system.script() == QLocale::TraditionalChineseScript) {
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    }
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool InstallQtTranslations(QCoreApplication& app, const QLocale& system) {
    // The application owns the translator; on a failed load it is deleted at once, so nothing is
    // installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QtTextsLocale(system), "qt", "_",
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace orvex
