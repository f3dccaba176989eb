/*
 * Sets Qt's offscreen platform unless one is named, and installs a filter ahead of the previous
 * message handler: debug and info messages and QStandardPaths notes are dropped, and the rest pass
 * on.
 */
#include "OffscreenQt.h"

#include <QString>
#include <QtGlobal>

namespace orvex {

namespace {

QtMessageHandler qtHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith("QStandardPaths:")) {
        return;
    }
    if (qtHandler) {
        qtHandler(type, context, message);
    }
}

} // namespace

void PrepareOffscreenQt() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Installs the filter only once, so a second call does not chain the filter to itself.
    if (!qtHandler) {
        qtHandler = qInstallMessageHandler(QuietHandler);
    }
}

} // namespace orvex
