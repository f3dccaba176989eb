#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace orvex {

// Where a window of `size` goes: no larger than `available`, centred on `over` (its parent's
// frame; an empty rectangle for none: on `available`), and moved to lie wholly inside
// `available`.
QRect PlaceWithin(QSize size, const QRect& over, const QRect& available);

// Shrinks `window` (its minimum too, when the layout asks for more than there is) and moves it
// so that it lies wholly inside `available`, centred on its parent when it has one.
void FitOnScreen(QWidget& window, const QRect& available);

// Installed on the application: every dialog, message box, file chooser, progress window and
// picture viewer fits on its screen when it is shown.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace orvex
