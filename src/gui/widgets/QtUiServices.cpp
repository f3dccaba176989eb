#include "widgets/QtUiServices.h"

#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>

namespace orvex {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The job runs on this thread; the window stays answerable because the job asks after Cancel
// at every step. What the job reports is shown, and the event loop run, at most every
// kRefreshMs: a job of many short steps then spends its time on its work, not on repaints, and
// a press on Cancel is seen at the next step after it is handled.
class QtProgressWindow : public ProgressWindow {
public:
    static constexpr qint64 kRefreshMs = 50;

    explicit QtProgressWindow(QWidget* parent) : parent_(parent) {}
    ~QtProgressWindow() override {
        if (dialog_) {
            dialog_->close();
            delete dialog_;
        }
    }
    void SetTitle(const std::string& title) override { title_ = Q(title); }
    void SetCancelMessage(const std::string&) override {}
    void SetLine(int line, const std::string& text) override {
        (line == 1 ? line1_ : line2_) = Q(text);
        labelChanged_ = true;
    }
    void Start() override {
        dialog_ = new QProgressDialog(line1_, QObject::tr("取消"), 0, 100, parent_);
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumWidth(420);
        dialog_->setValue(0);
        dialog_->show();
        QApplication::processEvents();
        shown_.start();
    }
    void SetRange(int low, int high) override {
        if (dialog_) {
            dialog_->setRange(low, high);
        }
    }
    void ResetTimer() override {}
    void SetPosition(int position) override { position_ = position; }
    bool HasUserCancelled() override {
        if (!shown_.isValid() || shown_.elapsed() >= kRefreshMs) {
            Show();
            QApplication::processEvents();
            shown_.start();
        }
        return dialog_ && dialog_->wasCanceled();
    }

private:
    // Puts what the job last reported into the window.
    void Show() {
        if (!dialog_) {
            return;
        }
        if (labelChanged_) {
            const QSize before = dialog_->size();
            dialog_->setLabelText(line1_ + "\n" + line2_);
            labelChanged_ = false;
            // A longer text widens the window; it stays centred on the main window and on the
            // screen.
            if (dialog_->size() != before && dialog_->isVisible() && dialog_->screen()) {
                FitOnScreen(*dialog_, dialog_->screen()->availableGeometry());
            }
        }
        if (position_ >= 0 && position_ != dialog_->value()) {
            dialog_->setValue(position_);
        }
    }

    QWidget* parent_;
    QProgressDialog* dialog_ = nullptr;
    QString title_, line1_, line2_;
    bool labelChanged_ = false;
    int position_ = -1;
    QElapsedTimer shown_; // since the window last showed the job's state
};

QString Filter(const std::string& filter) {
    return Q(filter);
}

} // namespace

void KeepCaptionWhole(QMessageBox& box) {
    // The title bar holds the caption, the window menu and the close button; a box sized by
    // its text alone would cut a longer caption off.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 140;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

MessageAnswer QtUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                        MessageButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::NoButton, parent_);
    KeepCaptionWhole(box);
    switch (buttons) {
    case MessageButtons::Ok:
        box.addButton(QObject::tr("确定"), QMessageBox::AcceptRole);
        box.exec();
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel: {
        QPushButton* ok = box.addButton(QObject::tr("确定"), QMessageBox::AcceptRole);
        box.addButton(QObject::tr("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    case MessageButtons::YesNo: {
        QPushButton* yes = box.addButton(QObject::tr("是"), QMessageBox::YesRole);
        box.addButton(QObject::tr("否"), QMessageBox::NoRole);
        box.exec();
        return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    }
    return MessageAnswer::Ok;
}

std::optional<std::string> QtUiServices::ChooseOpenFile(const FileRequest& r) {
    QString initial = Q(r.initialName);
    if (initial.contains('*')) {
        initial.clear();
    }
    const QString path =
        QFileDialog::getOpenFileName(parent_, Q(r.title), initial, Filter(r.filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

std::optional<std::string> QtUiServices::ChooseSaveFile(const FileRequest& r) {
    QFileDialog dialog(parent_, Q(r.title), QString(), Filter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(r.defaultExtension));
    dialog.selectFile(Q(r.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

std::unique_ptr<ProgressWindow> QtUiServices::CreateProgressWindow() {
    return std::make_unique<QtProgressWindow>(parent_);
}

} // namespace orvex
