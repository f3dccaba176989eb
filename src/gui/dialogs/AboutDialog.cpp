/*
 * Builds the program's icon by drawing one SVG resource into pixmaps of seven sizes. Also builds
 * the about dialog, which shows that icon at 32 pixels beside the program's name and the version
 * from the build information. ProgramIcon registers the resource itself, so it can be called
 * without the dialog.
 */
#include "dialogs/AboutDialog.h"

#include "platform/BuildInfo.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

// The resources of a static library are registered by hand.
static void InitIconResource() {
    Q_INIT_RESOURCE(orvex);
}

namespace orvex {

QIcon ProgramIcon() {
    // Registering first means the resource path below can be read whichever caller builds the icon
    // first.
    InitIconResource();
    // Drawn from dist/linux/orvex.svg, the same picture as the menu entry's icon.
    QSvgRenderer svg(QStringLiteral(":/orvex.svg"));
    QIcon icon;
    // Each size gets its own drawn pixmap, so QIcon can hand out a picture drawn at the size asked
    // for instead of scaling one bitmap.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        // A new QPixmap's contents are undefined, so it is cleared first.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        // Painting must end before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("关于 Norvalis"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Norvalis\nV %1").arg(kProgramVersion), this);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
}

} // namespace orvex
