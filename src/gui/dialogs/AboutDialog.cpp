#include "dialogs/AboutDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvex {

QIcon ProgramIcon() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 70, 120));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // Transmitter loop and a decay curve leaving it.
    p.setPen(QPen(QColor(250, 200, 80), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(12, 12, 18, 18));
    QPainterPath decay(QPointF(30, 20));
    decay.cubicTo(QPointF(36, 46), QPointF(44, 51), QPointF(56, 53));
    p.setPen(QPen(QColor(120, 220, 160), 4));
    p.drawPath(decay);
    return QIcon(pm);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("关于 Norvalis"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* text = new QLabel("Norvalis\nV 1.0.1.0", this);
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
