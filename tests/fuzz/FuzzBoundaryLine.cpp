// A depth-of-investigation line of any bytes, as the renderer reads it beside an inverted
// section: no crash, and every vertex it gives is a pair of numbers.
#include "surfer/BoundaryLine.h"

#include <cmath>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const auto line =
        ParseBoundaryLine(std::string_view(reinterpret_cast<const char*>(data), size));
    if (line) {
        for (const auto& [x, y] : *line) {
            if (!std::isfinite(x) || !std::isfinite(y)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
