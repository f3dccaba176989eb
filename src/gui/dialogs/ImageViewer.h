#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace orvex {

// A window showing a picture the exports made, scaled to fit the window, with the file's path
// as its title.
class ImageViewer : public QDialog {
    Q_OBJECT
public:
    ImageViewer(const QString& path, QWidget* parent = nullptr);
    bool loaded() const { return !picture_.isNull(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QPixmap picture_;
    QLabel* label_;
};

} // namespace orvex
