#pragma once

#include "platform/FileSystem.h"

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace orvex::test {

// Counts the file operations of a save and spoils the n-th one: it fails (a write leaves half
// its bytes behind, as on a full disk), or the process "dies" just before it (an exception that
// nothing in the program catches), or it and every later one fail (a disk gone read-only).
class FaultyFileSystem : public FileSystem {
public:
    struct Killed : std::runtime_error {
        Killed() : std::runtime_error("killed") {}
    };
    enum class Mode { Fail, Kill, FailFromThenOn };

    FaultyFileSystem(int at, Mode mode) : at_(at), mode_(mode) {}
    int operations = 0;

    bool WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& b) override {
        if (Spoiled()) {
            FileSystem::WriteFile(p, std::vector<uint8_t>(b.begin(), b.begin() + b.size() / 2));
            return false;
        }
        return FileSystem::WriteFile(p, b);
    }
    bool WriteFileWith(const std::filesystem::path& p,
                       const std::function<bool(std::FILE*)>& write) override {
        if (Spoiled()) {
            // Half the file, as on a full disk.
            FileSystem::WriteFileWith(p, write);
            std::error_code ec;
            std::filesystem::resize_file(p, std::filesystem::file_size(p, ec) / 2, ec);
            return false;
        }
        return FileSystem::WriteFileWith(p, write);
    }
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return !Spoiled() && FileSystem::Rename(from, to);
    }
    bool CreateFolders(const std::filesystem::path& p) override {
        return !Spoiled() && FileSystem::CreateFolders(p);
    }
    bool RemoveAll(const std::filesystem::path& p) override {
        return !Spoiled() && FileSystem::RemoveAll(p);
    }

private:
    bool Spoiled() {
        const int n = operations++;
        if (mode_ == Mode::FailFromThenOn) {
            return n >= at_;
        }
        if (n != at_) {
            return false;
        }
        if (mode_ == Mode::Kill) {
            throw Killed();
        }
        return true;
    }
    int at_;
    Mode mode_;
};

} // namespace orvex::test
