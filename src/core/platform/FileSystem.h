#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace orvex {

// The file operations a save performs. Each reports failure instead of throwing; tests put a
// failing or interrupting one in place of the real one.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Writes the whole file and pushes it to the disk.
    virtual bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
    // The same for content written in pieces; `write` says whether every piece went out.
    virtual bool WriteFileWith(const std::filesystem::path& path,
                               const std::function<bool(std::FILE*)>& write);
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual bool CreateFolders(const std::filesystem::path& path);
    virtual bool RemoveAll(const std::filesystem::path& path);

    static FileSystem& Real();
};

} // namespace orvex
