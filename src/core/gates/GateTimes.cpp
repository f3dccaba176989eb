/*
 * Spaces gate times geometrically from start: each time is the previous one times r =
 * (end/start)^(1/intervals), so time number intervals falls on end. Invalid arguments give an
 * empty list.
 */
#include "gates/GateTimes.h"

#include <cmath>

namespace orvex {

std::vector<int32_t> GeometricGateTimes(int32_t start, int32_t end, int32_t intervals,
                                        int32_t count) {
    if (start <= 0 || end <= 0 || intervals < 1 || count < 1 || count > kMaxGateCount) {
        return {};
    }
    const double r = std::exp(std::log(static_cast<double>(end) / start) / intervals);
    std::vector<int32_t> times(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double t = start * std::exp(i * std::log(r));
        // Truncates toward zero. A non-finite or out-of-int32-range time becomes 0.
        times[i] = std::isfinite(t) && std::fabs(t) < 2147483647.0 ? static_cast<int32_t>(t) : 0;
    }
    return times;
}

} // namespace orvex
