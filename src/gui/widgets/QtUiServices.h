#pragma once

#include "services/UiServices.h"

class QMessageBox;
class QWidget;

namespace orvex {

// Widens a message box so that its caption fits whole in its title bar.
void KeepCaptionWhole(QMessageBox& box);

// Messages, file choosers and the progress window as Qt dialogs over the main window.
class QtUiServices : public UiServices {
public:
    void SetParentWindow(QWidget* parent) { parent_ = parent; }

    MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                              MessageButtons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileRequest& request) override;
    std::optional<std::string> ChooseSaveFile(const FileRequest& request) override;
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override;

private:
    QWidget* parent_ = nullptr;
};

} // namespace orvex
