/*
 * Terminal versions of the user-interface services. Messages are written to standard error and
 * answered with their first choice. Progress is either a single line on standard error or a silent
 * window, chosen by the flag given at construction. MessageCount tells how many messages were
 * shown.
 */
#include "ConsoleUi.h"

#include <cstdio>
#include <iostream>

namespace orvex {

namespace {

// "读取工程 42% 第1/3测线 第5/30测点": the title, the share done and the second line of the
// progress window, redrawn in place on standard error; a new line ends it.
class TerminalProgressWindow : public ProgressWindow {
public:
    ~TerminalProgressWindow() override {
        // Ends the redrawn line so that later output starts on a fresh one; nothing is written if
        // progress was never drawn.
        if (drawn_) {
            std::fputc('\n', stderr);
            std::fflush(stderr);
        }
    }
    void SetTitle(const std::string& title) override { title_ = title; }
    void SetCancelMessage(const std::string&) override {}
    void SetLine(int line, const std::string& text) override {
        // Only the second line of the window is shown, after the percentage.
        if (line == 2) {
            detail_ = text;
        }
    }
    void Start() override {}
    void SetRange(int low, int high) override {
        low_ = low;
        high_ = high;
    }
    void ResetTimer() override {}
    void SetPosition(int position) override {
        // The product is formed in 64 bits so that 100 times a large span cannot overflow. With a
        // range of 0 to 30 and position 15 the result is 100*15/30 = 50. An empty or reversed
        // range shows 0.
        const int percent =
            high_ > low_ ? static_cast<int>(int64_t{100} * (position - low_) / (high_ - low_)) : 0;
        // Redraws only when the whole percentage changes, so thousands of positions cost about a
        // hundred writes.
        if (drawn_ && percent == shown_) {
            return;
        }
        shown_ = percent;
        drawn_ = true;
        // "\r" returns to the start of the line, and "\033[K" erases what a longer earlier line
        // left behind.
        std::fprintf(stderr, "\r%s %d%% %s\033[K", title_.c_str(), percent, detail_.c_str());
        std::fflush(stderr);
    }
    bool HasUserCancelled() override { return false; }

private:
    std::string title_, detail_;
    int low_ = 0, high_ = 100, shown_ = -1;
    bool drawn_ = false;
};

} // namespace

MessageAnswer ConsoleUi::ShowMessage(const std::string& text, const std::string& caption,
                                     MessageButtons buttons) {
    ++messageCount_;
    std::string line = text;
    // Trailing newlines are dropped so that each message takes exactly one line.
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    std::cerr << (caption.empty() ? "" : caption + ": ") << line << '\n';
    // A yes/no question is answered Yes, and any other message Ok.
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::unique_ptr<ProgressWindow> ConsoleUi::CreateProgressWindow() {
    if (showProgress_) {
        return std::make_unique<TerminalProgressWindow>();
    }
    return std::make_unique<SilentProgressWindow>();
}

} // namespace orvex
