#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvex {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// The progress window of a long job: two text lines, a bar from 0 to 100 and a Cancel button.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetCancelMessage(const std::string& text) = 0;
    virtual void SetLine(int line, const std::string& text) = 0;
    virtual void Start() = 0;
    virtual void SetRange(int low, int high) = 0;
    virtual void ResetTimer() = 0;
    virtual void SetPosition(int position) = 0;
    virtual bool HasUserCancelled() = 0;
};

// A progress window that shows nothing and is never cancelled, for work without a screen.
class SilentProgressWindow : public ProgressWindow {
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

struct FileRequest {
    std::string title;
    std::string filter;      // "Name (*.ext);;All Files (*)"
    std::string initialName; // full path or bare name
    std::string defaultExtension;
};

// Everything the core asks of the user goes through here: the desktop program answers with
// dialogs, the command-line tool on its terminal, the tests from a script.
class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      MessageButtons buttons) = 0;
    virtual std::optional<std::string> ChooseOpenFile(const FileRequest& request) = 0;
    virtual std::optional<std::string> ChooseSaveFile(const FileRequest& request) = 0;
    virtual std::unique_ptr<ProgressWindow> CreateProgressWindow() = 0;
};

} // namespace orvex
