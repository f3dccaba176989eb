#pragma once

#include "platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace orvex {

// For the crash tests of saves, in a build of orvex-cli made for them and never shipped:
// ORVEX_DIE_AT_FILE_OPERATION=N ends the process outright just before the N-th file operation
// of the save (counted from 0), as a power cut would.
class DyingFileSystem : public FileSystem {
public:
    explicit DyingFileSystem(long at) : at_(at) {}
    bool WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& b) override {
        return Step() && FileSystem::WriteFile(p, b);
    }
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return Step() && FileSystem::Rename(from, to);
    }
    bool CreateFolders(const std::filesystem::path& p) override {
        return Step() && FileSystem::CreateFolders(p);
    }
    bool RemoveAll(const std::filesystem::path& p) override {
        return Step() && FileSystem::RemoveAll(p);
    }
    bool WriteFileWith(const std::filesystem::path& p,
                       const std::function<bool(std::FILE*)>& write) override {
        return Step() && FileSystem::WriteFileWith(p, write);
    }

private:
    bool Step() {
        if (count_++ == at_) {
            std::_Exit(137);
        }
        return true;
    }
    long at_;
    long count_ = 0;
};

inline std::unique_ptr<FileSystem> DyingFileSystemFromEnvironment() {
    const char* at = std::getenv("ORVEX_DIE_AT_FILE_OPERATION");
    return at ? std::make_unique<DyingFileSystem>(std::strtol(at, nullptr, 10)) : nullptr;
}

} // namespace orvex
