/*
 * Keeps windows on screen: PlaceWithin computes a rectangle, FitOnScreen applies it to a widget
 * while allowing for the window frame, and ScreenFit calls FitOnScreen for each top-level dialog
 * as it is shown.
 */
#include "widgets/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace orvex {

// For example, with an available area 1920 wide from 0, a size 800 wide and a centre at 1800, the
// left edge 1401 is clamped to 1920 - 800 = 1120.
QRect PlaceWithin(QSize size, const QRect& over, const QRect& available) {
    size = size.boundedTo(available.size());
    const QPoint centre = over.isValid() ? over.center() : available.center();
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(centre);
    placed.moveLeft(
        std::clamp(placed.left(), available.left(), available.right() - size.width() + 1));
    placed.moveTop(
        std::clamp(placed.top(), available.top(), available.bottom() - size.height() + 1));
    return placed;
}

void FitOnScreen(QWidget& window, const QRect& available) {
    // The frame the window manager adds counts: the whole window must be on the screen.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    // The available area is shrunk by the frame's margins, so that a client area placed inside it
    // keeps the frame on the screen too.
    const QRect inside =
        available.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                           inner.right() - outer.right(), inner.bottom() - outer.bottom());
    const QSize wanted = window.size().expandedTo(window.minimumSizeHint());
    if (window.minimumWidth() > inside.width() || window.minimumHeight() > inside.height() ||
        wanted.width() > inside.width() || wanted.height() > inside.height()) {
        // The minimum is lowered first; otherwise setGeometry would keep the window larger than
        // the space inside.
        window.setMinimumSize(window.minimumSize().boundedTo(inside.size()));
    }
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // A hidden parent is not used as the centre, so the window is centred on the available area
    // instead.
    const QRect over = parent && parent->isVisible() ? parent->geometry() : QRect();
    const QRect placed = PlaceWithin(wanted, over, inside);
    window.setGeometry(placed);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            const QWidget* anchor =
                dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
            QScreen* screen =
                anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                FitOnScreen(*dialog, screen->availableGeometry());
            }
        }
    }
    // The event is never consumed, so every show goes ahead.
    return QObject::eventFilter(watched, event);
}

} // namespace orvex
