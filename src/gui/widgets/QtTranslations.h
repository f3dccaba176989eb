#pragma once

#include <QLocale>

class QCoreApplication;

namespace orvex {

// The language of Qt's own texts (the buttons of file choosers and message boxes): the
// program's, Chinese, in the script the system locale reads (traditional for zh_TW and zh_HK,
// simplified otherwise, also for a system locale that is not Chinese).
QLocale QtTextsLocale(const QLocale& system);

// Loads Qt's translations (qt_*.qm and what it names: qtbase and the rest) for
// QtTextsLocale(system) from Qt's translations folder into the application, which keeps them;
// false when none could be loaded (the dialogs stay in English).
bool InstallQtTranslations(QCoreApplication& app, const QLocale& system);

} // namespace orvex
