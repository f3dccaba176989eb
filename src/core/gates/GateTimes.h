#pragma once

#include <cstdint>
#include <vector>

namespace orvex {

// More gates than this are not a setting anyone means; they give no gates.
inline constexpr int32_t kMaxGateCount = 1000;

// Gate times spaced geometrically from `start`: time i = start * r^i truncated to whole
// microseconds, r = (end / start)^(1 / intervals). With intervals = count - 1 the last gate is
// `end`; with intervals = count it stays below. Empty when no such gates exist (a start or end
// of 0 or below, fewer than one gate or interval, more than kMaxGateCount gates).
std::vector<int32_t> GeometricGateTimes(int32_t start, int32_t end, int32_t intervals,
                                        int32_t count);

} // namespace orvex
