/*
 * Moves whole files between disk and byte vectors. WriteFileDurably creates or truncates the file,
 * writes every byte and syncs it to the disk. ReadWholeFile returns a file only when its size is
 * at most maxBytes.
 */
#include "FileBytes.h"

#include "BinaryFile.h"
#include "Platform.h"

#include <cstdio>

namespace orvex {

bool WriteFileDurably(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The sync and the close run even after a short write, so an opened handle is always closed;
    // ok stays false once any step has failed.
    ok = SyncFile(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  int64_t maxBytes) {
    BinaryFile file(path);
    if (!file.IsOpen() || file.Size() > maxBytes) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    if (!file.Read(bytes.data(), file.Size())) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvex
