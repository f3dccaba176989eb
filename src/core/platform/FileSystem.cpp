/*
 * Gives the virtual file operations their real behaviour. Writes go through the durable replace of
 * FileBytes, and the other operations turn std::filesystem error codes into true or false. Real
 * returns one shared instance, built on first use.
 */
#include "platform/FileSystem.h"

#include "platform/FileBytes.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace orvex {

bool FileSystem::WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return WriteFileDurably(path, bytes);
}

bool FileSystem::WriteFileWith(const fs::path& path, const std::function<bool(std::FILE*)>& write) {
    return ReplaceFileWith(path, write);
}

bool FileSystem::Rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) {
        // Only a successful rename syncs the destination folder, which makes the new entry
        // durable.
        SyncFolder(to.parent_path());
    }
    return !ec;
}

bool FileSystem::CreateFolders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // A folder that already exists counts as success; the is_directory check confirms the path
    // really is a folder.
    return !ec && fs::is_directory(path, ec);
}

bool FileSystem::RemoveAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

FileSystem& FileSystem::Real() {
    static FileSystem real;
    return real;
}

} // namespace orvex
