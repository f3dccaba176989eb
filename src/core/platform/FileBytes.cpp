/*
 * Implements the replace-by-rename writes and the whole-file read. ReplaceFileWith creates a
 * temporary file beside the target with CreateFileBeside and lets the callback fill it. It then
 * flushes, syncs and closes the file, renames it over the target, and syncs the folder so the
 * rename lasts. Any failed step removes the temporary. The WriteFileDurably overloads wrap a byte
 * buffer into such a callback, and ReadWholeFile sizes its buffer from BinaryFile and needs one
 * full read.
 */
#include "platform/FileBytes.h"

#include "platform/BinaryFile.h"
#include "platform/Platform.h"

#include <cstdio>

namespace orvex {

bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<bool(std::FILE*)>& write) {
    std::filesystem::path temporary;
    std::FILE* file = CreateFileBeside(path, temporary);
    if (!file) {
        return false;
    }
    bool ok = write(file);
    // Each step runs even after an earlier one failed, so the file is always synced and closed
    // before the decision; keeping `ok` last stops the calls from being short-circuited.
    ok = SyncFile(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temporary, path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // A failed folder sync goes unreported because the rename has already succeeded.
    SyncFolder(path.parent_path());
    return true;
}

bool WriteFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    // An empty view may hold no buffer at all, which fwrite must not be given.
    return ReplaceFileWith(path, [&](std::FILE* file) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

bool WriteFileDurably(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return WriteFileDurably(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  int64_t maxBytes) {
    BinaryFile file(path);
    if (!file.IsOpen() || file.Size() > maxBytes) {
        return std::nullopt;
    }
    // An empty file gives an empty vector, since a zero-byte Read succeeds.
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    if (!file.Read(bytes.data(), file.Size())) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvex
