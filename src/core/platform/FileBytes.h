#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex {

// Every file the program writes goes through here. The content is written into a new file
// beside the target, pushed to the disk and renamed over the target: a link named like the
// target is replaced, not followed, and a write that fails (a full disk, say) removes its new
// file and leaves the old one as it was. `write` reports whether every byte went out.
[[nodiscard]] bool ReplaceFileWith(const std::filesystem::path& path,
                                   const std::function<bool(std::FILE*)>& write);
[[nodiscard]] bool WriteFileDurably(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] bool WriteFileDurably(const std::filesystem::path& path,
                                    const std::vector<uint8_t>& bytes);

// The whole file, or none when it cannot be read or is larger than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  int64_t maxBytes);

} // namespace orvex
