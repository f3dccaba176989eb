/*
 * Stands in for the user interface in tests. ShowMessage, ChooseOpenFile and ChooseSaveFile record
 * each request and answer from front-loaded queues, falling back to Ok and to a cancelled choice
 * when a queue runs dry. Each CreateProgressWindow adds a ProgressLog and hands back a
 * FakeProgress that writes every call into that log as text. All progress windows share one
 * cancel-check counter, so cancelAtCheck picks a check across the whole test, and onProgress lets
 * a test act in the middle of a job.
 */
#pragma once

#include "services/UiServices.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orvex::test {

// What a job did with its progress window, call by call ("title:...", "line2:...", "pos:25").
struct ProgressLog {
    std::vector<std::string> calls;
    std::vector<int> positions;
    bool started = false;
};

// Scripted user-interface services: records every message and answers from queues.
class FakeUi : public UiServices {
public:
    struct Message {
        std::string text, caption;
        MessageButtons buttons;
    };
    std::vector<Message> messages;
    std::deque<MessageAnswer> answers;            // default: Ok
    std::deque<std::optional<std::string>> files; // default: cancelled
    std::vector<FileRequest> fileRequests;
    std::vector<ProgressLog> progress; // one per progress window
    // The counter starts at 0 and only rises, so the default of -1 never answers yes.
    int cancelAtCheck = -1; // the n-th cancel check (0-based, over all windows) answers yes
    int cancelChecks = 0;
    // Runs at every position a job reports, where a real progress window lets the program
    // repaint.
    std::function<void()> onProgress;

    MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                              MessageButtons buttons) override {
        messages.push_back({text, caption, buttons});
        if (answers.empty()) {
            return MessageAnswer::Ok;
        }
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseOpenFile(const FileRequest& r) override { return Next(r); }
    std::optional<std::string> ChooseSaveFile(const FileRequest& r) override { return Next(r); }
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override;

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) {
            out.push_back(m.text);
        }
        return out;
    }

private:
    // Open and save choices draw from the same files queue, in the order they are asked.
    std::optional<std::string> Next(const FileRequest& r) {
        fileRequests.push_back(r);
        if (files.empty()) {
            return std::nullopt;
        }
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

class FakeProgress : public ProgressWindow {
public:
    FakeProgress(FakeUi& ui, size_t slot) : ui_(ui), slot_(slot) {}
    void SetTitle(const std::string& t) override { Log("title:" + t); }
    void SetCancelMessage(const std::string& t) override { Log("cancel:" + t); }
    void SetLine(int n, const std::string& t) override {
        Log("line" + std::to_string(n) + ":" + t);
    }
    void Start() override {
        Log("start");
        ui_.progress[slot_].started = true;
    }
    void SetRange(int lo, int hi) override {
        Log("range:" + std::to_string(lo) + "-" + std::to_string(hi));
    }
    void ResetTimer() override { Log("timer"); }
    void SetPosition(int p) override {
        Log("pos:" + std::to_string(p));
        ui_.progress[slot_].positions.push_back(p);
        if (ui_.onProgress) {
            ui_.onProgress();
        }
    }
    // Compares the count before incrementing: with cancelAtCheck 2, the third check over all
    // windows returns true and every other check returns false.
    bool HasUserCancelled() override { return ui_.cancelChecks++ == ui_.cancelAtCheck; }

private:
    // Reaches its log through the slot index rather than a stored reference, since a later
    // CreateProgressWindow may reallocate progress.
    void Log(const std::string& s) { ui_.progress[slot_].calls.push_back(s); }
    FakeUi& ui_;
    size_t slot_;
};

inline std::unique_ptr<ProgressWindow> FakeUi::CreateProgressWindow() {
    progress.emplace_back();
    return std::make_unique<FakeProgress>(*this, progress.size() - 1);
}

} // namespace orvex::test
