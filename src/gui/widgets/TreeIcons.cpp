/*
 * Draws the project tree's four icons at run time, each on a blank 16×16 transparent pixmap with
 * antialiased QPainter shapes, and wraps the one for a given item kind in a QIcon. Every drawing
 * helper starts from the shared canvas and returns its finished pixmap. TreeIcon only picks the
 * helper for the kind. Nothing is cached: each call paints a fresh pixmap.
 */
#include "widgets/TreeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvex {

namespace {

// A new QPixmap's contents are undefined, so the transparent fill keeps the area around each shape
// from showing stray pixels.
QPixmap Canvas() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A folder with a survey line across it.
QPixmap ProjectIcon() {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 30), 1));
    p.setBrush(QColor(240, 200, 90));
    // The half-pixel offsets put the one-pixel outline on pixel centres, so with antialiasing it
    // stays one sharp pixel wide instead of smearing over two; the tab drawn next overlaps the
    // body's top edge.
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    p.setPen(QPen(QColor(40, 90, 170), 1.5));
    p.drawLine(QPointF(3, 11), QPointF(13, 7));
    return pm;
}

// A line of stations.
QPixmap LineIcon() {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 80, 160), 1.5));
    p.drawLine(QPointF(1, 12), QPointF(15, 4));
    p.setBrush(QColor(30, 80, 160));
    for (double t : {0.15, 0.5, 0.85}) {
        // The parameter t runs along the line from (1, 12) to (15, 4): t = 0.5 gives (1 + 7, 12 −
        // 4) = (8, 8), the midpoint, and 0.15 and 0.85 place the end dots just inside the line's
        // ends.
        p.drawEllipse(QPointF(1 + 14 * t, 12 - 8 * t), 1.6, 1.6);
    }
    return pm;
}

// A square loop, as laid out at a measuring point.
QPixmap PointIcon() {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 60, 40), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 10, 10));
    p.setBrush(QColor(190, 60, 40));
    p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
    return pm;
}

// A decay curve.
QPixmap MeasurementIcon() {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawLine(QPointF(2, 1), QPointF(2, 14));
    p.drawLine(QPointF(2, 14), QPointF(15, 14));
    QPainterPath decay(QPointF(3, 2));
    decay.cubicTo(QPointF(5, 11), QPointF(8, 12.5), QPointF(15, 13));
    p.setPen(QPen(QColor(20, 130, 60), 1.5));
    p.drawPath(decay);
    return pm;
}

} // namespace

QIcon TreeIcon(TreeItemKind kind) {
    switch (kind) {
    case TreeItemKind::Project:
        return QIcon(ProjectIcon());
    case TreeItemKind::Line:
        return QIcon(LineIcon());
    case TreeItemKind::Point:
        return QIcon(PointIcon());
    case TreeItemKind::Measurement:
        return QIcon(MeasurementIcon());
    }
    // Reached only for a value outside the four named kinds; the caller then gets a null QIcon.
    return {};
}

} // namespace orvex
