/*
 * Wraps a C stream opened read-only and keeps its own size and read position, so each read or seek
 * is checked against the bytes left before it touches the stream. The constructor leaves the
 * object closed for anything that is not a regular file or cannot be opened, and then every later
 * call fails. Read advances the position by what was actually delivered. ReadInt32 decodes four
 * little-endian bytes through GetInt32, and Skip reads short gaps but seeks over longer ones.
 */
#include "platform/BinaryFile.h"

#include "platform/ByteOrder.h"

namespace orvex {

BinaryFile::BinaryFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        return;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A size the system cannot report counts as zero, so every read of one or more bytes is
    // refused.
    size_ = ec ? 0 : static_cast<int64_t>(size);
}

BinaryFile::~BinaryFile() {
    if (file_) {
        std::fclose(file_);
    }
}

bool BinaryFile::Read(void* destination, int64_t length) {
    // Checking against Remaining first means a read never runs past the size taken at opening,
    // even if the file grows later.
    if (!file_ || length < 0 || length > Remaining()) {
        return false;
    }
    const size_t got = std::fread(destination, 1, static_cast<size_t>(length), file_);
    position_ += static_cast<int64_t>(got);
    return static_cast<int64_t>(got) == length;
}

std::optional<int32_t> BinaryFile::ReadInt32() {
    uint8_t bytes[4];
    if (!Read(bytes, 4)) {
        return std::nullopt;
    }
    return GetInt32(bytes);
}

bool BinaryFile::Skip(int64_t length) {
    // Small skips (array padding) are read, which keeps the stream's buffer.
    uint8_t scratch[64];
    if (length >= 0 && length <= static_cast<int64_t>(sizeof scratch)) {
        return Read(scratch, length);
    }
    // Negative lengths and lengths over 64 land here; Seek refuses any target before the start or
    // past the end.
    return Seek(position_ + length);
}

bool BinaryFile::Seek(int64_t offset) {
    if (!file_ || offset < 0 || offset > size_) {
        return false;
    }
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    position_ = offset;
    return true;
}

} // namespace orvex
