#include "ConsoleUi.h"

#include <iostream>

namespace orvex {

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
    return std::make_unique<SilentProgressWindow>();
}

} // namespace orvex
