#include "ConsoleUi.h"

#include <iostream>

namespace orvex {

namespace {

class SilentProgress : public ProgressWindow {
public:
    void SetTitle(const std::string&) override {}
    void SetCancelMessage(const std::string&) override {}
    void SetLine(int, const std::string&) override {}
    void Start() override {}
    void SetRange(int, int) override {}
    void ResetTimer() override {}
    void SetPosition(int) override {}
    bool HasUserCancelled() override { return false; }
};

} // namespace

MessageAnswer ConsoleUi::ShowMessage(const std::string& text, const std::string& caption,
                                     MessageButtons buttons) {
    ++messageCount_;
    std::string line = text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    std::cerr << (caption.empty() ? "" : caption + ": ") << line << '\n';
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::unique_ptr<ProgressWindow> ConsoleUi::CreateProgressWindow() {
    return std::make_unique<SilentProgress>();
}

} // namespace orvex
