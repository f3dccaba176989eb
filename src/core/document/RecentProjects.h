#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvex {

inline constexpr size_t kRecentProjectCount = 8;

// The list of the last projects opened or saved, the latest first: `path` moves to the front,
// no path is listed twice, and the oldest beyond `kRecentProjectCount` fall off. Empty paths
// are not kept.
std::vector<std::string> WithRecentProject(std::vector<std::string> list, const std::string& path);

} // namespace orvex
