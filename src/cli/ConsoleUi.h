#pragma once

#include "services/UiServices.h"

namespace orvex {

// The user-interface services on a terminal: messages go to standard error, every question
// takes its first answer and no file is chosen. Progress goes to standard error when
// `showProgress` (a terminal that --quiet did not silence), as one line redrawn in place.
class ConsoleUi : public UiServices {
public:
    explicit ConsoleUi(bool showProgress = false) : showProgress_(showProgress) {}

    MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                              MessageButtons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileRequest&) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const FileRequest&) override { return {}; }
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override;

    int MessageCount() const { return messageCount_; }

private:
    bool showProgress_;
    int messageCount_ = 0;
};

} // namespace orvex
