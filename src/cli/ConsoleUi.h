#pragma once

#include "services/UiServices.h"

namespace orvex {

// The user-interface services on a terminal: messages go to standard error, every question
// takes its first answer, no file is chosen and progress is not shown.
class ConsoleUi : public UiServices {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                              MessageButtons buttons) override;
    std::optional<std::string> ChooseOpenFile(const FileRequest&) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const FileRequest&) override { return {}; }
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override;

    int MessageCount() const { return messageCount_; }

private:
    int messageCount_ = 0;
};

} // namespace orvex
