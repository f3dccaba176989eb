#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace orvex {

// A file opened for reading, with reads that say whether they delivered every byte.
class BinaryFile {
public:
    explicit BinaryFile(const std::filesystem::path& path);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    int64_t Size() const { return size_; }
    int64_t Position() const { return position_; }
    int64_t Remaining() const { return size_ - position_; }

    bool Read(void* destination, int64_t length);
    std::optional<int32_t> ReadInt32();
    bool Seek(int64_t offset);
    bool Skip(int64_t length);

private:
    std::FILE* file_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

} // namespace orvex
