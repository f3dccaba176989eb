#include "dialogs/ImageViewer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace orvex {

ImageViewer::ImageViewer(const QString& path, QWidget* parent)
    : QDialog(parent), picture_(path), label_(new QLabel(this)) {
    setWindowTitle(path);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumSize(200, 150);
    // The picture follows the window, smaller as well as larger: it never holds the window at
    // the size of the picture last drawn.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label_->setStyleSheet("background: white");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    // The picture's size, as far as the screen has room for it (the program fits the window on
    // the screen when it is shown).
    QSize room(1400, 900);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        room = room.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(picture_.isNull() ? QSize(400, 300) : picture_.size().boundedTo(room));
    Fit();
}

void ImageViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Fit();
}

void ImageViewer::Fit() {
    if (!picture_.isNull()) {
        label_->setPixmap(
            picture_.scaled(label_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

} // namespace orvex
