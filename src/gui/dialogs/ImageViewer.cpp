#include "dialogs/ImageViewer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

ImageViewer::ImageViewer(const QString& path, QWidget* parent)
    : QDialog(parent), picture_(path), label_(new QLabel(this)) {
    setWindowTitle(path);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumSize(200, 150);
    label_->setStyleSheet("background: white");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    resize(picture_.isNull() ? QSize(400, 300) : picture_.size().boundedTo(QSize(1400, 900)));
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
