#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvex {

// Writes the whole file and pushes it to the disk; false when any step failed.
bool WriteFileDurably(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The whole file, or none when it cannot be read or is larger than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  int64_t maxBytes);

} // namespace orvex
