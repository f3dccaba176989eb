#pragma once

#include "services/UiServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvex::fuzz {

// A folder of this process for the files an input becomes; in memory when the system has one.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path p = base / ("orvex-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Scratch(), ec);
        });
        return p;
    }();
    return folder;
}

inline void WriteFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Answers every question with its first answer, shows nothing, never cancels.
class SilentUi : public UiServices {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    std::optional<std::string> ChooseOpenFile(const FileRequest&) override { return {}; }
    std::optional<std::string> ChooseSaveFile(const FileRequest&) override { return {}; }
    std::unique_ptr<ProgressWindow> CreateProgressWindow() override {
        return std::make_unique<SilentProgressWindow>();
    }
};

} // namespace orvex::fuzz
